#pragma once

#include <chrono>
#include <memory>
#include <optional>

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

// Everything a run needs of the platform it runs on, and nothing more. The
// program blocks in two places only, the key source's waitForInput and
// sleepFor: a host whose waits must yield to an event loop implements those
// two as yielding calls. A run (runProgram) asks for the facts, writes the
// start-up line, takes the console over, shows its screen, and hands the
// console back once; the failures of a host's output are its own exceptions,
// which reach its start-up after the hand-back.
class Host {
 public:
  virtual ~Host() = default;

  // Whether standard input and standard output are the console, fixed before the run starts.
  virtual ConsoleFlags consoleFlags() const = 0;
  // The value of the NO87 environment variable as it stands, nothing when it is not set.
  virtual std::optional<Text> no87() const = 0;
  // Writes the text, each code as the console shows it, and CR LF on standard
  // output before the console is taken over.
  virtual void writeLineBeforeTakeOver(const Text& text) = 0;
  // Takes the console over without clearing it, keeping the cursor's shape to
  // show again at the hand-back, and returns where the cursor stood, giving
  // the keys typed meanwhile to typed.
  virtual CursorPosition takeOver(KeyReceiver& typed) = 0;
  // Where keys come from, one source for the whole run, whose keys flow once the console is taken
  // over.
  virtual KeySource& keys() = 0;
  // Shows the screen from now on and returns the listener it reports every
  // change and bell to, nullptr when nobody sees it.
  virtual ScreenListener* showScreen(const TextScreen& screen) = 0;
  // Where printed text goes when standard output is not the console, nullptr when it is.
  virtual TextStream* redirectedOutput() = 0;
  // Returns after the duration, with everything printed so far delivered first.
  virtual void sleepFor(std::chrono::milliseconds duration) = 0;
  // Opens the printer device for one printer copy, nullptr when there is none.
  virtual std::unique_ptr<PrinterDevice> openPrinter() = 0;
  // Hands the console back as it was taken over with the output delivered,
  // even when that output fails, and does nothing when called again.
  virtual void handBack() = 0;
};

}  // namespace keldrane
