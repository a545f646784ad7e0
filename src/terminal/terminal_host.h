#pragma once

#include <unistd.h>

#include <optional>

#include "console/host.h"
#include "posix/key_sources.h"
#include "posix/output_stream.h"
#include "terminal/terminal.h"

namespace keldrane {

// The host of a run in a POSIX terminal: keys from the terminal or from
// redirected standard input, printed text on the terminal or on redirected
// standard output, the screen drawn on the terminal when one of the two
// streams is one, the signals that keep the terminal usable, and the standard
// printer.
class TerminalHost final : public Host {
 public:
  // outputFd is where redirected printed text goes: standard output, or -1
  // when it was closed at start, so that the first write fails.
  TerminalHost(ConsoleFlags flags, int outputFd = STDOUT_FILENO, std::optional<Text> no87 = {});
  ~TerminalHost() override;
  TerminalHost(const TerminalHost&) = delete;
  TerminalHost& operator=(const TerminalHost&) = delete;

  ConsoleFlags consoleFlags() const override { return flags_; }
  std::optional<Text> no87() const override { return no87_; }
  // Throws OutputError when standard output does not take the text.
  void writeLineBeforeTakeOver(const Text& text) override;
  StartedConsole startConsole(const TextScreen& screen) override;
  void sleepFor(std::chrono::milliseconds duration) override;
  std::unique_ptr<PrinterDevice> openPrinter() override;
  // The cursor is shown where the hand-back says, the terminal's modes are
  // put back and the output flushed. The terminal is handed back even when
  // the output fails; then the OutputError is thrown.
  void handBack(const HandBack& shown) override;

 private:
  // The keys of the run, with the buffered redirected output written before
  // each read: whoever feeds the input may wait for what the program printed so far.
  class KeysAfterOutput final : public KeySource {
   public:
    // pasteWatch: the terminal's decoded keys, whose open paste the hand-back drops.
    KeysAfterOutput(KeySource& keys, FileTextStream* output, const DecodingKeySource* pasteWatch)
        : keys_(&keys), output_(output), pasteWatch_(pasteWatch) {}
    void collect(KeyReceiver& receiver) override;
    void waitForInput(std::chrono::milliseconds timeout) override;
    bool atEnd() const override { return keys_->atEnd(); }
    bool isByteStream() const override { return keys_->isByteStream(); }

   private:
    KeySource* keys_;
    FileTextStream* output_;
    const DecodingKeySource* pasteWatch_;
  };

  void startTerminal(const TextScreen& screen);
  KeySource& startKeys();
  CursorPosition askCursorPosition();

  ConsoleFlags flags_;
  int outputFd_;
  std::optional<Text> no87_;
  int ownedTerminalFd_ = -1;
  std::optional<Terminal> terminal_;
  std::optional<DescriptorBytes> terminalBytes_;
  std::optional<DecodingKeySource> terminalKeys_;
  std::optional<ByteStreamKeySource> byteKeys_;
  std::optional<FileTextStream> stream_;
  std::optional<KeysAfterOutput> keys_;
};

}  // namespace keldrane
