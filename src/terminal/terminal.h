#pragma once

#include <cstdint>
#include <string>

#include "console/hand_back.h"
#include "screen/terminal_painter.h"
#include "screen/text_screen.h"

namespace keldrane {

// The terminal the program runs on: raw mode, drawing, bell and size. Its
// taken-over state and the hand-back are its owner's (TerminalOwner), which
// the signal handlers share.
class Terminal final : public ScreenListener, private ByteSink {
 public:
  // keysHere: the keys are read from this terminal. When they come from a
  // redirected standard input instead, the terminal keeps the keys that send
  // signals (interrupt, quit, stop): they end and stop the run as for any program.
  Terminal(int inputFd, int outputFd, bool keysHere = true);
  // Hands back what an unwinding path left taken over.
  ~Terminal() override;
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // Raw mode and the signal handlers; the screen is neither cleared nor written.
  void takeOver();
  // termios as it was, the cursor where the hand-back shows it in the user's
  // default shape, attributes reset, synchronized output, bracketed paste and
  // the kitty keys off; the signals' inherited actions back.
  void handBack(const HandBack& shown);
  bool isTakenOver() const;
  // Switches on bracketed paste and, when the terminal offered them, the kitty
  // protocol's unambiguous key reports, for this take-over and every resume;
  // they are switched off again at every hand-back and around a stop.
  void enableKeyModes(bool kittyKeys);

  void attach(const TextScreen& screen) { screen_ = &screen; }
  void screenChanged() override;
  void bell() override;

  // Asks the terminal for the size, for the next paint.
  void refreshSize();

  int inputFd() const { return inputFd_; }
  int outputFd() const { return outputFd_; }
  std::uint8_t eraseByte() const { return eraseByte_; }

 private:
  void write(const std::string& bytes) override;
  void handBackWith(std::string_view placement);

  int inputFd_;
  int outputFd_;
  bool keysHere_;
  std::uint8_t eraseByte_ = 0x7F;
  const TextScreen* screen_ = nullptr;
  TerminalPainter painter_;
};

}  // namespace keldrane
