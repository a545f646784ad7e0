#include "posix/posix_host.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <exception>
#include <thread>

#include "charset/cp437.h"
#include "posix/posix.h"
#include "posix/printer_device.h"
#include "screen/terminal_sequences.h"
#include "posix/terminal_signals.h"

namespace keldrane {
namespace {

constexpr std::chrono::milliseconds kCursorReplyTimeout{300};

// Keys typed on a terminal that only shows the screen (standard input is
// redirected) are nobody's.
class DroppedKeys final : public KeyReceiver {
 public:
  void receiveKey(KeyPress) override {}
  void receivePauseRequest() override {}
  void receivePrinterCopyRequest() override {}
};

// -1 when the program has no controlling terminal.
int openControllingTerminal() {
  posix::Result opened = posix::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  return opened.ok() ? static_cast<int>(opened.value) : -1;
}

}  // namespace

void PosixHost::Keys::collect(KeyReceiver& receiver) {
  if (keys_ == nullptr) return;
  if (output_ != nullptr && !keys_->atEnd()) output_->writePending();
  keys_->collect(receiver);
}

void PosixHost::Keys::waitForInput(std::chrono::milliseconds timeout) {
  if (keys_ == nullptr) return;
  if (output_ != nullptr) output_->writePending();
  keys_->waitForInput(timeout);
}

PosixHost::PosixHost(ConsoleFlags flags, int outputFd, std::optional<Text> no87)
    : flags_(flags), outputFd_(outputFd), no87_(std::move(no87)) {}

PosixHost::~PosixHost() {
  // Reached by unwinding from a failure that is being reported already.
  try {
    handBack();
  } catch (const OutputError&) {
  }
  // The terminal has had every byte by now: a failing close loses nothing.
  if (ownedTerminalFd_ >= 0) [[maybe_unused]]
    posix::Result closed = posix::close(ownedTerminalFd_);
}

// On a terminal every byte is shown as its code page 437 glyph, as everything
// else the program shows: a value from the environment sends no control
// sequence. A redirected output gets the bytes unchanged.
void PosixHost::writeLineBeforeTakeOver(const Text& text) {
  std::string bytes;
  if (flags_.outputIsConsole) {
    for (char byte : text) appendUtf8(bytes, cp437ToUnicode(static_cast<std::uint8_t>(byte)));
  } else {
    bytes = text;
  }
  bytes += "\r\n";
  if (!writeAll(outputFd_, bytes)) throw OutputError(errno);
}

CursorPosition PosixHost::takeOver(KeyReceiver& typed) {
  takenOver_ = true;
  // With both streams redirected the terminal is left alone: the program runs
  // on the model in the background, under cron or in CI.
  int terminalFd = -1;
  if (flags_.inputIsConsole) {
    terminalFd = STDIN_FILENO;
  } else if (flags_.outputIsConsole) {
    terminalFd = STDOUT_FILENO;
  }
  int drawFd = terminalFd;
  if (flags_.outputIsConsole) {
    drawFd = STDOUT_FILENO;
  } else if (flags_.inputIsConsole) {
    ownedTerminalFd_ = openControllingTerminal();
    drawFd = ownedTerminalFd_ >= 0 ? ownedTerminalFd_ : STDIN_FILENO;
  }

  if (terminalFd >= 0) {
    terminal_.emplace(terminalFd, drawFd, flags_.inputIsConsole);
    terminal_->takeOver();
  }
  KeySource* source = nullptr;
  if (flags_.inputIsConsole) {
    source = &terminalKeys_.emplace(STDIN_FILENO, terminal_->eraseByte());
  } else {
    source = &byteKeys_.emplace(STDIN_FILENO);
  }
  if (!flags_.outputIsConsole) stream_.emplace(outputFd_);
  keys_.connect(*source, stream_ ? &*stream_ : nullptr);
  if (stream_) {
    TerminalSignals::Block block;
    if (!terminal_) TerminalSignals::installWithoutTerminal();
    TerminalSignals::setPendingOutput(&*stream_);
  }
  CursorPosition cursor = askCursorPosition(typed);
  if (terminal_) {
    // A resize or a resume wakes a waiting key source, which redraws at once.
    Wakeup wakeup{TerminalSignals::wakeFd(), [this] { terminal_->screenChanged(); }};
    if (terminalKeys_) terminalKeys_->setWakeup(wakeup);
    if (byteKeys_) byteKeys_->setWakeup(wakeup);
  }
  return cursor;
}

CursorPosition PosixHost::askCursorPosition(KeyReceiver& typed) {
  if (!terminal_) return CursorPosition{1, 1};
  std::optional<TerminalKeySource> probe;
  DroppedKeys dropped;
  TerminalKeySource* keys = terminalKeys_ ? &*terminalKeys_ : nullptr;
  KeyReceiver* receiver = &typed;
  if (keys == nullptr) {
    keys = &probe.emplace(terminal_->inputFd());
    receiver = &dropped;
  }
  // A terminal that does not know the kitty query ignores it.
  // Unsent, the queries go unanswered: the cursor is taken to be at the top.
  [[maybe_unused]] bool sent =
      writeAll(terminal_->outputFd(), std::string(sequences::kStartQueries));
  std::optional<CursorPosition> cursor = keys->awaitCursorReport(kCursorReplyTimeout, *receiver);
  if (!probe) terminal_->enableKeyModes(keys->kittyProtocolOffered());
  return cursor.value_or(CursorPosition{1, 1});
}

ScreenListener* PosixHost::showScreen(const TextScreen& screen) {
  if (!terminal_) return nullptr;
  terminal_->attach(screen);
  return &*terminal_;
}

void PosixHost::sleepFor(std::chrono::milliseconds duration) {
  if (stream_) stream_->writePending();
  std::this_thread::sleep_for(duration);
}

std::unique_ptr<PrinterDevice> PosixHost::openPrinter() {
  return openStandardPrinter();
}

void PosixHost::handBack() {
  if (!takenOver_ || handedBack_) return;
  handedBack_ = true;
  std::exception_ptr failure;
  try {
    if (stream_) stream_->writePending();
  } catch (const OutputError&) {
    failure = std::current_exception();
  }
  {
    TerminalSignals::Block block;
    TerminalSignals::setPendingOutput(nullptr);
    if (!terminal_) TerminalSignals::uninstall();
  }
  if (terminal_) terminal_->handBack();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace keldrane
