#pragma once

#include <chrono>
#include <memory>
#include <optional>

#include "console/hand_back.h"
#include "input/printer_device.h"
#include "keys/key_source.h"
#include "runtime/text.h"
#include "screen/text_screen.h"

namespace keldrane {

// Whether standard input and standard output are the console; decided once at start.
struct ConsoleFlags {
  bool inputIsConsole = true;
  bool outputIsConsole = true;
  // A terminal shows the screen while either stream is one; with both
  // redirected, or no terminal at all, nobody sees it.
  bool screenShown() const { return inputIsConsole || outputIsConsole; }
};

// What a run uses of the console a host started for it. The host owns all of
// it; it lives until the host is destroyed.
struct StartedConsole {
  CursorPosition cursor{1, 1};        // where the console's cursor stood at start
  KeySource* keys = nullptr;          // where keys come from, never null
  ScreenListener* display = nullptr;  // shows the screen; nullptr when nobody sees it
  TextStream* redirected = nullptr;   // printed text, when standard output is not the console
};

// Everything a run needs of the platform it runs on, and nothing more; the
// rest is the console's, the same on every host. The rules of the contract:
// - The console (Console) calls startConsole once, before anything else but
//   the facts (consoleFlags, no87) and the start-up line, and handBack once,
//   at its end, whichever way the run ends. No other call depends on order.
// - The program blocks in two places only, the key source's waitForInput and
//   sleepFor: a host whose waits must yield to an event loop implements those
//   two as yielding calls.
// - The failures of a host's output are its own exceptions; the console
//   hands back before they reach the host's start-up.
class Host {
 public:
  virtual ~Host() = default;

  // Whether standard input and standard output are the console, fixed before the run starts.
  virtual ConsoleFlags consoleFlags() const = 0;
  // The value of the NO87 environment variable as it stands, nothing when it is not set.
  virtual std::optional<Text> no87() const = 0;
  // Writes the text, each code as the console shows it, and CR LF on standard
  // output before the console is started.
  virtual void writeLineBeforeTakeOver(const Text& text) = 0;
  // Takes the console over without clearing it, keeping the cursor's shape
  // to show again at the hand-back, and returns what the run uses. The
  // display shows this screen; it reads it only when the screen reports a
  // change, and never before the console has placed it at the returned
  // cursor. Keys typed meanwhile come first from the key source.
  virtual StartedConsole startConsole(const TextScreen& screen) = 0;
  // Returns after the duration, with everything printed so far delivered first.
  virtual void sleepFor(std::chrono::milliseconds duration) = 0;
  // Opens the printer device for one printer copy, nullptr when there is none.
  virtual std::unique_ptr<PrinterDevice> openPrinter() = 0;
  // Hands the console back as it was taken over, showing what the hand-back
  // describes, with the output delivered even when that output fails.
  virtual void handBack(const HandBack& shown) = 0;
};

}  // namespace keldrane
