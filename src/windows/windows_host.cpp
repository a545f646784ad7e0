#include "windows/windows_host.h"

#include <algorithm>
#include <exception>
#include <string>

#include "charset/cp437.h"
#include "windows/printer_file.h"

namespace keldrane {
namespace {

constexpr UINT kTimerResolutionMs = 1;

bool isConsole(HANDLE handle) {
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode);
}

// The text as the console shows it: each code its code page 437 glyph.
std::wstring consoleText(const Text& text) {
  std::wstring wide;
  for (char code : text) {
    wide += static_cast<wchar_t>(cp437ToUnicode(static_cast<std::uint8_t>(code)));
  }
  return wide;
}

}  // namespace

ConsoleFlags detectConsoleFlags() {
  return ConsoleFlags{isConsole(GetStdHandle(STD_INPUT_HANDLE)),
                      isConsole(GetStdHandle(STD_OUTPUT_HANDLE))};
}

void WindowsHost::KeysAfterOutput::collect(KeyReceiver& receiver) {
  if (output_ != nullptr && !keys_->atEnd()) output_->writePending();
  keys_->collect(receiver);
}

void WindowsHost::KeysAfterOutput::waitForInput(std::chrono::milliseconds timeout) {
  if (output_ != nullptr) output_->writePending();
  keys_->waitForInput(timeout);
}

WindowsHost::WindowsHost(ConsoleFlags flags, std::optional<Text> no87)
    : flags_(flags),
      no87_(std::move(no87)),
      input_(GetStdHandle(STD_INPUT_HANDLE)),
      output_(GetStdHandle(STD_OUTPUT_HANDLE)) {}

// The console has handed back by now, unless it was never built; an
// unwinding path that left the console taken over gets its state back.
WindowsHost::~WindowsHost() {
  signals_.uninstall();
  if (state_) state_->restore();
  if (timerRaised_) timeEndPeriod(kTimerResolutionMs);
  if (ownsScreenOutput_) CloseHandle(screenOutput_);
}

// On the console every code shows as its glyph, as everything else the
// program shows; a redirected output gets the bytes unchanged.
void WindowsHost::writeLineBeforeTakeOver(const Text& text) {
  if (flags_.outputIsConsole) {
    std::wstring line = consoleText(text) + L"\r\n";
    DWORD written = 0;
    [[maybe_unused]] BOOL shown =
        WriteConsoleW(output_, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    return;
  }
  if (DWORD error = writeAllTo(output_, text + "\r\n")) throw WriteError(error);
}

CursorPosition WindowsHost::placeScreen() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(screenOutput_, &info)) return CursorPosition{1, 1};
  // The screen starts at the window's top, or lower, so that the cursor is
  // on it; and ends within the buffer where the buffer has 25 rows.
  int top = std::max<int>(info.srWindow.Top, info.dwCursorPosition.Y - (TextScreen::kHeight - 1));
  if (info.dwSize.Y >= TextScreen::kHeight)
    top = std::min(top, info.dwSize.Y - TextScreen::kHeight);
  origin_ = COORD{info.srWindow.Left, static_cast<SHORT>(std::max(top, 0))};
  int row = info.dwCursorPosition.Y - origin_.Y + 1;
  int column = info.dwCursorPosition.X - origin_.X + 1;
  return CursorPosition{std::clamp(row, 1, static_cast<int>(TextScreen::kHeight)),
                        std::clamp(column, 1, static_cast<int>(TextScreen::kWidth))};
}

void WindowsHost::startScreenOutput() {
  if (!flags_.screenShown()) return;
  if (flags_.outputIsConsole) {
    screenOutput_ = output_;
  } else {
    // Standard output is redirected: the screen goes to the console itself.
    screenOutput_ =
        CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    ownsScreenOutput_ = screenOutput_ != INVALID_HANDLE_VALUE;
    if (!ownsScreenOutput_) {
      screenOutput_ = nullptr;
      return;
    }
  }
  state_ = ConsoleState::save(flags_.inputIsConsole ? input_ : nullptr, screenOutput_);
  state_->enterKeyMode();
}

KeySource& WindowsHost::startKeys() {
  KeySource* source = nullptr;
  if (flags_.inputIsConsole) {
    source = &consoleKeys_.emplace(input_, signals_);
    // Some consoles take the keys as key events only from the first wait on
    // the input on; before it, keys typed during the first screen are lost.
    // The count after it returns once the console has acted on the wait.
    WaitForSingleObject(input_, 0);
    DWORD waiting = 0;
    GetNumberOfConsoleInputEvents(input_, &waiting);
  } else {
    source = &byteKeys_.emplace(input_);
  }
  if (!flags_.outputIsConsole) stream_.emplace(output_);
  return keys_.emplace(*source, stream_ ? &*stream_ : nullptr);
}

StartedConsole WindowsHost::startConsole(const TextScreen& screen) {
  startScreenOutput();
  if (flags_.screenShown()) {
    signals_.install(flags_.inputIsConsole ? input_ : nullptr, state_ ? &*state_ : nullptr);
  }
  KeySource& keys = startKeys();
  CursorPosition cursor{1, 1};
  if (screenOutput_ != nullptr) cursor = placeScreen();
  timerRaised_ = timeBeginPeriod(kTimerResolutionMs) == TIMERR_NOERROR;
  ScreenListener* display = nullptr;
  if (screenOutput_ != nullptr) display = &display_.emplace(screenOutput_, origin_, screen);
  return StartedConsole{cursor, &keys, display, stream_ ? &*stream_ : nullptr};
}

void WindowsHost::sleepFor(std::chrono::milliseconds duration) {
  if (stream_) stream_->writePending();
  Sleep(static_cast<DWORD>(std::max<std::chrono::milliseconds::rep>(duration.count(), 0)));
}

std::unique_ptr<PrinterDevice> WindowsHost::openPrinter() {
  return openWindowsPrinter();
}

void WindowsHost::showHandBack(const HandBack& shown) {
  if (screenOutput_ == nullptr) return;
  if (shown.screenBlank && state_) {
    DWORD done = 0;
    for (SHORT row = 0; row < TextScreen::kHeight; ++row) {
      COORD start{origin_.X, static_cast<SHORT>(origin_.Y + row)};
      FillConsoleOutputCharacterW(screenOutput_, L' ', TextScreen::kWidth, start, &done);
      FillConsoleOutputAttribute(screenOutput_, state_->attributes(), TextScreen::kWidth, start,
                                 &done);
    }
  }
  SetConsoleCursorPosition(screenOutput_,
                           COORD{static_cast<SHORT>(origin_.X + shown.cursor.column - 1),
                                 static_cast<SHORT>(origin_.Y + shown.cursor.row - 1)});
}

void WindowsHost::handBack(const HandBack& shown) {
  std::exception_ptr failure;
  try {
    if (stream_) stream_->writePending();
  } catch (const WriteError&) {
    failure = std::current_exception();
  }
  signals_.uninstall();
  showHandBack(shown);
  if (state_) state_->restore();
  state_.reset();
  if (timerRaised_) timeEndPeriod(kTimerResolutionMs);
  timerRaised_ = false;
  if (failure) std::rethrow_exception(failure);
}

}  // namespace keldrane
