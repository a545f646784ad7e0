#include "app/menu.h"

#include <array>

#include "app/screens.h"
#include "runtime/arithmetic.h"
#include "runtime/program_end.h"

namespace keldrane {
namespace {

constexpr int kMenuColumn = 10;
constexpr int kFrameBottomRow = 23;
constexpr int kWipeRowPairs = 12;
// The pause after each row pair of the wipe, so the transition stays visible.
constexpr std::chrono::milliseconds kWipePause{4};

constexpr std::array<const char*, 5> kChoiceLines = {
    "(4) ENERGY STORED IN CAPACITOR", "(5) AREA OF CAPACITOR PLATES", "(7) TEMPERATURE CONVERSION",
    "(8) CAPACITIVE REACTANCE", "(9) CAPACITANCE OF CAPACITOR"};

struct Choice {
  const char* key;
  void (*screen)(Console&);
};

constexpr std::array<Choice, 5> kChoices = {{{"4", EnergyScreen},
                                             {"5", PlateAreaScreen},
                                             {"7", TemperatureScreen},
                                             {"8", ReactanceScreen},
                                             {"9", CapacitanceScreen}}};

// The next value of a Single loop counter, stepped in Extended as every
// assignment is.
Single stepUp(Single counter) {
  return storeSingle(ext(counter) + ext(1.0f));
}
bool withinLimit(Single counter, Single limit) {
  return compareValues(ext(counter), ext(limit)) <= 0;
}
int position(Single counter) {
  return toInteger16(ext(counter));
}

void showMenuText(TextScreen& screen) {
  screen.moveCursor(3, kMenuColumn);
  screen.printLine("KELDRANE");
  screen.moveCursor(5, kMenuColumn);
  screen.printLine("CALCULATIONS FOR HIGH-VOLTAGE WORK");
  screen.moveCursor(7, kMenuColumn);
  screen.printLine("(0) QUIT");
  screen.newLine();
  screen.tabTo(kMenuColumn);
  screen.printText("");
  screen.printLine("TO FIND...");
  screen.newLine();
  for (const char* line : kChoiceLines) {
    screen.tabTo(kMenuColumn);
    screen.printText("");
    screen.printLine(line);
  }
  screen.moveCursor(20, kMenuColumn);
  screen.printText("SELECT ONE OF THE ABOVE :");
}

}  // namespace

void drawFrame(Console& console) {
  TextScreen& screen = console.screen();
  Text line = TextScreen::repeatChar(TextScreen::kWidth, "#");
  screen.moveCursor(1, 1);
  screen.printLine(line);
  screen.moveCursor(kFrameBottomRow, 1, 0);
  screen.printLine(line);
  for (Single i = 1.0f; withinLimit(i, 23.0f); i = stepUp(i)) {
    screen.moveCursor(position(i), 1);
    screen.printText("#");
    screen.moveCursor(position(i), TextScreen::kWidth);
    screen.printLine("#");
  }
}

void wipeScreen(Console& console) {
  TextScreen& screen = console.screen();
  for (Single pass = 0.0f; withinLimit(pass, 1.0f); pass = stepUp(pass)) {
    bool filling = compareValues(ext(pass), ext(0.0f)) == 0;
    Text line = TextScreen::repeatChar(TextScreen::kWidth, filling ? "*" : " ");
    for (Single i = 1.0f; withinLimit(i, static_cast<Single>(kWipeRowPairs)); i = stepUp(i)) {
      screen.moveCursor(position(i), 1);
      screen.printText(line);
      screen.moveCursor(position(storeSingle(ext(24.0f) - ext(i))), 1);
      screen.printText(line);
      console.sleepFor(kWipePause);
    }
  }
  screen.clearScreen();
}

void MainMenu(Console& console) {
  TextScreen& screen = console.screen();
  Keyboard& keyboard = console.keyboard();
  screen.clearScreen();
  screen.setForeground(15);
  for (;;) {
    wipeScreen(console);
    showMenuText(screen);
    drawFrame(console);
    bool done = false;
    while (!done) {
      KeyText key = keyboard.pollKey();
      if (compareText(key, "0") == 0) {
        screen.clearScreen();
        endProgram();
      }
      for (const Choice& choice : kChoices) {
        if (compareText(key, choice.key) == 0) {
          choice.screen(console);
          done = true;
          break;
        }
      }
      if (!done && key.empty()) keyboard.waitForInput();
    }
  }
}

}  // namespace keldrane
