#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "input/input_console.h"
#include "input/keyboard.h"
#include "input/printer_copy.h"
#include "screen/text_screen.h"

namespace keldrane {

// Whether standard input and standard output are the console; decided once at start.
struct ConsoleFlags {
  bool inputIsConsole = true;
  bool outputIsConsole = true;
  // A terminal shows the screen while either stream is one; with both
  // redirected, or no terminal at all, nobody sees it.
  bool screenShown() const { return inputIsConsole || outputIsConsole; }
};

// The screen, the keyboard and the console flags, passed by reference to every
// screen of the program. The ends of the program write and wait through it.
class Console final : public InputConsole {
 public:
  using Sleeper = std::function<void(std::chrono::milliseconds)>;

  Console(TextScreen& screen, Keyboard& keyboard, ConsoleFlags flags = {});

  TextScreen& screen() override { return *screen_; }
  Keyboard& keyboard() override { return *keyboard_; }
  const ConsoleFlags& flags() const { return flags_; }
  PrinterCopy& printerCopy() override { return printerCopy_; }

  // The screen reports to the display through the printer copy.
  void connectDisplay(ScreenListener* display);

  // Real pauses by default; headless runs pass a sleeper that returns at once.
  void setSleeper(Sleeper sleeper) { sleeper_ = std::move(sleeper); }
  void sleepFor(std::chrono::milliseconds duration) { sleeper_(duration); }
  // A pause that only keeps a change on the screen visible: none when nobody
  // sees the screen, so that a scripted run does not wait for nothing.
  void pauseToShow(std::chrono::milliseconds duration) {
    if (flags_.screenShown()) sleepFor(duration);
  }

  // EndConsole
  void writeText(const std::string& text) override;
  void newLine() override;
  bool bothStreamsAreConsole() const override;
  void pauseBriefly() override;
  void discardTypeAhead() override;
  void waitForKeyPress() override;

 private:
  TextScreen* screen_;
  Keyboard* keyboard_;
  ConsoleFlags flags_;
  Sleeper sleeper_;
  PrinterCopy printerCopy_;
};

}  // namespace keldrane
