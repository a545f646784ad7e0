#pragma once

#include <chrono>
#include <string>

#include "console/host.h"
#include "input/input_console.h"
#include "input/keyboard.h"
#include "input/printer_copy.h"
#include "screen/text_screen.h"

namespace keldrane {

// The screen, the keyboard and the console flags of one run on a host, passed
// by reference to every screen of the program. The ends of the program write
// and wait through it. It starts the host's console and hands it back once.
class Console final : public InputConsole {
 public:
  // Starts the host's console: the keyboard reads the host's keys, the
  // screen starts at the host's cursor and is shown through the printer copy.
  explicit Console(Host& host);
  // An end that unwinds past the console still hands it back; the failure
  // that unwinds is the one to tell, so one of the hand-back's own is dropped.
  ~Console();
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  TextScreen& screen() override { return screen_; }
  Keyboard& keyboard() override { return keyboard_; }
  PrinterCopy& printerCopy() override { return printerCopy_; }

  void sleepFor(std::chrono::milliseconds duration) { host_->sleepFor(duration); }
  // A pause that only keeps a change on the screen visible: none when nobody
  // sees the screen, so that a scripted run does not wait for nothing.
  void pauseToShow(std::chrono::milliseconds duration) {
    if (flags_.screenShown()) sleepFor(duration);
  }

  // The end common to all paths: the key label line off, then the host hands
  // the console back, showing the screen as it ends. A failed output escapes
  // after the hand-back. Called again, it does nothing.
  void handBack();

  // EndConsole
  void writeText(const std::string& text) override;
  void newLine() override;
  bool bothStreamsAreConsole() const override;
  void pauseBriefly() override;
  void discardTypeAhead() override;
  void waitForKeyPress() override;

 private:
  Host* host_;
  ConsoleFlags flags_;
  TextScreen screen_;
  StartedConsole started_;
  Keyboard keyboard_;
  PrinterCopy printerCopy_;
  bool handedBack_ = false;
};

}  // namespace keldrane
