#pragma once

#include "input/keyboard.h"
#include "input/printer_copy.h"
#include "screen/text_screen.h"

namespace keldrane {

// What reading a line needs of the console: the screen it echoes on, the
// keyboard and the printer copy a key switches. The console layer provides
// it; input only sees this much.
class InputConsole {
 public:
  virtual ~InputConsole() = default;
  // The screen the line is echoed on.
  virtual TextScreen& screen() = 0;
  // The keyboard the keys come from.
  virtual Keyboard& keyboard() = 0;
  // The printer copy that Ctrl+PrtSc switches while a line is edited.
  virtual PrinterCopy& printerCopy() = 0;
};

}  // namespace keldrane
