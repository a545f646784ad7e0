#pragma once

#include <vector>

#include "keys/key_press.h"
#include "keys/key_source.h"

namespace keldrane {

// What a staging source hands over in one collect.
struct Arrivals {
  std::vector<KeyPress> keys;  // in the order they were typed
  int pauseRequests = 0;
  int printerCopyRequests = 0;

  // Hands the keys, then the requests, to the receiver.
  void handTo(KeyReceiver& receiver) const {
    for (KeyPress key : keys) receiver.receiveKey(key);
    for (int i = 0; i < pauseRequests; ++i) receiver.receivePauseRequest();
    for (int i = 0; i < printerCopyRequests; ++i) receiver.receivePrinterCopyRequest();
  }
};

// A key source of a test or a benchmark that decides at each collect what has
// arrived: the keys and requests of that moment, handed over in one piece.
class StagingKeySource : public KeySource {
 public:
  void collect(KeyReceiver& receiver) final { staged().handTo(receiver); }

 protected:
  // What has arrived since the last collect; at most kLargestArrival keys.
  virtual Arrivals staged() = 0;
};

}  // namespace keldrane
