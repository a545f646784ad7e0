// The TextScreen operations in any order with any 16-bit arguments, with and
// without a stream for printed text: the only failure is "Illegal function
// call", and the cursor always stays on the screen (its column at most one past
// the right edge).

#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"
#include "runtime/run_time_error.h"
#include "runtime/text.h"
#include "screen/text_screen.h"

namespace keldrane::fuzz {
namespace {

// A stream that keeps only a count, so long runs stay cheap.
class CountingStream : public TextStream {
 public:
  void put(std::uint8_t) override { ++characters_; }
  void flush() override {}

 private:
  std::size_t characters_ = 0;
};

// The longest text one operation gets: longer than a screen, short enough that
// the run stays fast.
constexpr std::size_t kLongestText = 300;

void perform(TextScreen& screen, InputReader& input) {
  switch (input.byte() % 18) {
    case 0:
      screen.clearScreen();
      break;
    case 1:
      screen.setForeground(input.int16());
      break;
    case 2: {
      const int row = input.int16();
      screen.moveCursor(row, input.int16());
      break;
    }
    case 3: {
      const int row = input.int16();
      const int column = input.int16();
      screen.moveCursor(row, column, input.int16());
      break;
    }
    case 4:
      screen.printText(input.text(input.byte() % kLongestText));
      break;
    case 5:
      screen.writeText(input.text(input.byte() % kLongestText));
      break;
    case 6:
      screen.printLine(input.text(input.byte() % kLongestText));
      break;
    case 7:
      screen.newLine();
      break;
    case 8:
      screen.tabTo(input.int16());
      break;
    case 9: {
      const int count = input.int16();
      const Text repeated = repeatChar(count, input.text(input.byte() % 3));
      require(repeated.size() == static_cast<std::size_t>(count),
              "repeatChar gives count characters");
      screen.printText(repeated);
      break;
    }
    case 10:
      screen.putChar(input.byte());
      break;
    case 11: {
      const int row = input.int16();
      screen.placeCursor(row, input.int16());
      break;
    }
    case 12:
      screen.setCursorShape(static_cast<CursorShape>(input.byte() % 3));
      break;
    case 13:
      screen.restoreCursor();
      break;
    case 14:
      screen.toggleKeyLabels();
      break;
    case 15:
      screen.echoCharacter(input.byte());
      break;
    case 16:
      screen.copyText(input.text(input.byte() % kLongestText));
      break;
    default:
      screen.putChar(7);
      break;
  }
}

void checkCursor(const TextScreen& screen) {
  const CursorPosition cursor = screen.cursorPosition();
  require(cursor.row >= 1 && cursor.row <= TextScreen::kHeight, "the cursor row is on the screen");
  require(cursor.column >= 1 && cursor.column <= TextScreen::kWidth + 1,
          "the cursor column is at most one past the right edge");
  const CursorView view = screen.cursorView();
  require(view.row >= 1 && view.row <= TextScreen::kHeight && view.column >= 1 &&
              view.column <= TextScreen::kWidth,
          "the shown cursor stands on a cell");
}

}  // namespace
}  // namespace keldrane::fuzz

// The first byte chooses a stream for printed text and a starting cursor row;
// then each operation is a byte and its arguments.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace keldrane;
  fuzz::InputReader input(data, size);
  const std::uint8_t setup = input.byte();
  TextScreen screen(CursorPosition{(setup >> 1) % TextScreen::kHeight + 1, 1});
  fuzz::CountingStream stream;
  if ((setup & 1) != 0) screen.printTo(&stream);
  while (!input.atEnd()) {
    try {
      fuzz::perform(screen, input);
    } catch (const RunTimeError& error) {
      fuzz::require(error.number() == ErrorNumber::illegalFunctionCall,
                    "the only error is Illegal function call");
    }
    fuzz::checkCursor(screen);
  }
  for (int row = 1; row <= TextScreen::kHeight; ++row) {
    fuzz::require(screen.rowText(row).size() == TextScreen::kWidth, "every row has 80 cells");
  }
  return 0;
}
