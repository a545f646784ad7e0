// The ends of the program as they appear on a headless console: the report,
// the closing wait and the break, cell by cell and as a redirected stream.
#include <gtest/gtest.h>

#include <string>

#include "console/console.h"
#include "headless_host.h"
#include "runtime/program_end.h"

namespace keldrane {
namespace {

using Headless = HeadlessConsole;

class CapturedStream : public TextStream {
 public:
  void put(std::uint8_t code) override { bytes.push_back(static_cast<char>(code)); }
  void flush() override {}
  std::string bytes;
};

std::string padded(const std::string& text) {
  return text + std::string(80 - text.size(), ' ');
}

const RunTimeError kOverflow(ErrorNumber::overflow, ErrorPlace{0x1C2A, 0x03F0});
const std::string kReportLine = "Overflow in module MORVIDAN at address 1C2A:03F0";

TEST(ConsoleEnds, TheReportAndTheClosingWaitOnTheConsole) {
  Headless headless;
  // As after the Enter of an entry on row 12: the cursor at the start of row 13.
  headless.screen.moveCursor(13, 1);
  headless.keys.add(KeyPress{0, 59});  // F1: a two-code key ends the wait
  EXPECT_EQ(reportRunTimeError(headless.console, kOverflow), 255);
  EXPECT_EQ(headless.screen.rowText(13), padded(""));
  EXPECT_EQ(headless.screen.rowText(14), padded(kReportLine));
  EXPECT_EQ(headless.screen.rowText(15), padded(""));
  EXPECT_EQ(headless.screen.rowText(16), padded("Hit any key to return to system"));
  EXPECT_EQ(headless.screen.cursorPosition(), (CursorPosition{17, 1}));
  EXPECT_FALSE(headless.keyboard.keyWaiting()) << "the key's second code is left behind";
}

TEST(ConsoleEnds, KeysTypedBeforeTheReportDoNotEndTheClosingWait) {
  Headless headless;
  headless.screen.moveCursor(5, 1);
  headless.keys.addText("xyz");  // typed ahead: discarded after the pause
  // With no key after the pause the wait finds the end of the keys and returns.
  reportRunTimeError(headless.console, kOverflow);
  EXPECT_FALSE(headless.keyboard.keyWaiting());
  EXPECT_EQ(headless.screen.rowText(8), padded("Hit any key to return to system"));
}

TEST(ConsoleEnds, ARedirectedStreamGetsTheReportLinesAndNoClosingWait) {
  Headless headless(ConsoleFlags{true, false});
  CapturedStream stream;
  headless.screen.setStream(&stream);
  headless.screen.printLine("ENTER CAPACITANCE IN uF      :? 1");
  stream.bytes.clear();
  headless.keys.addText("k");
  EXPECT_EQ(reportRunTimeError(headless.console, kOverflow), 255);
  EXPECT_EQ(stream.bytes, "\r\n" + kReportLine + "\r\n");
  EXPECT_TRUE(headless.keyboard.keyWaiting()) << "no key was read: there is no closing wait";
}

TEST(ConsoleEnds, TheBreakWritesBreakAfterTheTextThenWaits) {
  Headless headless;
  headless.screen.moveCursor(10, 10);
  headless.screen.writeText("ENTER PEAK CAPACITOR VOLTAGE :? 12");
  headless.keys.addText("q");
  try {
    stopOnBreak(headless.console);
    FAIL() << "stopOnBreak returned";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.status(), 0);
  }
  EXPECT_EQ(headless.screen.rowText(10),
            padded("         ENTER PEAK CAPACITOR VOLTAGE :? 12*Break*"));
  EXPECT_EQ(headless.screen.rowText(11), padded("Hit any key to return to system"));
  EXPECT_EQ(headless.screen.cursorPosition(), (CursorPosition{12, 1}));
}

}  // namespace
}  // namespace keldrane
