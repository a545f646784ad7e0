#pragma once

#include <mutex>
#include <vector>

#include "keys/host_keys.h"
#include "windows/console_state.h"
#include "windows/win32.h"

namespace keldrane {

// Ctrl+C and Ctrl+Break as the console signals them, and the ends it
// signals (the window closed, logoff, shutdown). While the keys come from
// the console, the two breaks are keys: each is kept with the number of
// input events that were waiting when it came, so that it takes its place
// after them. Otherwise they end the program as any other, and so do the
// ends: the console is handed back first, then the default handler exits.
class ConsoleSignals {
 public:
  struct Break {
    DecodedInput input;
    DWORD eventsBefore = 0;
  };

  ConsoleSignals();
  ~ConsoleSignals();
  ConsoleSignals(const ConsoleSignals&) = delete;
  ConsoleSignals& operator=(const ConsoleSignals&) = delete;

  // keys is the console input when the keys come from it, else nullptr.
  void install(HANDLE keys, const ConsoleState* state);
  void uninstall();

  // Set while a break waits to be taken.
  HANDLE event() const { return event_; }
  std::vector<Break> take();

 private:
  static BOOL WINAPI handle(DWORD signal);
  BOOL handleHere(DWORD signal);

  HANDLE event_;
  std::mutex mutex_;
  std::vector<Break> breaks_;
  HANDLE keys_ = nullptr;
  const ConsoleState* state_ = nullptr;
  bool installed_ = false;
};

}  // namespace keldrane
