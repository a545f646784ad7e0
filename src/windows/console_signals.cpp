/*
 * Turns Ctrl+C and Ctrl+Break into queued keys while the keys come from the console; any other
 * signal restores the console first. The console calls handle on a thread of its own, which
 * reaches the instance through installedSignals. There handleHere queues the break under mutex_
 * and sets event_, and take empties the queue.
 */
#include "windows/console_signals.h"

#include <atomic>

#include "keys/host_keys.h"
#include "keys/key_tables.h"

namespace keldrane {
namespace {

// The one instance the console's handler thread reaches.
std::atomic<ConsoleSignals*> installedSignals{nullptr};

}  // namespace

// Manual reset: the event stays set until take resets it.
ConsoleSignals::ConsoleSignals() : event_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

ConsoleSignals::~ConsoleSignals() {
  uninstall();
  if (event_ != nullptr) CloseHandle(event_);
}

void ConsoleSignals::install(HANDLE keys, const ConsoleState* state) {
  keys_ = keys;
  state_ = state;
  // Stored before the handler is registered, so that the first signal already finds the instance.
  installedSignals.store(this);
  installed_ = SetConsoleCtrlHandler(&ConsoleSignals::handle, TRUE) != 0;
}

void ConsoleSignals::uninstall() {
  if (!installed_) return;
  SetConsoleCtrlHandler(&ConsoleSignals::handle, FALSE);
  installedSignals.store(nullptr);
  installed_ = false;
}

std::vector<ConsoleSignals::Break> ConsoleSignals::take() {
  std::lock_guard lock(mutex_);
  std::vector<Break> taken;
  taken.swap(breaks_);
  // Reset under the lock that guards the push, so a break queued afterwards sets the event again.
  if (event_ != nullptr) ResetEvent(event_);
  return taken;
}

BOOL WINAPI ConsoleSignals::handle(DWORD signal) {
  ConsoleSignals* signals = installedSignals.load();
  return signals != nullptr ? signals->handleHere(signal) : FALSE;
}

BOOL ConsoleSignals::handleHere(DWORD signal) {
  const bool isBreak = signal == CTRL_C_EVENT || signal == CTRL_BREAK_EVENT;
  if (isBreak && keys_ != nullptr) {
    DecodedInput input = DecodedKey{.key = *pcKeyOfCharacter('c', Modifiers{.ctrl = true})};
    if (signal == CTRL_BREAK_EVENT) {
      input = *kittyHostInput(host_keys::kPauseCode, Modifiers{.ctrl = true});
    }
    // With three events waiting the break is kept with 3; a failed count gives 0.
    DWORD waiting = 0;
    if (!GetNumberOfConsoleInputEvents(keys_, &waiting)) waiting = 0;
    std::lock_guard lock(mutex_);
    breaks_.push_back(Break{input, waiting});
    if (event_ != nullptr) SetEvent(event_);
    return TRUE;
  }
  // Every other signal ends the program: the console goes back first.
  if (state_ != nullptr) state_->restore();
  return FALSE;
}

}  // namespace keldrane
