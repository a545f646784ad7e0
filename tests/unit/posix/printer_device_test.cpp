// The standard printer of the terminal host: the file named by the
// environment, a pipe whose reader went away, and the spooler job.
#include "posix/printer_device.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "test_emulator.h"

namespace keldrane {
namespace {

// The standard printer named by the environment, restored afterwards.
class PrinterFileTest : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/keldrane_printer_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    directory_ = pattern;
    const char* old = std::getenv("KELDRANE_PRINTER");
    if (old != nullptr) saved_ = old;
    savedPath_ = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
  }
  void TearDown() override {
    if (saved_) {
      setenv("KELDRANE_PRINTER", saved_->c_str(), 1);
    } else {
      unsetenv("KELDRANE_PRINTER");
    }
    setenv("PATH", savedPath_.c_str(), 1);
    for (const char* name : {"copy.txt", "fifo", "lp", "job"}) std::remove(path(name).c_str());
    rmdir(directory_.c_str());
  }
  std::string path(const char* name) const { return directory_ + "/" + name; }
  static std::string contents(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The file's contents once they are the expected ones, or as they are
  // after a long while: a spooler is not waited for by the program.
  static std::string contentsOnceWritten(const std::string& file, const std::string& expected) {
    for (int tries = 0; tries < 1000 && contents(file) != expected; ++tries) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return contents(file);
  }
  // A stand-in spooler on the search path, running the shell commands.
  void installSpooler(const std::string& commands) {
    unsetenv("KELDRANE_PRINTER");
    {
      std::ofstream script(path("lp"));
      script << "#!/bin/sh\n" << commands << "\n";
    }
    ASSERT_EQ(chmod(path("lp").c_str(), 0700), 0);
    setenv("PATH", (directory_ + ":" + savedPath_).c_str(), 1);
  }

  std::string directory_;
  std::optional<std::string> saved_;
  std::string savedPath_;
};

TEST_F(PrinterFileTest, TheFileNamedByTheEnvironmentIsAppendedTo) {
  std::string file = path("copy.txt");
  setenv("KELDRANE_PRINTER", file.c_str(), 1);
  openStandardPrinter()->write("AB\r\n");
  openStandardPrinter()->write("\x84\xe0\r\n");
  EXPECT_EQ(contents(file), "AB\r\n\x84\xe0\r\n");
}

TEST_F(PrinterFileTest, AnUnwritablePrinterNeverStopsTheProgram) {
  setenv("KELDRANE_PRINTER", path("missing/copy.txt").c_str(), 1);
  EXPECT_EQ(openStandardPrinter(), nullptr);

  // A pipe whose reader went away: the write fails quietly, without SIGPIPE.
  std::string fifo = path("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  setenv("KELDRANE_PRINTER", fifo.c_str(), 1);
  EXPECT_EQ(openStandardPrinter(), nullptr);  // no reader yet: not opened, not blocked
  int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  std::unique_ptr<PrinterDevice> printer = openStandardPrinter();
  ASSERT_NE(printer, nullptr);
  printer->write("AB");
  close(reader);
  printer->write("CD");
  printer->write("EF");
  SUCCEED() << "still running";
}

TEST_F(PrinterFileTest, WithoutTheVariableACopyIsAJobForTheSpooler) {
  // A stand-in spooler that keeps its job in a file and talks on its
  // standard output, which must not reach ours.
  installSpooler("echo request id is 1\ncat > \"" + path("job") + "\"");
  // Our standard output, meanwhile a file of the test's, must get nothing.
  fflush(stdout);
  const int savedOutput = dup(STDOUT_FILENO);
  const int ours = open(path("copy.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(ours, 0);
  ASSERT_EQ(dup2(ours, STDOUT_FILENO), STDOUT_FILENO);
  std::unique_ptr<PrinterDevice> printer = openStandardPrinter();
  dup2(savedOutput, STDOUT_FILENO);
  close(savedOutput);
  close(ours);
  ASSERT_NE(printer, nullptr);
  printer->write("N :? 12\r\n");
  printer.reset();  // closing the pipe hands the job over
  EXPECT_EQ(contentsOnceWritten(path("job"), "N :? 12\r\n"), "N :? 12\r\n");
  EXPECT_EQ(contents(path("copy.txt")), "") << "the spooler talked on our standard output";
}

// The spooler's processes that have ended and not been reaped, as /proc shows them.
int zombieChildren() {
  int zombies = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    // pid (comm) state ppid ...: the command may hold blanks, its ")" ends it.
    std::istringstream rest(line.substr(line.rfind(')') + 1));
    char state = 0;
    pid_t parent = 0;
    if (rest >> state >> parent && state == 'Z' && parent == getpid()) ++zombies;
  }
  return zombies;
}

// A spooler slower than the program: closing the job does not wait for it,
// and once it has ended it is reaped at the next job, not left a zombie.
TEST_F(PrinterFileTest, ASlowSpoolerIsReapedAtTheNextJob) {
  installSpooler("cat > \"" + path("job") + "\"\nsleep 1");
  std::unique_ptr<PrinterDevice> printer = openStandardPrinter();
  ASSERT_NE(printer, nullptr);
  printer->write("N :? 12\r\n");
  printer.reset();
  for (int tries = 0; tries < 1000 && zombieChildren() == 0; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_GE(zombieChildren(), 1) << "the slow spooler never ended";
  std::unique_ptr<PrinterDevice> next = openStandardPrinter();
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(zombieChildren(), 0);
}

TEST_F(PrinterFileTest, WithoutASpoolerThereIsNoPrinter) {
  // A user-mode emulator runs the C library's spawn as a plain fork, so the
  // failed exec is never reported back to the parent.
  if (testEmulator() != nullptr) {
    GTEST_SKIP() << "under " << testEmulator() << " a spawn does not report a missing program";
  }
  unsetenv("KELDRANE_PRINTER");
  setenv("PATH", directory_.c_str(), 1);
  EXPECT_EQ(openStandardPrinter(), nullptr);
}

// A printer that is a pipe read by the test: a FIFO named by the
// environment, its capacity the smallest the system allows, so that a few
// kilobytes fill it.
class PrinterPipeTest : public PrinterFileTest {
 protected:
  void SetUp() override {
    PrinterFileTest::SetUp();
    const std::string fifo = path("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    reader_ = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader_, 0);
    capacity_ = fcntl(reader_, F_SETPIPE_SZ, 4096);
    ASSERT_GT(capacity_, 0);
    setenv("KELDRANE_PRINTER", fifo.c_str(), 1);
    printer_ = openStandardPrinter();
    ASSERT_NE(printer_, nullptr);
  }
  void TearDown() override {
    printer_.reset();
    if (reader_ >= 0) close(reader_);
    PrinterFileTest::TearDown();
  }

  // Everything the pipe holds now.
  std::string drain() {
    std::string taken;
    char buffer[4096];
    for (ssize_t got; (got = read(reader_, buffer, sizeof buffer)) > 0;) {
      taken.append(buffer, static_cast<std::size_t>(got));
    }
    return taken;
  }

  // Text of the given length that shows where a piece of it went missing.
  static std::string numberedText(std::size_t length) {
    std::string text;
    for (int line = 0; text.size() < length; ++line) text += std::to_string(line) + "\r\n";
    return text.substr(0, length);
  }

  int reader_ = -1;
  int capacity_ = 0;
  std::unique_ptr<PrinterDevice> printer_;
};

// A reader that starts late, while the writer already waits on the full pipe,
// and then keeps up: all of the text arrives, in order, and nothing else.
TEST_F(PrinterPipeTest, AReaderThatIsBrieflyBehindLosesNothing) {
  const std::string text = numberedText(static_cast<std::size_t>(capacity_) * 4);
  std::string received;
  std::atomic<bool> written{false};
  std::thread reader([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));  // the pipe is full by now
    for (bool last = false; !last;) {
      last = written;  // one more drain after the writer is done
      received += drain();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  printer_->write(text.substr(0, text.size() / 2));
  printer_->write(text.substr(text.size() / 2));
  written = true;
  reader.join();
  EXPECT_EQ(received.size(), text.size());
  const auto [at, _] = std::mismatch(received.begin(), received.end(), text.begin(), text.end());
  EXPECT_TRUE(at == received.end())
      << "differs from byte " << at - received.begin() << ": "
      << testing::PrintToString(std::string(at, received.end()).substr(0, 60));
}

// A reader that stops: what fits the pipe arrives, the rest of that chunk and
// the chunks after it are dropped without another wait, and when the reader
// is back the notice of how much was lost comes first, then the new text.
TEST_F(PrinterPipeTest, AReaderThatStopsGetsANoticeOfTheLostText) {
  const std::string first = numberedText(static_cast<std::size_t>(capacity_) + 1000);
  const std::string second = "ENTER CAPACITANCE IN uF      :? 1\r\n";
  printer_->write(first);
  printer_->write(second);
  const std::string kept = drain();
  ASSERT_LT(kept.size(), first.size());
  EXPECT_EQ(kept, first.substr(0, kept.size()));

  printer_->write("NEXT\r\n");
  const std::size_t lost = first.size() - kept.size() + second.size();
  EXPECT_EQ(drain(), "\r\n*** " + std::to_string(lost) + " CHARACTERS NOT PRINTED ***\r\nNEXT\r\n");

  printer_->write("AFTER\r\n");  // the notice is given once
  EXPECT_EQ(drain(), "AFTER\r\n");
}

// Text lost just before the copy is switched off is told at its end, once
// the reader has caught up: the printout never just stops mid-line.
TEST_F(PrinterPipeTest, TheLostTextIsToldWhenTheCopyEnds) {
  const std::string text = numberedText(static_cast<std::size_t>(capacity_) + 1000);
  printer_->write(text);
  const std::string kept = drain();
  ASSERT_LT(kept.size(), text.size());
  printer_.reset();
  EXPECT_EQ(drain(), "\r\n*** " + std::to_string(text.size() - kept.size()) +
                         " CHARACTERS NOT PRINTED ***\r\n");
}

}  // namespace
}  // namespace keldrane
