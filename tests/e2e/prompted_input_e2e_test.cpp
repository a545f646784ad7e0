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

TEST_F(PromptTest, UpRingsTheBellAndF1DoesNot) {
  int before = session.bellCount();
  type("\x1bOP");  // F1
  EXPECT_EQ(session.bellCount(), before);
  type("\x1b[A");  // Up
  EXPECT_EQ(session.bellCount(), before + 1);
  EXPECT_EQ(session.textAt(10, kTypingColumn, 1), " ");
}

TEST_F(PromptTest, APauseSwallowsTheKeyThatEndsIt) {
  type("1");
  type("\x1b\x13");  // Ctrl+Alt+S: the pause
  type("5");         // ends the pause and is dropped
  type("2");
  EXPECT_EQ(session.textAt(10, kTypingColumn, 3), "12 ");
}

// The printer copy, switched on while a prompt waits, gets the finished line
// once (not the echo of each key) and what the program prints after it. The
// file named by KELDRANE_PRINTER stands for the printer.
TEST(PrinterCopy, TheFinishedLineAndLaterOutputGoToThePrinter) {
  char pattern[] = "/tmp/keldrane_e2e_printer_XXXXXX";
  int fd = mkstemp(pattern);
  ASSERT_GE(fd, 0);
  close(fd);
  std::string file = pattern;
  {
    SessionOptions options;
    options.environment["KELDRANE_PRINTER"] = file;
    TerminalSession session(options);
    ASSERT_TRUE(session.waitForText(20, 10, "SELECT ONE OF THE ABOVE :")) << session.rawOutput();
    session.settle();
    session.send("4");
    ASSERT_TRUE(session.waitForText(10, 10, kVoltagePrompt)) << session.rawOutput();
    session.settle();
    session.send("\x1b\x10");  // Ctrl+Alt+P: the printer copy on
    // The request is acted on only while no key is queued, and nothing on the
    // screen shows when it was: give the program time to read it alone.
    session.settle(500ms);
    session.send(
        "1X\x7f"
        "2\r");
    ASSERT_TRUE(session.waitForText(12, 10, "ENTER CAPACITANCE IN uF")) << session.rawOutput();
    session.settle();
    session.send("\x03");
    session.settle(400ms);
    session.send("x");
    session.waitForExit();
  }
  std::ifstream in(file, std::ios::binary);
  std::string printed{std::istreambuf_iterator<char>(in), {}};
  EXPECT_EQ(printed.substr(0, 4), "12\r\n") << printed;
  EXPECT_NE(printed.find("ENTER CAPACITANCE IN uF"), std::string::npos) << printed;
  EXPECT_NE(printed.find(":? *Break*"), std::string::npos) << printed;
  EXPECT_EQ(printed.find("1X"), std::string::npos) << printed;
  EXPECT_EQ(printed.find("VOLTAGE"), std::string::npos) << printed;
  std::remove(file.c_str());
}

}  // namespace
}  // namespace keldrane::e2e
