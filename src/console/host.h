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
// two as yielding calls. A run asks for the facts, writes the start-up text,
// takes the console over, shows its screen, and hands the console back once.
class Host {
 public:
  virtual ~Host() = default;

  // Whether standard input and standard output are the console, fixed before the run starts.
  virtual ConsoleFlags consoleFlags() const = 0;
  // The value of the NO87 environment variable as it stands; nothing when it is not set.
  virtual std::optional<Text> no87() const = 0;
  // Writes the text and a line end (CR LF) on standard output before the
  // console is taken over, each code of the text as the console shows it; a
  // failure of standard output escapes as the host's own exception.
  virtual void writeLineBeforeTakeOver(const Text& text) = 0;
  // Takes the console over without clearing or writing the screen and returns
  // where its cursor stood at start; keys typed meanwhile go to typed. The
  // cursor's shape at start stays with the host, which shows it again at the hand-back.
  virtual CursorPosition takeOver(KeyReceiver& typed) = 0;
  // Where keys come from, the same source for the whole run; its keys flow once the console is
  // taken over.
  virtual KeySource& keys() = 0;
  // Shows the screen from now on and returns the listener that it reports
  // every change and bell to; nullptr when nobody sees it.
  virtual ScreenListener* showScreen(const TextScreen& screen) = 0;
  // Where printed text goes when standard output is not the console; nullptr when it is.
  virtual TextStream* redirectedOutput() = 0;
  // Returns after the duration, with everything printed so far delivered first.
  virtual void sleepFor(std::chrono::milliseconds duration) = 0;
  // Opens the printer device for one printer copy; nullptr when there is none.
  virtual std::unique_ptr<PrinterDevice> openPrinter() = 0;
  // Hands the console back as it was taken over, the output delivered; a second
  // call does nothing. A failed output escapes after the console is handed back.
  virtual void handBack() = 0;
};

}  // namespace keldrane
