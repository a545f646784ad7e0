/*
 * Saves the console's settings, switches its input to key events and puts the settings back. save
 * comes first, since the other two work from what it stored. A setting that could not be read
 * stays empty, and restore leaves it alone.
 */
#include "windows/console_state.h"

namespace keldrane {

ConsoleState ConsoleState::save(HANDLE input, HANDLE output) {
  ConsoleState state;
  state.input_ = input;
  state.output_ = output;
  DWORD mode = 0;
  if (input != nullptr && GetConsoleMode(input, &mode)) state.inputMode_ = mode;
  if (GetConsoleMode(output, &mode)) state.outputMode_ = mode;
  CONSOLE_CURSOR_INFO cursor{};
  if (GetConsoleCursorInfo(output, &cursor)) state.cursor_ = cursor;
  CONSOLE_SCREEN_BUFFER_INFO buffer{};
  if (GetConsoleScreenBufferInfo(output, &buffer)) state.attributes_ = buffer.wAttributes;
  return state;
}

void ConsoleState::enterKeyMode() const {
  if (!inputMode_) return;
  // Cleared from the saved mode, not the current one, so other bits survive and a repeated call
  // gives the same result: 0x1F7 becomes 0x1E0.
  constexpr DWORD kOff = ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT |
                         ENABLE_WINDOW_INPUT | ENABLE_MOUSE_INPUT | ENABLE_VIRTUAL_TERMINAL_INPUT;
  // A console that keeps its mode gives Ctrl+C as a signal, which comes as the key too.
  [[maybe_unused]] BOOL set = SetConsoleMode(input_, *inputMode_ & ~kOff);
}

void ConsoleState::restore() const noexcept {
  if (inputMode_) [[maybe_unused]]
    BOOL set = SetConsoleMode(input_, *inputMode_);
  if (outputMode_) [[maybe_unused]]
    BOOL set = SetConsoleMode(output_, *outputMode_);
  if (cursor_) [[maybe_unused]]
    BOOL set = SetConsoleCursorInfo(output_, &*cursor_);
  if (attributes_) [[maybe_unused]]
    BOOL set = SetConsoleTextAttribute(output_, *attributes_);
}

}  // namespace keldrane
