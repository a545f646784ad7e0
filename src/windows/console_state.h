#pragma once

#include <optional>

#include "windows/win32.h"

namespace keldrane {

// What the program changes of the console, as it was at the take-over: the
// input and output modes, the cursor's size and visibility, the colours new
// text gets. restore puts them back; it makes only calls that are safe from
// the console's control handler too, so the close of the window hands the
// console back as well.
class ConsoleState {
 public:
  // input is nullptr when the keys do not come from the console.
  static ConsoleState save(HANDLE input, HANDLE output);

  // The input mode of the run: keys as key events, Ctrl+C among them,
  // without line editing, echo, window or mouse events.
  void enterKeyMode() const;
  void restore() const noexcept;
  // The colours new text had, the console's own (light grey on black when unknown).
  WORD attributes() const { return attributes_.value_or(0x07); }

 private:
  HANDLE input_ = nullptr;
  HANDLE output_ = nullptr;
  std::optional<DWORD> inputMode_;
  std::optional<DWORD> outputMode_;
  std::optional<CONSOLE_CURSOR_INFO> cursor_;
  std::optional<WORD> attributes_;
};

}  // namespace keldrane
