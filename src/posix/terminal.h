#pragma once

#include <sys/ioctl.h>
#include <termios.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "screen/terminal_painter.h"
#include "screen/text_screen.h"

namespace keldrane {

// The terminal the program runs on: raw mode, drawing, bell, size, and the
// hand-back at every end.
class Terminal final : public ScreenListener, private ByteSink {
 public:
  // keysHere: the keys are read from this terminal. When they come from a
  // redirected standard input instead, the terminal keeps the keys that send
  // signals (interrupt, quit, stop): they end and stop the run as for any program.
  Terminal(int inputFd, int outputFd, bool keysHere = true);
  ~Terminal() override;
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // Raw mode; the screen is neither cleared nor written.
  void takeOver();
  // termios as it was, cursor shown in the user's default shape, attributes
  // reset, synchronized output, bracketed paste and the kitty keys off.
  void handBack();
  bool isTakenOver() const { return takenOver_; }
  // Switches on bracketed paste and, when the terminal offered them, the kitty
  // protocol's unambiguous key reports, for this take-over and every resume;
  // they are switched off again at every hand-back and around a stop.
  void enableKeyModes(bool kittyKeys);

  void attach(const TextScreen& screen) { screen_ = &screen; }
  void screenChanged() override;
  void bell() override;

  // Asks the terminal for the size and redraws everything.
  void refreshSize();
  void redrawFully();

  int inputFd() const { return inputFd_; }
  int outputFd() const { return outputFd_; }
  std::uint8_t eraseByte() const { return eraseByte_; }
  const TerminalPainter& painter() const { return painter_; }

 private:
  void write(const std::string& bytes) override;

  int inputFd_;
  int outputFd_;
  bool keysHere_;
  termios saved_{};
  bool takenOver_ = false;
  std::uint8_t eraseByte_ = 0x7F;
  const TextScreen* screen_ = nullptr;
  TerminalPainter painter_;
};

}  // namespace keldrane
