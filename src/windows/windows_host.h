#pragma once

#include <optional>

#include "console/host.h"
#include "windows/byte_stream_keys.h"
#include "windows/console_display.h"
#include "windows/console_key_source.h"
#include "windows/console_signals.h"
#include "windows/console_state.h"
#include "windows/handle_output.h"
#include "windows/win32.h"

namespace keldrane {

// Whether standard input and output are the console: a console handle is one
// that has a console mode (a character device such as NUL has none).
ConsoleFlags detectConsoleFlags();

// The host of a run in a Windows console: keys from the console's key events
// or from redirected standard input, printed text on redirected standard
// output, the screen drawn into the console's cells while either stream is
// the console, Ctrl+C and Ctrl+Break as keys, the printer file or PRN, and a
// 1 ms timer resolution for the pauses while the run lasts.
class WindowsHost final : public Host {
 public:
  WindowsHost(ConsoleFlags flags, std::optional<Text> no87);
  ~WindowsHost() override;
  WindowsHost(const WindowsHost&) = delete;
  WindowsHost& operator=(const WindowsHost&) = delete;

  ConsoleFlags consoleFlags() const override { return flags_; }
  std::optional<Text> no87() const override { return no87_; }
  // Throws WriteError when redirected standard output does not take the text.
  void writeLineBeforeTakeOver(const Text& text) override;
  StartedConsole startConsole(const TextScreen& screen) override;
  void sleepFor(std::chrono::milliseconds duration) override;
  std::unique_ptr<PrinterDevice> openPrinter() override;
  // The console's modes, cursor size and colours as they were, the cursor
  // where the hand-back says, a blank screen cleared in the console's own
  // colours; the output written even when that fails, then the WriteError
  // is thrown.
  void handBack(const HandBack& shown) override;

 private:
  // The keys of the run, with the buffered redirected output written before
  // each read: whoever feeds the input may wait for what was printed so far.
  class KeysAfterOutput final : public KeySource {
   public:
    KeysAfterOutput(KeySource& keys, HandleTextStream* output) : keys_(&keys), output_(output) {}
    void collect(KeyReceiver& receiver) override;
    void waitForInput(std::chrono::milliseconds timeout) override;
    bool atEnd() const override { return keys_->atEnd(); }
    bool isByteStream() const override { return keys_->isByteStream(); }

   private:
    KeySource* keys_;
    HandleTextStream* output_;
  };

  // The console's output handle for the screen, with its state saved and the
  // keys' mode set; none when nobody sees the screen.
  void startScreenOutput();
  // Where the screen's top left cell lies in the console's buffer; returns
  // the console cursor's place on the screen.
  CursorPosition placeScreen();
  KeySource& startKeys();
  // The hand-back's cursor, and the clear of a blank screen.
  void showHandBack(const HandBack& shown);

  ConsoleFlags flags_;
  std::optional<Text> no87_;
  HANDLE input_;
  HANDLE output_;
  HANDLE screenOutput_ = nullptr;
  bool ownsScreenOutput_ = false;
  COORD origin_{0, 0};
  std::optional<ConsoleState> state_;
  ConsoleSignals signals_;
  std::optional<ConsoleDisplay> display_;
  std::optional<ConsoleKeySource> consoleKeys_;
  std::optional<ByteStreamKeys> byteKeys_;
  std::optional<HandleTextStream> stream_;
  std::optional<KeysAfterOutput> keys_;
  bool timerRaised_ = false;
};

}  // namespace keldrane
