#include "terminal/command_line.h"

#include <cerrno>

#include "posix/output_stream.h"
#include "posix/standard_streams.h"

namespace keldrane {
namespace {

// The texts go to descriptors; a text that cannot be written is a failure of
// its own, with the errno of the write.
class DescriptorOutput final : public CommandLineOutput {
 public:
  DescriptorOutput(int out, int err) : out_(out), err_(err) {}
  bool writeOut(std::string_view text) override { return writeAll(out_, text); }
  // SIGXFSZ held off, so that a standard error over its size limit is a
  // failed write rather than the end of the program.
  bool writeErr(std::string_view text) override { return writeMessage(err_, text); }
  int outputFailed() override { return reportWriteError(err_, errno); }

 private:
  int out_;
  int err_;
};

}  // namespace

std::optional<int> answerCommandLine(const CommandLine& line, int out, int err) {
  DescriptorOutput output(out, err);
  return answerCommandLine(line, output);
}

std::optional<int> handleCommandLine(int argc, const char* const* argv) {
  return answerCommandLine(parseCommandLine(argumentsAfterName(argc, argv)), kStandardOutputFd,
                           kStandardErrorFd);
}

}  // namespace keldrane
