// A wait of the program's own, beside the key wait and the host's sleep.
#include <thread>

void pause() {
  std::this_thread::sleep_for(std::chrono::milliseconds(4));
}
