#pragma once

#include <chrono>

#include "console/console.h"
#include "support/script_key_source.h"

namespace keldrane {

// A console without a terminal: the model screen, scripted keys, no pauses.
// When the keys run out, the next poll ends the program where it stands.
struct HeadlessConsole {
  TextScreen screen;
  ScriptKeySource keys;
  Keyboard keyboard{keys};
  Console console;

  explicit HeadlessConsole(ConsoleFlags flags = {}) : console(screen, keyboard, flags) {
    console.setSleeper([](std::chrono::milliseconds) {});
  }
};

}  // namespace keldrane
