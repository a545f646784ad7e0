#pragma once

#include <optional>

#include "console/host.h"
#include "web/widget_bytes.h"
#include "web/widget_display.h"

namespace keldrane {

// The host of a run in a web page: keys from the page's terminal widget, the
// screen drawn in it, both streams the console, NO87 from the page's query
// string, the printer copy kept by the page. Its two waits suspend the
// program and let the browser run.
class WebHost final : public Host {
 public:
  WebHost();

  ConsoleFlags consoleFlags() const override { return ConsoleFlags{true, true}; }
  std::optional<Text> no87() const override { return no87_; }
  void writeLineBeforeTakeOver(const Text& text) override;
  StartedConsole startConsole(const TextScreen& screen) override;
  void sleepFor(std::chrono::milliseconds duration) override;
  std::unique_ptr<PrinterDevice> openPrinter() override;
  void handBack(const HandBack& shown) override;

 private:
  std::optional<Text> no87_;
  WidgetBytes typed_;
  DecodingKeySource keys_{typed_};
  std::optional<WidgetDisplay> display_;
  int linesWritten_ = 0;
};

}  // namespace keldrane
