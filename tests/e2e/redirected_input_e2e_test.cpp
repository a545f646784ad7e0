#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "recorded_reports.h"
#include "terminal_session.h"

namespace keldrane::e2e {
namespace {

// A file of typed bytes that the program reads as its standard input.
class InputFile {
 public:
  explicit InputFile(const std::string& bytes) {
    char name[] = "/tmp/keldrane-input-XXXXXX";
    int fd = mkstemp(name);
    path_ = name;
    std::ofstream(path_, std::ios::binary) << bytes;
    close(fd);
  }
  ~InputFile() { std::remove(path_.c_str()); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

TEST(RedirectedInput, TheScreenShowsTheTypedEntriesAndTheResult) {
  InputFile input("41000\r1\r");
  TerminalSession session({.input = SessionInput::file, .inputFile = input.path()});
  // The input ends at the continue prompt, which ends the program normally
  // and leaves the screen as it was.
  std::optional<int> status = session.waitForExit(10s);
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(*status, 0);
  EXPECT_EQ(session.textAt(10, 10, 37), "ENTER PEAK CAPACITOR VOLTAGE :? 1000 ");
  EXPECT_EQ(session.textAt(12, 10, 34), "ENTER CAPACITANCE IN uF      :? 1 ");
  EXPECT_EQ(session.textAt(14, 10, 41), "ENERGY STORED IN CAPACITOR =  .5  JOULES ");
  EXPECT_EQ(session.textAt(23, 20, 28), " HIT ANY KEY TO CONTINUE... ");
  EXPECT_EQ(session.rowText(1), std::string(80, '#'));
}

TEST(RedirectedInput, EndOfInputInsideAPromptReportsWithoutAClosingWait) {
  InputFile input("4100");
  TerminalSession session({.input = SessionInput::file, .inputFile = input.path()});
  std::optional<int> status = session.waitForExit(10s);
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(*status, 255);
  EXPECT_EQ(session.textAt(10, 10, 36), "ENTER PEAK CAPACITOR VOLTAGE :? 100 ");
  // The report's line end takes it to the row below the typed entry.
  EXPECT_EQ(session.textAt(11, 1, 53), "Input past end of file in module MORVIDAN at address ");
  EXPECT_EQ(reportLineIn(session.rowText(11)),
            recordedReport("EndOfInputInsideAPromptOnTheTerminal"));
  // No closing wait: nothing follows on the next rows.
  EXPECT_EQ(session.textAt(12, 2, 40), std::string(40, ' '));
  EXPECT_EQ(session.textAt(13, 2, 40), std::string(40, ' '));
}

}  // namespace
}  // namespace keldrane::e2e
