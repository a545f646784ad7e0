/*
 * Runs the program in terminal sessions and checks how it starts, how it ends, and how it copes
 * with being stopped, resized or cut off from its terminal. Each test starts a session of its own,
 * so no state passes between them. Apart from the one whose output has no reader, the tests wait
 * for the menu before they act or look at the output. Where a signal or a resize follows, they
 * also let the screen settle first.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include <cstring>
#include <string>

#include "screen_checks.h"
#include "terminal_session.h"

namespace keldrane::e2e {
namespace {

TEST(StartUp, No87WithAWordIsWrittenBeforeTheFirstClear) {
  TerminalSession session({.environment = {{"NO87", "  COPROCESSOR ABSENT"}}});
  ASSERT_TRUE(session.waitUntil([&] { return menuShown(session); }));
  const std::string& raw = session.rawOutput();
  // The terminal adds its own carriage return before the line feed.
  EXPECT_EQ(raw.rfind("COPROCESSOR ABSENT\r", 0), 0u) << raw.substr(0, 40);
  // The menu's first clear erased it from the screen.
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(session.rowText(row).find("COPROCESSOR"), std::string::npos);
  }
}

TEST(StartUp, No87BlankWritesNothing) {
  TerminalSession session({.environment = {{"NO87", "   "}}});
  ASSERT_TRUE(session.waitUntil([&] { return menuShown(session); }));
  // The first byte written has to be ESC, the start of a control sequence, so even the blanks of
  // the value would fail here.
  EXPECT_EQ(session.rawOutput().rfind("\x1b", 0), 0u) << "output starts with text";
}

class EndingSignal : public ::testing::TestWithParam<int> {};

TEST_P(EndingSignal, HandsTheTerminalBackAndExitsWith128PlusTheSignal) {
  // With the kitty query answered, the program has a keyboard protocol to switch off as well as
  // the terminal modes to restore.
  TerminalSession session({.answerKittyQuery = true});
  ASSERT_TRUE(session.waitUntil([&] { return menuShown(session); }));
  session.settle();
  session.signal(GetParam());
  std::optional<int> status = session.waitForExit();
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(*status, 128 + GetParam());
  EXPECT_TRUE(session.cursor().visible);
  expectModesRestored(session);
  expectTerminalHandedBack(session);
}

INSTANTIATE_TEST_SUITE_P(AtTheMenu, EndingSignal,
                         ::testing::Values(SIGTERM, SIGHUP, SIGINT, SIGQUIT), [](const auto& info) {
                           // sigabbrev_np gives the name without its prefix, so SIGTERM comes as
                           // "TERM". It returns null for a number that is no signal, so the list
                           // above may hold valid signals only.
                           return "SIG" + std::string(sigabbrev_np(info.param));
                         });

TEST(Signals, AGoneReaderOfStandardOutputEndsTheProgramWithTheTerminalHandedBack) {
  SessionOptions options;
  options.output = SessionOutput::goneReader;
  TerminalSession session(options);
  // The first printed text meets the closed pipe: SIGPIPE.
  std::optional<int> status = session.waitForExit();
  ASSERT_TRUE(status.has_value());
  // SIGPIPE is 13 on Linux, so the status expected is 141.
  EXPECT_EQ(*status, 128 + SIGPIPE);
  EXPECT_TRUE(session.cursor().visible);
  expectModesRestored(session);
}

TEST(Signals, StopAndContinueRedrawsAndTheProgramGoesOn) {
  TerminalSession session;
  ASSERT_TRUE(session.waitUntil([&] { return menuShown(session); }));
  session.settle();
  session.signal(SIGTSTP);
  session.settle();
  session.signal(SIGCONT);
  ASSERT_TRUE(session.waitUntil([&] { return menuShown(session); }));
  session.settle();
  // With ICANON clear, input is not held back until a line end, so the lone "0" sent below reaches
  // the program without Enter.
  EXPECT_EQ(session.modes().c_lflag & ICANON, 0u) << "raw mode again";
  EXPECT_FALSE(session.cursor().visible);
  session.send("0");
  EXPECT_EQ(session.waitForExit(), 0);
}

TEST(Terminal, ASmallWindowShowsANoticeAndGrowingBackRedrawsTheMenu) {
  TerminalSession session;
  ASSERT_TRUE(session.waitUntil([&] { return menuShown(session); }));
  session.settle();
  // Rows come first here, columns first in the notice: 20 rows by 60 columns is too small both
  // ways. The size changes before the signal, so a program that asks for it on SIGWINCH finds the
  // new one.
  session.resize(20, 60);
  session.signal(SIGWINCH);
  ASSERT_TRUE(session.waitUntil([&] {
    return session.rowText(1).find("80 x 24") != std::string::npos;
  })) << session.rowText(1);
  session.resize(25, 80);
  session.signal(SIGWINCH);
  ASSERT_TRUE(session.waitUntil([&] { return menuShown(session); }));
  EXPECT_EQ(session.textAt(3, 10, 8), "KELDRANE");
  EXPECT_EQ(session.textAt(11, 10, 30), "(4) ENERGY STORED IN CAPACITOR");
}

TEST(Terminal, On80x24TheScreenIsShownWithoutRow25) {
  TerminalSession session({.rows = 24});
  ASSERT_TRUE(session.waitUntil([&] { return menuShown(session); }));
  EXPECT_EQ(session.textAt(3, 10, 8), "KELDRANE");
  session.send("0");
  EXPECT_EQ(session.waitForExit(), 0);
}

TEST(Terminal, OnALargerTerminalTheScreenIsAtTheTopLeftAndNothingElseShows) {
  // A shell's screenful of text, wider and longer than the program's screen.
  std::string shell;
  // 119 characters stay one short of the 120 columns, so no line wraps before its own line end.
  for (int row = 1; row <= 40; ++row) shell += std::string(119, 'x') + "\r\n";
  SessionOptions options{.rows = 40, .columns = 120};
  options.shownBefore = shell;
  TerminalSession session(options);
  ASSERT_TRUE(session.waitUntil([&] { return menuShown(session); }));
  session.settle();
  EXPECT_EQ(session.textAt(3, 10, 8), "KELDRANE");
  // The 81st column is read too, to show that the border stops at column 80.
  EXPECT_EQ(session.textAt(23, 1, 81), std::string(80, '#') + " ");
  for (int row = 1; row <= 40; ++row) {
    // This relies on the menu having no small x of its own: one found anywhere is left over from
    // the shell's text.
    EXPECT_EQ(session.rowText(row).find('x'), std::string::npos) << "row " << row;
  }
  for (int row = 26; row <= 40; ++row) {
    EXPECT_EQ(session.textAt(row, 1, 120), std::string(120, ' ')) << "row " << row;
  }
  session.send("0");
  EXPECT_EQ(session.waitForExit(), 0);
}

TEST(Terminal, ClosingTheTerminalEndsTheProgram) {
  TerminalSession session;
  ASSERT_TRUE(session.waitUntil([&] { return menuShown(session); }));
  session.closeMaster();
  // Only the ending counts here; the exit status is left open.
  EXPECT_TRUE(session.waitForExit().has_value());
}

}  // namespace
}  // namespace keldrane::e2e
