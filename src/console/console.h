#pragma once

#include <chrono>

#include "console/host.h"
#include "input/input_console.h"
#include "input/keyboard.h"
#include "input/printer_copy.h"
#include "screen/text_screen.h"

namespace keldrane {

// The screen, the keyboard and the console flags of one run on a host, passed
// by reference to every screen of the program and to the ends of the run. It
// starts the host's console and hands it back once.
class Console final : public InputConsole {
 public:
  // Starts the host's console: the keyboard reads the host's keys, the
  // screen starts at the host's cursor, is shown on the host's display and
  // prints to its redirected output, with the printer copy as its copy tap.
  explicit Console(Host& host);
  // An end that unwinds past the console still hands it back; the failure
  // that unwinds is the one to tell, so one of the hand-back's own is dropped.
  ~Console() override;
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

  // Whether standard input and standard output are both the console: only
  // then does an end wait for a key.
  bool bothStreamsAreConsole() const { return flags_.inputIsConsole && flags_.outputIsConsole; }

  // The end common to all paths: the key label line off, then the host hands
  // the console back, showing the screen as it ends. A failed output escapes
  // after the hand-back. Called again, it does nothing.
  void handBack();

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
