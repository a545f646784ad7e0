/*
 * Runs the main menu: it prints the choices, polls for a key and calls the matching screen
 * function, then redraws everything once that function returns. One table supplies both the
 * printed lines and the key lookup, so the two can't drift apart. The list flows down from the
 * quit line while the select prompt has a fixed row, so a much longer table would run into it.
 */
#include "app/menu.h"

#include <array>

#include "app/frame.h"
#include "app/screens.h"
#include "runtime/program_end.h"
#include "runtime/text.h"

namespace keldrane {
namespace {

constexpr int kMenuColumn = 10;
constexpr int kTitleRow = 3;
constexpr int kNoticeRow = 5;
constexpr int kQuitRow = 7;
constexpr int kSelectRow = 20;
constexpr int kBrightWhite = 15;

// The calculations on offer: the key that runs each, its menu line and its screen.
struct Choice {
  const char* key;
  const char* label;
  void (*screen)(Console&);
};

constexpr std::array<Choice, 5> kChoices{{
    {.key = "4", .label = "(4) ENERGY STORED IN CAPACITOR", .screen = EnergyScreen},
    {.key = "5", .label = "(5) AREA OF CAPACITOR PLATES", .screen = PlateAreaScreen},
    {.key = "7", .label = "(7) TEMPERATURE CONVERSION", .screen = TemperatureScreen},
    {.key = "8", .label = "(8) CAPACITIVE REACTANCE", .screen = ReactanceScreen},
    {.key = "9", .label = "(9) CAPACITANCE OF CAPACITOR", .screen = CapacitanceScreen},
}};

void showMenuText(TextScreen& screen) {
  screen.moveCursor(kTitleRow, kMenuColumn);
  screen.printLine("KELDRANE");
  screen.moveCursor(kNoticeRow, kMenuColumn);
  screen.printLine("CALCULATIONS FOR HIGH-VOLTAGE WORK");
  screen.moveCursor(kQuitRow, kMenuColumn);
  screen.printLine("(0) QUIT");
  screen.newLine();
  screen.tabTo(kMenuColumn);
  screen.printText("");
  screen.printLine("TO FIND...");
  screen.newLine();
  for (const Choice& choice : kChoices) {
    screen.tabTo(kMenuColumn);
    screen.printText("");
    screen.printLine(choice.label);
  }
  screen.moveCursor(kSelectRow, kMenuColumn);
  screen.printText("SELECT ONE OF THE ABOVE :");
}

// The screen of the choice the key names, or none.
const Choice* choiceOf(const KeyText& key) {
  for (const Choice& choice : kChoices) {
    if (compareText(key, choice.key) == 0) return &choice;
  }
  return nullptr;
}

}  // namespace

void MainMenu(Console& console) {
  TextScreen& screen = console.screen();
  Keyboard& keyboard = console.keyboard();
  screen.clearScreen();
  screen.setForeground(kBrightWhite);
  for (;;) {
    wipeScreen(console);
    showMenuText(screen);
    // Drawn after the text because it leaves the cursor hidden at row 24; printing the menu later
    // would move it again.
    drawFrame(console);
    bool done = false;
    while (!done) {
      KeyText key = keyboard.pollKey();
      if (compareText(key, "0") == 0) {
        // An empty screen at the end makes the hand-back clear the terminal in its own colours.
        screen.clearScreen();
        endProgram();
      }
      if (const Choice* choice = choiceOf(key)) {
        choice->screen(console);
        done = true;
      }
      // Waits just when the poll brought nothing, so keys already queued are handled without a
      // pause. After a choice the menu has to be redrawn first.
      if (!done && key.empty()) keyboard.waitForInput();
    }
  }
}

}  // namespace keldrane
