/*
 * Turns printing, colour and cursor calls into changes of a grid of cells, or into codes for a
 * stream while one is set. Operations nest: printLine calls printText, which calls writeText,
 * which calls putChar, and the flush and the redraw wait for the outermost. putChar sends a code
 * to performControl or writeCharacter. cursor_ is the logical position and may stand at column 81;
 * shown_ is what the display should draw, so methods that move cursor_ end with showCursorByFlag.
 */
#include "screen/text_screen.h"

#include <algorithm>
#include <exception>

#include "charset/control_codes.h"
#include "runtime/run_time_error.h"

namespace keldrane {

// Brackets every public operation: a scroll left pending from start-up happens
// when the first operation begins; when the outermost operation ends, the
// copies are flushed and the display draws, unless an update holds the drawing
// back, so that its effect is on the console on return.
class TextScreen::Operation {
 public:
  // The exception count is kept rather than a plain yes or no, so an operation begun while another
  // exception is already unwinding still flushes its stream if it ends normally.
  explicit Operation(TextScreen& screen) : screen_(screen), unwinding_(std::uncaught_exceptions()) {
    if (screen_.operationDepth_++ == 0 && screen_.pendingScroll_) {
      screen_.pendingScroll_ = false;
      screen_.scrollTextWindow();
    }
  }
  // A stream that fails ends the program: its error leaves here, unless the
  // operation is already being left by another exception.
  ~Operation() noexcept(false) {
    // The depth drops before the flush, so a flush that throws still leaves the count right for
    // the next operation.
    if (--screen_.operationDepth_ != 0) return;
    if (screen_.stream_ && std::uncaught_exceptions() == unwinding_) screen_.stream_->flush();
    if (screen_.copyTap_ != nullptr) screen_.copyTap_->flush();
    if (screen_.updateDepth_ == 0) screen_.notifyChanged();
  }
  Operation(const Operation&) = delete;
  Operation& operator=(const Operation&) = delete;

 private:
  TextScreen& screen_;
  int unwinding_;
};

TextScreen::Update::Update(TextScreen& screen) : screen_(screen) {
  screen_.updateDepth_ += 1;
}

TextScreen::Update::~Update() {
  // Inside an open operation nothing is drawn here; that operation finds updateDepth_ at 0 when it
  // ends and draws then.
  if (--screen_.updateDepth_ == 0 && screen_.operationDepth_ == 0) screen_.notifyChanged();
}

void TextScreen::notifyChanged() {
  if (display_ != nullptr) display_->screenChanged();
}

void TextScreen::printTo(TextStream* stream) {
  if (stream != nullptr) {
    stream_.emplace(*stream);
  } else {
    stream_.reset();
  }
}

namespace {
constexpr int kTextRows = TextScreen::kHeight - 1;  // the scrolling text window
constexpr int kLabelFieldWidth = 8;
}  // namespace

TextScreen::TextScreen(CursorPosition consoleCursor) {
  cursor_.row = std::clamp(consoleCursor.row, 1, kHeight);
  cursor_.column = std::clamp(consoleCursor.column, 1, kWidth);
  // Tested after the clamp, so a reported row of 30 counts as row 25 too: the cursor goes to row
  // 24 and the scroll is left pending.
  if (cursor_.row == kHeight) {
    cursor_.row = kTextRows;
    pendingScroll_ = true;
  }
  shown_ = CursorView{CursorShape::hidden, cursor_.row, cursor_.column};
}

// Does not clamp, unlike cell: column 81 of row 1 would give index 80, the first cell of row 2,
// and column 81 of row 25 lies past the array.
Cell& TextScreen::at(int row, int column) {
  return cells_[static_cast<std::size_t>((row - 1) * kWidth + (column - 1))];
}

const Cell& TextScreen::cell(int row, int column) const {
  row = std::clamp(row, 1, kHeight);
  column = std::clamp(column, 1, kWidth);
  return cells_[static_cast<std::size_t>((row - 1) * kWidth + (column - 1))];
}

Text TextScreen::rowText(int row) const {
  Text text(kWidth, ' ');
  for (int column = 1; column <= kWidth; ++column) {
    text[static_cast<std::size_t>(column - 1)] = static_cast<char>(cell(row, column).character);
  }
  return text;
}

// Blanks take the current attribute_, so clearing and scrolling fill with the colours set last,
// not with the defaults.
void TextScreen::blankRow(int row) {
  for (int column = 1; column <= kWidth; ++column) at(row, column) = Cell{kSpace, attribute_};
}

void TextScreen::drawKeyLabelRow() {
  blankRow(kHeight);
  // Ten fields of eight columns: key 1 starts at column 1, key 2 at 9, key 10 at 73 with its
  // second digit at 74. Just the character is set, so the attribute from blankRow stays.
  for (int key = 1; key <= kWidth / kLabelFieldWidth; ++key) {
    Text number = std::to_string(key);
    int column = kLabelFieldWidth * key - (kLabelFieldWidth - 1);
    for (char digit : number) at(kHeight, column++).character = static_cast<std::uint8_t>(digit);
  }
}

void TextScreen::scrollTextWindow() {
  // Rows 2 to 24 move onto rows 1 to 23. The ranges overlap, which std::copy allows because the
  // destination begins before the source. Row 25 is not touched.
  std::copy(cells_.begin() + kWidth, cells_.begin() + kTextRows * kWidth, cells_.begin());
  blankRow(kTextRows);
}

void TextScreen::showCursorByFlag() {
  // Past the right edge the cursor is shown on column 80, while cursor_ keeps 81.
  int column = std::min(cursor_.column, kWidth);
  shown_ =
      CursorView{cursorVisible_ ? CursorShape::normal : CursorShape::hidden, cursor_.row, column};
}

// A line end of printed text: on the stream, or on the cells; the copy tap
// hears it either way.
void TextScreen::lineEnd() {
  if (stream_) {
    stream_->endLine();
  } else {
    moveToNextLine();
  }
  if (copyTap_ != nullptr) copyTap_->lineEnded();
}

// Column 1 of the next row, scrolling rows 1 to 24 from the last text row;
// from row 25 it goes back into the text window.
void TextScreen::moveToNextLine() {
  cursor_.column = 1;
  // The next test then matches as well, so a line end on row 25 scrolls the window and lands on a
  // blank row 24.
  if (cursor_.row == kHeight) cursor_.row = kTextRows;
  if (cursor_.row == kTextRows) {
    scrollTextWindow();
  } else {
    cursor_.row += 1;
  }
}

// A printed character: on the stream, or at the cursor, first ending the line
// when the cursor is past the right edge; the copy tap hears it either way.
void TextScreen::writeCharacter(std::uint8_t code) {
  if (stream_) {
    stream_->put(code);
  } else {
    // The wrap waits for the next character: one written at row 24, column 80 leaves the cursor at
    // 81 without scrolling. Going through lineEnd lets the copy tap hear the wrap.
    if (cursor_.column == kWidth + 1) lineEnd();
    placeGlyph(code);
  }
  if (copyTap_ != nullptr) copyTap_->characterWritten(code);
}

// Needs a column of at most 80; callers wrap first.
void TextScreen::placeGlyph(std::uint8_t code) {
  at(cursor_.row, cursor_.column) = Cell{code, attribute_};
  cursor_.column += 1;
}

void TextScreen::echoCharacter(std::uint8_t code) {
  Operation operation(*this);
  // Calls moveToNextLine rather than lineEnd, which would pass the wrap on to the stream or the
  // copy tap.
  if (cursor_.column == kWidth + 1) moveToNextLine();
  placeGlyph(code);
  showCursorByFlag();
}

void TextScreen::copyText(const Text& text) {
  Operation operation(*this);
  for (char character : text) {
    auto code = static_cast<std::uint8_t>(character);
    if (stream_) stream_->put(code);
    if (copyTap_ != nullptr) copyTap_->characterWritten(code);
  }
}

void TextScreen::performControl(std::uint8_t code) {
  int& row = cursor_.row;
  int& column = cursor_.column;
  switch (code) {
    case kBell:
      if (display_ != nullptr) display_->bell();
      break;
    case kTab:
      // Writes at least one space, so a tab on a stop goes on to the next. The column is read
      // again each round because a write may wrap, or may count on the stream instead of the
      // cells.
      do {
        writeCharacter(kSpace);
      } while ((outputColumn() - 1) % kTabWidth != 0);
      break;
    case kLineFeed:
    case kCarriageReturn:
      lineEnd();
      break;
    case kCursorHome:
      row = 1;
      column = 1;
      break;
    case kFormFeed:
      clearScreen();
      break;
    case kCursorRight:
      // From column 80 or 81 the cursor goes to the start of the next row, but on rows 24 and 25
      // it stays at column 80: cursor moves do not scroll.
      if (column < kWidth) {
        column += 1;
      } else if (row < kTextRows) {
        row += 1;
        column = 1;
      } else {
        column = std::min(column, kWidth);
      }
      break;
    case kCursorLeft:
      if (column > kWidth) {
        // Column 81 is shown as 80, so one step left of what the user sees is 79.
        column = kWidth - 1;
      } else if (column > 1) {
        column -= 1;
      } else if (row > 1 && row <= kTextRows) {
        row -= 1;
        column = kWidth;
      }
      break;
    case kCursorUp:
      // Row 25 is left out, so a cursor placed there does not climb into the text window.
      if (row > 1 && row <= kTextRows) row -= 1;
      break;
    case kCursorDown:
      if (row < kTextRows) row += 1;
      break;
    default:
      break;
  }
}

namespace {
// Must agree with the cases of performControl: a code accepted here without a case there would
// disappear, and a code refused here is written as a glyph.
bool isControlCode(std::uint8_t code) {
  return code == kBell || (code >= kTab && code <= kCarriageReturn) ||
         (code >= kCursorRight && code <= kCursorDown);
}
}  // namespace

void TextScreen::putChar(std::uint8_t code) {
  Operation operation(*this);
  if (isControlCode(code)) {
    performControl(code);
  } else {
    writeCharacter(code);
  }
  showCursorByFlag();
}

void TextScreen::clearScreen() {
  Operation operation(*this);
  for (int row = 1; row <= kTextRows; ++row) blankRow(row);
  if (keyLabelsOn_) {
    drawKeyLabelRow();
  } else {
    blankRow(kHeight);
  }
  cursor_ = CursorPosition{1, 1};
  showCursorByFlag();
}

void TextScreen::setForeground(int colour, std::source_location where) {
  Operation operation(*this);
  if (colour < 0 || colour > 31) raiseRunTimeError(ErrorNumber::illegalFunctionCall, where);
  foreground_ = colour;
  // Bit 7 is blink, bits 4 to 6 the background, the low four bits the foreground: colour 20 gives
  // 0x80 + 4 = 0x84. Cells already written keep their attribute.
  attribute_ = static_cast<std::uint8_t>((foreground_ >= 16 ? 0x80 : 0) | ((kBackground % 8) << 4) |
                                         (foreground_ % 16));
}

void TextScreen::checkByte(int value, std::source_location where) const {
  if (value < 0 || value > 255) raiseRunTimeError(ErrorNumber::illegalFunctionCall, where);
}

void TextScreen::moveCursor(int row, int column, std::source_location where) {
  Operation operation(*this);
  checkByte(row, where);
  checkByte(column, where);
  bool rowAllowed = (row >= 1 && row <= kTextRows) || (row == kHeight && !keyLabelsOn_);
  if (!rowAllowed) raiseRunTimeError(ErrorNumber::illegalFunctionCall, where);
  if (column < 1 || column > kWidth) raiseRunTimeError(ErrorNumber::illegalFunctionCall, where);
  cursor_ = CursorPosition{row, column};
  showCursorByFlag();
}

void TextScreen::moveCursor(int row, int column, int cursorVisible, std::source_location where) {
  Operation operation(*this);
  checkByte(row, where);
  checkByte(column, where);
  checkByte(cursorVisible, where);
  if (cursorVisible != 0 && cursorVisible != 1) {
    raiseRunTimeError(ErrorNumber::illegalFunctionCall, where);
  }
  // The flag changes before the position is fully checked: row 300 fails checkByte and changes
  // nothing, but row 30 passes it, so the visibility changes and then moveCursor raises the error.
  cursorVisible_ = cursorVisible == 1;
  showCursorByFlag();
  moveCursor(row, column, where);
}

void TextScreen::writeText(const Text& text) {
  Operation operation(*this);
  for (char character : text) putChar(static_cast<std::uint8_t>(character));
}

void TextScreen::printText(const Text& text) {
  Operation operation(*this);
  auto length = static_cast<int>(text.size());
  int column = outputColumn();
  // At column 75 six characters still fit and seven start a new line. From column 1 a text longer
  // than 80 is not moved but wraps as it is written.
  if (column > 1 && length > kWidth - column + 1) newLine();
  writeText(text);
}

void TextScreen::printLine(const Text& text) {
  Operation operation(*this);
  printText(text);
  newLine();
}

void TextScreen::newLine() {
  Operation operation(*this);
  lineEnd();
  showCursorByFlag();
}

void TextScreen::tabTo(int column) {
  Operation operation(*this);
  int target = std::max(column, 0);
  // 80 stays 80, 81 becomes 1, and 160 leaves 0, which the next line turns into 1.
  if (target > kWidth) target %= kWidth;
  if (target == 0) target = 1;
  if (outputColumn() > target) newLine();
  // The line end above keeps this count from going negative. From column 10, target 15 writes five
  // blanks; target 5 ends the line and writes four.
  writeText(Text(static_cast<std::size_t>(target - outputColumn()), ' '));
}

void TextScreen::placeCursor(int row, int column) {
  Operation operation(*this);
  cursor_ = CursorPosition{std::clamp(row, 1, kHeight), std::clamp(column, 1, kWidth + 1)};
  showCursorByFlag();
}

void TextScreen::setCursorShape(CursorShape shape) {
  Operation operation(*this);
  // Leaves cursorVisible_ alone, which is how restoreCursor can bring back the earlier state.
  shown_ = CursorView{shape, cursor_.row, std::min(cursor_.column, kWidth)};
}

void TextScreen::restoreCursor() {
  Operation operation(*this);
  showCursorByFlag();
}

void TextScreen::toggleKeyLabels() {
  Operation operation(*this);
  keyLabelsOn_ = !keyLabelsOn_;
  if (keyLabelsOn_) {
    drawKeyLabelRow();
  } else {
    // The cursor is not moved, even when it stands on row 25.
    blankRow(kHeight);
  }
  showCursorByFlag();
}

}  // namespace keldrane
