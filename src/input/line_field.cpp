#include "input/line_field.h"

#include <algorithm>

#include "charset/control_codes.h"

namespace keldrane {
namespace {

constexpr int kWidth = TextScreen::kWidth;
constexpr int kPastRightEdge = kWidth + 1;

std::size_t firstDifference(const Text& a, const Text& b) {
  auto [inA, inB] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
  return static_cast<std::size_t>(inA - a.begin());
}

// The cursor is placed without range checks; a field that left the screen
// (only possible when it started on the bottom row) is kept on it.
int onScreen(int row) {
  return std::clamp(row, 1, TextScreen::kHeight);
}

}  // namespace

LineField::LineField(TextScreen& screen) : screen_(&screen) {
  TextScreen::Update update(screen);
  CursorPosition cursor = screen.cursorPosition();
  if (cursor.column == kPastRightEdge) {
    screen.echoCharacter(kSpace);
    cursor = screen.cursorPosition();
    cursor.column = 1;
    screen.placeCursor(cursor.row, cursor.column);
  }
  startRow_ = cursor.row;
  startColumn_ = cursor.column;
}

int LineField::rowOf(std::size_t index) const {
  return startRow_ + static_cast<int>((static_cast<std::size_t>(startColumn_ - 1) + index) /
                                      static_cast<std::size_t>(kWidth));
}

int LineField::columnOf(std::size_t index) const {
  return 1 + static_cast<int>((static_cast<std::size_t>(startColumn_ - 1) + index) %
                              static_cast<std::size_t>(kWidth));
}

void LineField::placeBefore(std::size_t index) {
  if (index > 0 && columnOf(index) == 1) {
    screen_->placeCursor(onScreen(rowOf(index - 1)), kPastRightEdge);
  } else {
    placeAt(index);
  }
}

void LineField::placeAt(std::size_t index) {
  screen_->placeCursor(onScreen(rowOf(index)), columnOf(index));
}

void LineField::write(std::size_t index, std::uint8_t code) {
  screen_->echoCharacter(code);
  // The cell the character landed in tells where the field now starts: a
  // scroll of the text window has moved it up.
  CursorPosition after = screen_->cursorPosition();
  startRow_ = after.row - (rowOf(index) - startRow_);
}

void LineField::show(const Text& line, std::size_t position) {
  // Characters still in the batch change nothing on the screen.
  if (line == shown_ && position == shownPosition_) return;
  TextScreen::Update update(*screen_);
  std::size_t first = firstDifference(shown_, line);
  std::size_t end = std::max(shown_.size(), line.size());
  if (first < end) {
    placeBefore(first);
    for (std::size_t index = first; index < end; ++index) {
      write(index, index < line.size() ? static_cast<std::uint8_t>(line[index]) : kSpace);
    }
  }
  shown_ = line;
  // An edit position one past column 80 shows its blank in column 1 of the next
  // row, and the cursor rests there.
  if (position == line.size() && position > 0 && columnOf(position) == 1) {
    placeBefore(position);
    write(position, kSpace);
  }
  placeAt(position);
  shownPosition_ = position;
}

}  // namespace keldrane
