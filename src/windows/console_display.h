#pragma once

#include <array>
#include <optional>

#include "screen/text_screen.h"
#include "windows/console_cells.h"
#include "windows/win32.h"

namespace keldrane {

// The screen drawn into the console's cells: the rows that changed since the
// last paint, written as cells at the origin (no control sequence is
// involved, so no console counts them as columns), then the cursor's place
// and size.
class ConsoleDisplay final : public ScreenListener {
 public:
  ConsoleDisplay(HANDLE output, COORD origin, const TextScreen& screen)
      : output_(output), origin_(origin), screen_(screen) {}

  void screenChanged() override;
  void bell() override;

 private:
  void writeRows(int first, int last);
  void showCursor();

  HANDLE output_;
  COORD origin_;
  const TextScreen& screen_;
  std::array<std::array<CHAR_INFO, TextScreen::kWidth>, TextScreen::kHeight> shown_{};
  bool painted_ = false;
  std::optional<ConsoleCursor> shownCursor_;
};

}  // namespace keldrane
