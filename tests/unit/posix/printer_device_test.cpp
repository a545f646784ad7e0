// The standard printer of the terminal host: the file named by the
// environment, a pipe whose reader went away, and the spooler job.
#include "posix/printer_device.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>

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
  // A stand-in spooler on the search path that keeps its job in a file and
  // talks on its standard output, which must not reach ours.
  unsetenv("KELDRANE_PRINTER");
  {
    std::ofstream script(path("lp"));
    script << "#!/bin/sh\necho request id is 1\ncat > \"" << path("job") << "\"\n";
  }
  ASSERT_EQ(chmod(path("lp").c_str(), 0700), 0);
  setenv("PATH", (directory_ + ":" + savedPath_).c_str(), 1);
  std::unique_ptr<PrinterDevice> printer = openStandardPrinter();
  ASSERT_NE(printer, nullptr);
  printer->write("N :? 12\r\n");
  printer.reset();  // closing the pipe hands the job over
  EXPECT_EQ(contents(path("job")), "N :? 12\r\n");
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

}  // namespace
}  // namespace keldrane
