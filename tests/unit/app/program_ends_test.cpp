// The ends that write before the run ends, on a headless console: the report,
// the closing wait and the break, cell by cell and as a redirected stream.
#include "app/program_ends.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <variant>
#include <vector>

#include "console/console.h"
#include "headless_host.h"
#include "runtime/arithmetic.h"
#include "support/staging_key_source.h"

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

bool aKeyWaits(Keyboard& keyboard) {
  return std::holds_alternative<KeyPress>(keyboard.take());
}

const RunTimeError kOverflow(ErrorNumber::overflow, ErrorPlace{0x1C2A, 0x03F0});
const std::string kReportLine = "Overflow in module MORVIDAN at address 1C2A:03F0";

TEST(ProgramEnds, TheReportAndTheClosingWaitOnTheConsole) {
  Headless headless;
  int pauses = 0;
  headless.host.onSleep = [&pauses](std::chrono::milliseconds) { pauses += 1; };
  // As after the Enter of an entry on row 12: the cursor at the start of row 13.
  headless.screen.moveCursor(13, 1);
  headless.keys.add(KeyPress{0, 59});  // F1: a two-code key ends the wait
  EXPECT_EQ(reportRunTimeError(headless.console, kOverflow), 255);
  EXPECT_EQ(headless.screen.rowText(13), padded(""));
  EXPECT_EQ(headless.screen.rowText(14), padded(kReportLine));
  EXPECT_EQ(headless.screen.rowText(15), padded(""));
  EXPECT_EQ(headless.screen.rowText(16), padded("Hit any key to return to system"));
  EXPECT_EQ(headless.screen.cursorPosition(), (CursorPosition{17, 1}));
  EXPECT_EQ(pauses, 1);
  EXPECT_FALSE(aKeyWaits(headless.keyboard)) << "the key's second code is left behind";
}

TEST(ProgramEnds, KeysTypedBeforeTheReportDoNotEndTheClosingWait) {
  Headless headless;
  headless.screen.moveCursor(5, 1);
  headless.keys.addText("xyz");  // typed ahead: discarded after the pause
  // With no key after the pause the wait finds the end of the keys and returns.
  reportRunTimeError(headless.console, kOverflow);
  EXPECT_FALSE(aKeyWaits(headless.keyboard));
  EXPECT_EQ(headless.screen.rowText(8), padded("Hit any key to return to system"));
}

// Keys typed when the test says: before the end, during its pause, and one
// more at the first wait on the keyboard.
class TypedLater : public StagingKeySource {
 public:
  Arrivals staged() override {
    Arrivals arrivals;
    arrivals.keys.swap(typed);
    return arrivals;
  }
  void waitForInput(std::chrono::milliseconds) override {
    if (waits++ == 0) typed.push_back(KeyPress{'c', 46});
  }
  bool atEnd() const override { return false; }

  std::vector<KeyPress> typed;
  int waits = 0;
};

TEST(ProgramEnds, OnlyAKeyPressedAfterThePauseEndsTheClosingWait) {
  TypedLater keys;
  HeadlessHost host(keys);
  Console console(host);
  host.onSleep = [&keys](std::chrono::milliseconds) { keys.typed.push_back(KeyPress{'b', 48}); };
  keys.typed.push_back(KeyPress{'a', 30});
  EXPECT_EQ(reportRunTimeError(console, kOverflow), 255);
  // Had "a" or "b" ended the wait, it would not have waited, and "c" would be left.
  EXPECT_EQ(keys.waits, 1);
  EXPECT_FALSE(aKeyWaits(console.keyboard()));
}

// A console whose standard output is redirected to a stream, counting its pauses.
struct Redirected {
  Redirected() {
    headless.host.onSleep = [this](std::chrono::milliseconds) { pauses += 1; };
    headless.screen.printTo(&stream);
  }
  Headless headless{ConsoleFlags{true, false}};
  CapturedStream stream;
  int pauses = 0;
};

TEST(ProgramEnds, ARedirectedStreamGetsTheReportLinesAndNoClosingWait) {
  Redirected redirected;
  Headless& headless = redirected.headless;
  CapturedStream& stream = redirected.stream;
  headless.screen.printLine("ENTER CAPACITANCE IN uF      :? 1");
  stream.bytes.clear();
  headless.keys.addText("k");
  EXPECT_EQ(reportRunTimeError(headless.console, kOverflow), 255);
  EXPECT_EQ(stream.bytes, "\r\n" + kReportLine + "\r\n");
  EXPECT_EQ(redirected.pauses, 0);
  EXPECT_TRUE(aKeyWaits(headless.keyboard)) << "no key was read: there is no closing wait";
}

TEST(ProgramEnds, TheReportPutsTheArithmeticSettingsBack) {
#if KELDRANE_HAS_HARDWARE_EXTENDED
  Headless headless(ConsoleFlags{true, false});
  const std::uint16_t singlePrecisionControlWord = 0x007F;
  __asm__ volatile("fldcw %0" : : "m"(singlePrecisionControlWord) : "memory");
  ASSERT_FALSE(arithmeticSettingsInPlace());
  reportRunTimeError(headless.console, kOverflow);
  EXPECT_TRUE(arithmeticSettingsInPlace());
  applyArithmeticSettings();
#else
  GTEST_SKIP() << "no x87 on this CPU: the arithmetic keeps no settings that could be disturbed";
#endif
}

TEST(ProgramEnds, TheBreakWritesBreakAfterTheTextThenWaits) {
  Headless headless;
  headless.screen.moveCursor(10, 10);
  headless.screen.writeText("ENTER PEAK CAPACITOR VOLTAGE :? 12");
  headless.keys.addText("q");
  EXPECT_EQ(reportBreak(headless.console), 0);
  EXPECT_EQ(headless.screen.rowText(10),
            padded("         ENTER PEAK CAPACITOR VOLTAGE :? 12*Break*"));
  EXPECT_EQ(headless.screen.rowText(11), padded("Hit any key to return to system"));
  EXPECT_EQ(headless.screen.cursorPosition(), (CursorPosition{12, 1}));
}

TEST(ProgramEnds, ABreakWithARedirectedStreamDropsTheTypeAheadAndEndsAtOnce) {
  Redirected redirected;
  redirected.headless.keys.addText("xyz");
  EXPECT_EQ(reportBreak(redirected.headless.console), 0);
  EXPECT_EQ(redirected.stream.bytes, "*Break*");
  EXPECT_EQ(redirected.pauses, 0);
  EXPECT_FALSE(aKeyWaits(redirected.headless.keyboard)) << "the keys typed ahead are dropped";
}

}  // namespace
}  // namespace keldrane
