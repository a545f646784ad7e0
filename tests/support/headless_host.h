#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/host.h"
#include "input/keyboard.h"
#include "support/script_key_source.h"

namespace keldrane {

// A host without a terminal: keys from a script (or any source a test hands
// it), the screen shown on the display a test sets (or on none), printed text
// on the stream a test sets, pauses that return at once, and the printer a
// test opens. It records what a run asked of it.
class HeadlessHost final : public Host {
 public:
  explicit HeadlessHost(ConsoleFlags flags = {}) : HeadlessHost(script, flags) {}
  explicit HeadlessHost(KeySource& keys, ConsoleFlags flags = {}, ScreenListener* shownOn = nullptr)
      : display(shownOn), flags_(flags), keys_(&keys) {}
  HeadlessHost(const HeadlessHost&) = delete;
  HeadlessHost& operator=(const HeadlessHost&) = delete;

  // What a test sets before the console is built.
  ScriptKeySource script;             // the keys, unless another source was given
  ScreenListener* display = nullptr;  // where the screen reports
  TextStream* stream = nullptr;       // redirected printed text
  CursorPosition startCursor{1, 1};
  std::optional<Text> no87Value;
  std::function<void(std::chrono::milliseconds)> onSleep;  // every pause, at once
  PrinterOpener printer;                                   // none when empty

  // What the run did.
  std::string writtenBeforeTakeOver;
  int takeOvers = 0;
  int handBacks = 0;
  std::vector<Text> rowsHandedBack;  // the screen's rows at the first hand-back
  CursorPosition cursorHandedBack{};

  ConsoleFlags consoleFlags() const override { return flags_; }
  std::optional<Text> no87() const override { return no87Value; }
  void writeLineBeforeTakeOver(const Text& text) override {
    writtenBeforeTakeOver += text + "\r\n";
  }
  StartedConsole startConsole(const TextScreen& screen) override {
    takeOvers += 1;
    shown_ = &screen;
    return StartedConsole{startCursor, keys_, display, stream};
  }
  void sleepFor(std::chrono::milliseconds duration) override {
    if (onSleep) onSleep(duration);
  }
  std::unique_ptr<PrinterDevice> openPrinter() override { return printer ? printer() : nullptr; }
  void handBack(const HandBack& shown) override {
    if (handBacks++ > 0) return;
    for (int row = 1; row <= TextScreen::kHeight; ++row)
      rowsHandedBack.push_back(shown_->rowText(row));
    cursorHandedBack = shown.cursor;
  }

 private:
  ConsoleFlags flags_;
  KeySource* keys_;
  const TextScreen* shown_ = nullptr;
};

// A console on a headless host, with its parts by name. When the keys run
// out, the next poll ends the program where it stands.
struct HeadlessConsole {
  explicit HeadlessConsole(ConsoleFlags flags = {}) : host(flags) {}

  HeadlessHost host;
  ScriptKeySource& keys = host.script;
  Console console{host};
  TextScreen& screen = console.screen();
  Keyboard& keyboard = console.keyboard();
};

}  // namespace keldrane
