/*
 * Writes bytes to a handle until all are taken, and turns a failure into a message and an exit
 * status. writePending passes the buffered text to writeAllTo and throws its error as WriteError.
 * reportWriteError words such an error through systemMessage.
 */
#include "windows/handle_output.h"

namespace keldrane {
namespace {

constexpr int kWriteErrorExitStatus = 1;

}  // namespace

DWORD writeAllTo(HANDLE handle, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD written = 0;
    if (!WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr)) {
      DWORD error = GetLastError();
      // 0 means success to the callers, so a failure without an error code gets one.
      return error != 0 ? error : ERROR_WRITE_FAULT;
    }
    // A write that takes nothing makes no progress either.
    if (written == 0) return ERROR_WRITE_FAULT;
    bytes.remove_prefix(written);
  }
  return 0;
}

void HandleTextStream::writePending() {
  std::size_t size = used_;
  if (size == 0) return;
  // Emptied before the write: if that throws, the destructor's writePending finds nothing and does
  // not send the same bytes twice.
  used_ = 0;
  if (DWORD error = writeAllTo(handle_, std::string_view(buffer_.data(), size))) {
    throw WriteError(error);
  }
}

std::string systemMessage(DWORD error) {
  char* text = nullptr;
  // The system allocates the text and stores its address in text, hence the cast and the
  // LocalFree.
  DWORD length = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string message =
      length > 0 && text != nullptr ? std::string(text, length) : "error " + std::to_string(error);
  if (text != nullptr) LocalFree(text);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                              message.back() == ' ' || message.back() == '.')) {
    message.pop_back();
  }
  return message;
}

int reportWriteError(DWORD error) {
  // Standard error failing too leaves the exit status to tell.
  [[maybe_unused]] DWORD reported =
      writeAllTo(GetStdHandle(STD_ERROR_HANDLE),
                 "keldrane: standard output: " + systemMessage(error) + "\r\n");
  return kWriteErrorExitStatus;
}

}  // namespace keldrane
