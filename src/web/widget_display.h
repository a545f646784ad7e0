#pragma once

#include <string>

#include "screen/terminal_painter.h"
#include "screen/text_screen.h"

namespace keldrane {

// Shows the screen in the page's terminal widget: the painter's bytes, which
// the widget reads as an xterm does, after every operation. The widget is
// always 80 x 25: the page scales its font, never its cells.
class WidgetDisplay final : public ScreenListener, private ByteSink {
 public:
  explicit WidgetDisplay(const TextScreen& screen) : screen_(&screen), painter_(*this) {}

  void screenChanged() override { painter_.paint(*screen_); }
  void bell() override { painter_.ringBell(); }

 private:
  void write(const std::string& bytes) override;

  const TextScreen* screen_;
  TerminalPainter painter_;
};

}  // namespace keldrane
