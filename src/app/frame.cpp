#include "app/frame.h"

#include <chrono>

#include "runtime/arithmetic.h"
#include "runtime/text.h"

namespace keldrane {
namespace {

constexpr int kFrameBottomRow = 23;
constexpr int kWipeRowPairs = 12;
// Row i of the wipe is paired with row kWipeMirror - i: 1 with 23, 12 with 12.
constexpr Single kWipeMirror = 24.0f;
// The wipe's two passes: the first fills with "*", the last empties with blanks.
constexpr Single kFillingPass = 0.0f;
constexpr Single kLastPass = 1.0f;
// The pause after each row pair of the wipe, so the transition stays visible.
constexpr std::chrono::milliseconds kWipePause{4};

// Steps a Single loop counter by one, in Extended as every assignment is. In
// place, so that no float passes a call that may throw (which, in the browser
// build, would go through JavaScript).
void stepUp(Single& counter) {
  counter = storeSingle(ext(counter) + ext(1.0f));
}
bool withinLimit(Single counter, Single limit) {
  return compareValues(ext(counter), ext(limit)) <= 0;
}
int position(Single counter) {
  return toInteger16(ext(counter));
}

}  // namespace

void drawFrame(Console& console) {
  TextScreen& screen = console.screen();
  Text line = repeatChar(TextScreen::kWidth, "#");
  screen.moveCursor(1, 1);
  screen.printLine(line);
  screen.moveCursor(kFrameBottomRow, 1, 0);
  screen.printLine(line);
  for (Single i = 1.0f; withinLimit(i, static_cast<Single>(kFrameBottomRow)); stepUp(i)) {
    screen.moveCursor(position(i), 1);
    screen.printText("#");
    screen.moveCursor(position(i), TextScreen::kWidth);
    screen.printLine("#");
  }
}

void wipeScreen(Console& console) {
  TextScreen& screen = console.screen();
  for (Single pass = kFillingPass; withinLimit(pass, kLastPass); stepUp(pass)) {
    bool filling = compareValues(ext(pass), ext(kFillingPass)) == 0;
    Text line = repeatChar(TextScreen::kWidth, filling ? "*" : " ");
    for (Single i = 1.0f; withinLimit(i, static_cast<Single>(kWipeRowPairs)); stepUp(i)) {
      screen.moveCursor(position(i), 1);
      screen.printText(line);
      screen.moveCursor(position(storeSingle(ext(kWipeMirror) - ext(i))), 1);
      screen.printText(line);
      console.pauseToShow(kWipePause);
    }
  }
  screen.clearScreen();
}

}  // namespace keldrane
