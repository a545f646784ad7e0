#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "terminal_session.h"

namespace keldrane::e2e {
namespace {

const std::string kVoltagePrompt = "ENTER PEAK CAPACITOR VOLTAGE :? ";
constexpr int kTypingColumn = 10 + 32;  // after the prompt, "?" and a blank

// The energy screen's first prompt, waiting for a key.
class PromptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(session.waitForText(20, 10, "SELECT ONE OF THE ABOVE :")) << session.rawOutput();
    session.settle();
    session.send("4");
    ASSERT_TRUE(session.waitForText(10, 10, kVoltagePrompt)) << session.rawOutput();
    session.settle();
  }

  // Sends keys and waits until the screen is still again.
  void type(std::string_view keys) {
    session.send(keys);
    session.settle();
  }

  TerminalSession session;
};

TEST_F(PromptTest, TheCursorWaitsAfterThePromptAndShowsInsertMode) {
  CursorState waiting = session.cursor();
  EXPECT_TRUE(waiting.visible);
  EXPECT_EQ(waiting.row, 10);
  EXPECT_EQ(waiting.column, kTypingColumn);
  type("12");
  EXPECT_EQ(session.textAt(10, kTypingColumn, 3), "12 ");
  EXPECT_EQ(session.cursor().column, kTypingColumn + 2);
  type("\x1b[2~");  // Insert
  EXPECT_TRUE(session.cursor().visible);
  EXPECT_NE(session.cursor().shape, waiting.shape);
  type(
      "\x1b[D\x1b[D"
      "9");  // Left twice switches insert mode off; 9 overwrites the 1
  EXPECT_EQ(session.textAt(10, kTypingColumn, 3), "92 ");
  EXPECT_EQ(session.cursor().shape, waiting.shape);
}

TEST_F(PromptTest, ARefusedEntryIsAskedForAgainBelowRedoFromStart) {
  type("12abc\r");
  EXPECT_EQ(session.textAt(11, 2, 78), std::string(78, ' '));
  EXPECT_EQ(session.textAt(12, 1, 15), "Redo from start");
  EXPECT_EQ(session.textAt(13, 1, static_cast<int>(kVoltagePrompt.size())), kVoltagePrompt);
  EXPECT_EQ(session.cursor().row, 13);
  EXPECT_EQ(session.cursor().column, static_cast<int>(kVoltagePrompt.size()) + 1);
  type("1E39\r");
  EXPECT_EQ(session.textAt(15, 1, 9), "Overflow ");
  EXPECT_EQ(session.textAt(16, 1, 15), "Redo from start");
  EXPECT_TRUE(session.running());
}

TEST_F(PromptTest, UpRingsTheBellAndF1DoesNot) {
  int before = session.bellCount();
  type("\x1bOP");  // F1
  EXPECT_EQ(session.bellCount(), before);
  type("\x1b[A");  // Up
  EXPECT_EQ(session.bellCount(), before + 1);
  EXPECT_EQ(session.textAt(10, kTypingColumn, 1), " ");
}

TEST_F(PromptTest, CtrlCWritesBreakAfterTheTextAndEndsWithStatusZero) {
  type("12\x1b[D\x1b[D");  // the cursor back inside the text
  session.send("\x03");
  ASSERT_TRUE(session.waitForText(11, 1, "Hit any key to return to system")) << session.rawOutput();
  EXPECT_EQ(session.textAt(10, kTypingColumn, 10), "12*Break* ");
  session.settle(400ms);
  session.send("x");
  std::optional<int> status = session.waitForExit();
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(*status, 0);
}

TEST_F(PromptTest, APauseSwallowsTheKeyThatEndsIt) {
  type("1");
  type("\x1b\x13");  // Ctrl+Alt+S: the pause
  type("5");         // ends the pause and is dropped
  type("2");
  EXPECT_EQ(session.textAt(10, kTypingColumn, 3), "12 ");
}

}  // namespace
}  // namespace keldrane::e2e
