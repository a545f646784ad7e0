#include "terminal/terminal_host.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <exception>

#include "charset/cp437.h"
#include "posix/pause.h"
#include "posix/posix.h"
#include "posix/printer_device.h"
#include "screen/terminal_sequences.h"
#include "terminal/terminal_owner.h"
#include "terminal/terminal_signals.h"

namespace keldrane {
namespace {

constexpr std::chrono::milliseconds kCursorReplyTimeout{300};

// -1 when the program has no controlling terminal.
int openControllingTerminal() {
  posix::Result opened = posix::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  return opened.ok() ? static_cast<int>(opened.value) : -1;
}

}  // namespace

void TerminalHost::KeysAfterOutput::collect(KeyReceiver& receiver) {
  if (output_ != nullptr && !keys_->atEnd()) output_->writePending();
  keys_->collect(receiver);
  if (pasteWatch_ != nullptr) TerminalOwner::notePasteOpen(pasteWatch_->pasteOpen());
}

void TerminalHost::KeysAfterOutput::waitForInput(std::chrono::milliseconds timeout) {
  if (output_ != nullptr) output_->writePending();
  keys_->waitForInput(timeout);
}

TerminalHost::TerminalHost(ConsoleFlags flags, int outputFd, std::optional<Text> no87)
    : flags_(flags), outputFd_(outputFd), no87_(std::move(no87)) {}

// The console has handed back by now, unless it was never built; the
// terminal's own end hands back what an unwinding path left taken over.
TerminalHost::~TerminalHost() {
  terminal_.reset();
  {
    TerminalSignals::Block block;
    TerminalSignals::setPendingOutput(nullptr);
    TerminalSignals::uninstall();
  }
  // The terminal has had every byte by now: a failing close loses nothing.
  if (ownedTerminalFd_ >= 0) posix::ignoreResult(posix::close(ownedTerminalFd_));
}

// On a terminal every byte is shown as its code page 437 glyph, as everything
// else the program shows: a value from the environment sends no control
// sequence. A redirected output gets the bytes unchanged.
void TerminalHost::writeLineBeforeTakeOver(const Text& text) {
  std::string bytes = flags_.outputIsConsole ? cp437ToUtf8(text) : text;
  bytes += sequences::kLineEnd;
  if (!writeAll(outputFd_, bytes)) throw OutputError(errno);
}

// With both streams redirected the terminal is left alone: the program runs
// on the model in the background, under cron or in CI.
void TerminalHost::startTerminal(const TextScreen& screen) {
  int terminalFd = -1;
  if (flags_.inputIsConsole) {
    terminalFd = STDIN_FILENO;
  } else if (flags_.outputIsConsole) {
    terminalFd = STDOUT_FILENO;
  }
  if (terminalFd < 0) return;
  // The screen goes to standard output when that is the terminal; else to
  // the controlling terminal, or failing that to standard input's.
  int drawFd = STDOUT_FILENO;
  if (!flags_.outputIsConsole) {
    ownedTerminalFd_ = openControllingTerminal();
    drawFd = ownedTerminalFd_ >= 0 ? ownedTerminalFd_ : STDIN_FILENO;
  }
  terminal_.emplace(terminalFd, drawFd, flags_.inputIsConsole);
  terminal_->takeOver();
  terminal_->attach(screen);
}

KeySource& TerminalHost::startKeys() {
  KeySource* source = nullptr;
  if (flags_.inputIsConsole) {
    terminalBytes_.emplace(STDIN_FILENO);
    source = &terminalKeys_.emplace(*terminalBytes_, terminal_->eraseByte());
  } else {
    source = &byteKeys_.emplace(STDIN_FILENO);
  }
  if (!flags_.outputIsConsole) stream_.emplace(outputFd_);
  return keys_.emplace(*source, stream_ ? &*stream_ : nullptr,
                       terminalKeys_ ? &*terminalKeys_ : nullptr);
}

StartedConsole TerminalHost::startConsole(const TextScreen& screen) {
  startTerminal(screen);
  KeySource& keys = startKeys();
  if (stream_) {
    TerminalSignals::Block block;
    if (!terminal_) TerminalSignals::installWithoutTerminal();
    TerminalSignals::setPendingOutput(&*stream_);
  }
  CursorPosition cursor = askCursorPosition();
  if (terminal_) {
    // A resize or a resume wakes a waiting key source, which redraws at once.
    Wakeup wakeup{TerminalSignals::wakeFd(), [this] { terminal_->screenChanged(); }};
    if (terminalBytes_) terminalBytes_->setWakeup(wakeup);
    if (byteKeys_) byteKeys_->setWakeup(wakeup);
  }
  return StartedConsole{cursor, &keys, terminal_ ? &*terminal_ : nullptr,
                        stream_ ? &*stream_ : nullptr};
}

// Keys typed on a terminal that only shows the screen (standard input is
// redirected) are nobody's: the probe's own source drops them with itself.
CursorPosition TerminalHost::askCursorPosition() {
  if (!terminal_) return CursorPosition{1, 1};
  std::optional<DescriptorBytes> probeBytes;
  std::optional<DecodingKeySource> probe;
  DecodingKeySource* keys = terminalKeys_ ? &*terminalKeys_ : nullptr;
  if (keys == nullptr) keys = &probe.emplace(probeBytes.emplace(terminal_->inputFd()));
  // A terminal that does not know the kitty query ignores it.
  // Unsent, the queries go unanswered: the cursor is taken to be at the top.
  posix::ignoreResult(writeAll(terminal_->outputFd(), sequences::kStartQueries));
  std::optional<CursorReport> report = keys->awaitCursorReport(kCursorReplyTimeout);
  if (!probe) terminal_->enableKeyModes(keys->kittyProtocolOffered());
  if (!report) return CursorPosition{1, 1};
  return CursorPosition{report->row, report->column};
}

void TerminalHost::sleepFor(std::chrono::milliseconds duration) {
  if (stream_) stream_->writePending();
  pauseFor(duration);
}

std::unique_ptr<PrinterDevice> TerminalHost::openPrinter() {
  return openStandardPrinter();
}

void TerminalHost::handBack(const HandBack& shown) {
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
  if (terminal_) terminal_->handBack(shown);
  // A printer copy that failed is told where the shell's user reads it, once
  // the screen is the shell's again; the run itself went on without it.
  if (std::optional<std::string> printer = takePrinterFailure()) {
    posix::ignoreResult(writeMessage(STDERR_FILENO, *printer));
  }
  if (failure) std::rethrow_exception(failure);
}

}  // namespace keldrane
