#pragma once

#include <unistd.h>

#include <memory>
#include <optional>

#include "console/host.h"
#include "posix/key_sources.h"
#include "posix/output_stream.h"
#include "posix/terminal.h"

namespace keldrane {

// The host of a run in a POSIX terminal: keys from the terminal or from
// redirected standard input, printed text on the terminal or on redirected
// standard output, the screen drawn on the terminal when one of the two
// streams is one, the signals that keep the terminal usable, and the standard
// printer.
class PosixHost final : public Host {
 public:
  // outputFd is where redirected printed text goes: standard output, or -1
  // when it was closed at start, so that the first write fails.
  PosixHost(ConsoleFlags flags, int outputFd = STDOUT_FILENO, std::optional<Text> no87 = {});
  ~PosixHost() override;
  PosixHost(const PosixHost&) = delete;
  PosixHost& operator=(const PosixHost&) = delete;

  ConsoleFlags consoleFlags() const override { return flags_; }
  std::optional<Text> no87() const override { return no87_; }
  // Throws OutputError when standard output does not take the text.
  void writeLineBeforeTakeOver(const Text& text) override;
  CursorPosition takeOver(KeyReceiver& typed) override;
  KeySource& keys() override { return keys_; }
  ScreenListener* showScreen(const TextScreen& screen) override;
  TextStream* redirectedOutput() override { return stream_ ? &*stream_ : nullptr; }
  void sleepFor(std::chrono::milliseconds duration) override;
  std::unique_ptr<PrinterDevice> openPrinter() override;
  // The key label line is the console's; here the cursor is shown in the
  // user's shape, the terminal's modes are put back and the output flushed.
  // The terminal is handed back even when the output fails; then the
  // OutputError is thrown.
  void handBack() override;

 private:
  // The keys of the run, with the buffered redirected output written before
  // each read: whoever feeds the input may wait for what the program printed so far.
  class Keys final : public KeySource {
   public:
    void connect(KeySource& keys, FileTextStream* output) {
      keys_ = &keys;
      output_ = output;
    }
    void collect(KeyReceiver& receiver) override;
    void waitForInput(std::chrono::milliseconds timeout) override;
    bool atEnd() const override { return keys_ != nullptr && keys_->atEnd(); }
    bool isByteStream() const override { return keys_ != nullptr && keys_->isByteStream(); }

   private:
    KeySource* keys_ = nullptr;  // none until the console is taken over
    FileTextStream* output_ = nullptr;
  };

  CursorPosition askCursorPosition(KeyReceiver& typed);

  ConsoleFlags flags_;
  int outputFd_;
  std::optional<Text> no87_;
  int ownedTerminalFd_ = -1;
  std::optional<Terminal> terminal_;
  std::optional<TerminalKeySource> terminalKeys_;
  std::optional<ByteStreamKeySource> byteKeys_;
  std::optional<FileTextStream> stream_;
  Keys keys_;
  bool takenOver_ = false;
  bool handedBack_ = false;
};

}  // namespace keldrane
