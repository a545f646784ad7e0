#pragma once

#include <unistd.h>

#include <memory>
#include <optional>

#include "console/console.h"
#include "screen/text_screen.h"
#include "terminal/key_sources.h"
#include "terminal/output_stream.h"
#include "terminal/terminal.h"

namespace keldrane {

// The console of a real run, put together from the console flags: keys from
// the terminal or from redirected standard input, printed text on the terminal
// or on redirected standard output, and the screen drawn on the terminal when
// one of the two streams is one.
class HostConsole {
 public:
  // outputFd is where redirected printed text goes: standard output, or -1
  // when it was closed at start, so that the first write fails.
  explicit HostConsole(ConsoleFlags flags, int outputFd = STDOUT_FILENO);
  ~HostConsole();
  HostConsole(const HostConsole&) = delete;
  HostConsole& operator=(const HostConsole&) = delete;

  Console& console() { return *console_; }
  Terminal* terminal() { return terminal_ ? &*terminal_ : nullptr; }
  TerminalKeySource* terminalKeys() { return terminalKeys_ ? &*terminalKeys_ : nullptr; }

  // The end common to all paths: the key label line off, the cursor shown in
  // the user's shape, the terminal's modes as they were, the output flushed.
  // The terminal is handed back even when the output fails; then the
  // OutputError is thrown.
  void handBack();

 private:
  CursorPosition askCursorPosition();

  int ownedTerminalFd_ = -1;
  std::optional<Terminal> terminal_;
  std::optional<TerminalKeySource> terminalKeys_;
  std::optional<ByteStreamKeySource> byteKeys_;
  std::optional<FileTextStream> stream_;
  std::unique_ptr<KeySource> keysAfterOutput_;
  std::unique_ptr<TextScreen> screen_;
  std::unique_ptr<Keyboard> keyboard_;
  std::unique_ptr<Console> console_;
  bool handedBack_ = false;
};

}  // namespace keldrane
