#include "console/host_console.h"

#include <fcntl.h>
#include <unistd.h>

#include <exception>
#include <thread>

#include "terminal/posix.h"
#include "terminal/terminal_sequences.h"
#include "terminal/terminal_signals.h"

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

// The keys, with the buffered redirected output written before each read:
// whoever feeds the input may wait for what the program printed so far.
class KeysAfterOutput final : public KeySource {
 public:
  KeysAfterOutput(KeySource& keys, FileTextStream& output) : keys_(&keys), output_(&output) {}

  void collect(KeyReceiver& receiver) override {
    if (!keys_->atEnd()) output_->writePending();
    keys_->collect(receiver);
  }
  void waitForInput(std::chrono::milliseconds timeout) override {
    output_->writePending();
    keys_->waitForInput(timeout);
  }
  bool atEnd() const override { return keys_->atEnd(); }
  bool isByteStream() const override { return keys_->isByteStream(); }

 private:
  KeySource* keys_;
  FileTextStream* output_;
};

}  // namespace

HostConsole::HostConsole(ConsoleFlags flags, int outputFd) {
  // With both streams redirected the terminal is left alone: the program runs
  // on the model in the background, under cron or in CI.
  int terminalFd = -1;
  if (flags.inputIsConsole) {
    terminalFd = STDIN_FILENO;
  } else if (flags.outputIsConsole) {
    terminalFd = STDOUT_FILENO;
  }
  int drawFd = terminalFd;
  if (flags.outputIsConsole) {
    drawFd = STDOUT_FILENO;
  } else if (flags.inputIsConsole) {
    ownedTerminalFd_ = openControllingTerminal();
    drawFd = ownedTerminalFd_ >= 0 ? ownedTerminalFd_ : STDIN_FILENO;
  }

  if (terminalFd >= 0) {
    terminal_.emplace(terminalFd, drawFd, flags.inputIsConsole);
    terminal_->takeOver();
  }
  if (flags.inputIsConsole) {
    terminalKeys_.emplace(STDIN_FILENO, terminal_->eraseByte());
  } else {
    byteKeys_.emplace(STDIN_FILENO);
  }
  if (!flags.outputIsConsole) stream_.emplace(outputFd);
  KeySource* source = terminalKeys_ ? static_cast<KeySource*>(&*terminalKeys_) : &*byteKeys_;
  if (stream_) {
    keysAfterOutput_ = std::make_unique<KeysAfterOutput>(*source, *stream_);
    source = keysAfterOutput_.get();
    TerminalSignals::Block block;
    if (!terminal_) TerminalSignals::installWithoutTerminal();
    TerminalSignals::setPendingOutput(&*stream_);
  }
  // Before the cursor is asked for: the keys typed meanwhile go to its queue.
  keyboard_ = std::make_unique<Keyboard>(*source);

  screen_ = std::make_unique<TextScreen>(askCursorPosition());
  if (terminal_) terminal_->attach(*screen_);
  if (stream_) screen_->setStream(&*stream_);
  if (terminal_) {
    // A resize or a resume wakes a waiting key source, which redraws at once.
    Wakeup wakeup{TerminalSignals::wakeFd(), [this] { terminal_->screenChanged(); }};
    if (terminalKeys_) terminalKeys_->setWakeup(wakeup);
    if (byteKeys_) byteKeys_->setWakeup(wakeup);
  }
  console_ = std::make_unique<Console>(*screen_, *keyboard_, flags);
  console_->setSleeper([this](std::chrono::milliseconds duration) {
    if (stream_) stream_->writePending();
    std::this_thread::sleep_for(duration);
  });
  // The screen reports to the terminal through the console's printer copy.
  console_->connectDisplay(terminal_ ? &*terminal_ : nullptr);
}

HostConsole::~HostConsole() {
  // Reached by unwinding from a failure that is being reported already.
  try {
    handBack();
  } catch (const OutputError&) {
  }
  // The terminal has had every byte by now: a failing close loses nothing.
  if (ownedTerminalFd_ >= 0) [[maybe_unused]]
    posix::Result closed = posix::close(ownedTerminalFd_);
}

CursorPosition HostConsole::askCursorPosition() {
  if (!terminal_) return CursorPosition{1, 1};
  std::optional<TerminalKeySource> probe;
  DroppedKeys dropped;
  TerminalKeySource* keys = terminalKeys();
  KeyReceiver* typed = keyboard_.get();
  if (keys == nullptr) {
    keys = &probe.emplace(terminal_->inputFd());
    typed = &dropped;
  }
  // A terminal that does not know the kitty query ignores it.
  // Unsent, the queries go unanswered: the cursor is taken to be at the top.
  [[maybe_unused]] bool sent =
      writeAll(terminal_->outputFd(), std::string(sequences::kStartQueries));
  std::optional<CursorPosition> cursor = keys->awaitCursorReport(kCursorReplyTimeout, *typed);
  if (keys == terminalKeys()) terminal_->enableKeyModes(keys->kittyProtocolOffered());
  return cursor.value_or(CursorPosition{1, 1});
}

void HostConsole::handBack() {
  if (handedBack_) return;
  handedBack_ = true;
  std::exception_ptr failure;
  try {
    if (screen_ && screen_->keyLabelsOn()) screen_->toggleKeyLabels();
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
