#include "terminal/terminal_owner.h"

#include <unistd.h>

#include <csignal>

#include "posix/key_sources.h"
#include "posix/posix.h"
#include "screen/terminal_sequences.h"

namespace keldrane {
namespace {

struct OwnerState {
  int modesFd = -1;   // whose modes are set
  int outputFd = -1;  // where the bytes go
  termios saved{};
  termios raw{};
  bool modesKnown = false;
  volatile sig_atomic_t taken = 0;        // raw modes on, the key modes sent
  volatile sig_atomic_t keyModes = 0;     // bracketed paste at every take-over
  volatile sig_atomic_t kittyWanted = 0;  // and the kitty key reports
  volatile sig_atomic_t kittyPushed = 0;
  volatile sig_atomic_t pasteOpen = 0;  // the keys read end inside a bracketed paste
};

OwnerState state;

// Async-signal-safe: the fixed report of a terminal whose modes could not be
// put back, so that the user knows why the shell behaves oddly.
constexpr std::string_view kModesNotRestored =
    "keldrane: the terminal's modes could not be restored (try: stty sane)\n";

// A terminal that takes nothing more has nothing more to be told.
void writeToTerminal(std::string_view bytes, int patienceMs) {
  posix::ignoreResult(writeWaiting(state.outputFd, bytes, patienceMs));
}

// Paste on at every take-over; the kitty entry pushed once per take-over.
void sendKeyModes(int patienceMs) {
  if (state.keyModes == 0) return;
  writeToTerminal(sequences::kPasteOn, patienceMs);
  if (state.kittyWanted != 0 && state.kittyPushed == 0) {
    writeToTerminal(sequences::kKittyPush, patienceMs);
    state.kittyPushed = 1;
  }
}

// What was typed at the program's screen and never read (the rest of a paste,
// keys on a terminal that only shows the screen) is discarded, not left for
// the shell to run; a paste still arriving is read to its end first. Flushed
// while still raw, so that nothing is echoed; the
// modes then take with a flush of whatever came in between. A terminal that
// cannot flush leaves the bytes to the shell, as before.
void restoreModes() {
  if (!state.modesKnown) return;
  // However the drop ended, the flush takes what is left.
  posix::ignoreResult(dropPasteTail(state.modesFd, state.pasteOpen != 0));
  state.pasteOpen = 0;
  posix::ignoreResult(posix::discardTerminalInput(state.modesFd));
  if (!posix::setTerminalModes(state.modesFd, TCSAFLUSH, state.saved).ok()) {
    posix::ignoreResult(writeUntilStopped(STDERR_FILENO, kModesNotRestored));
  }
}

}  // namespace

void TerminalOwner::takeOver(int modesFd, int outputFd, const termios* saved, const termios* raw) {
  if (state.taken != 0) return;
  state.modesFd = modesFd;
  state.outputFd = outputFd;
  state.modesKnown = saved != nullptr && raw != nullptr;
  if (state.modesKnown) {
    state.saved = *saved;
    state.raw = *raw;
    // Should the modes not take, the program goes on with what the terminal
    // does; the hand-back still puts the saved modes back.
    posix::ignoreResult(posix::setTerminalModes(modesFd, TCSANOW, *raw));
  }
  state.taken = 1;
}

void TerminalOwner::notePasteOpen(bool open) {
  state.pasteOpen = open ? 1 : 0;
}

bool TerminalOwner::isTakenOver() {
  return state.taken != 0;
}

void TerminalOwner::enableKeyModes(bool kittyKeys) {
  state.keyModes = 1;
  state.kittyWanted = kittyKeys ? 1 : 0;
  if (state.taken != 0) sendKeyModes(-1);
}

WriteOutcome TerminalOwner::handBack(std::string_view between, std::string_view after,
                                     int patienceMs) {
  if (state.taken == 0) return {};
  sequences::HandBackBytes bytes(state.kittyPushed != 0, between, after);
  WriteOutcome written = writeWaiting(state.outputFd, bytes.view(), patienceMs);
  state.kittyPushed = 0;
  restoreModes();
  state.taken = 0;
  return written;
}

void TerminalOwner::release() {
  state.taken = 0;
}

// Raw modes that do not take leave the terminal as the shell set it, which
// the user can still type into.
void TerminalOwner::retake() {
  if (state.modesKnown) {
    posix::ignoreResult(posix::setTerminalModes(state.modesFd, TCSADRAIN, state.raw));
  }
  sendKeyModes(0);
  state.taken = 1;
}

int TerminalOwner::modesFd() {
  return state.modesFd;
}

}  // namespace keldrane
