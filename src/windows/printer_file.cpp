#include "windows/printer_file.h"

#include <cstdlib>
#include <string>

#include "windows/win32.h"

namespace keldrane {
namespace {

// A printer that is not ready, out of paper or busy may take text again
// later; any other failure ends the copy.
bool mayTakeTextLater(DWORD error) {
  return error == ERROR_NOT_READY || error == ERROR_OUT_OF_PAPER || error == ERROR_BUSY ||
         error == ERROR_PRINTQ_FULL || error == ERROR_WRITE_FAULT;
}

// What the printer could not take is counted, and the first text it takes
// again is the notice of what was lost; once a write fails for good,
// everything after it is dropped.
class HandlePrinter final : public PrinterDevice {
 public:
  explicit HandlePrinter(HANDLE handle) : handle_(handle) {}
  ~HandlePrinter() override { CloseHandle(handle_); }
  HandlePrinter(const HandlePrinter&) = delete;
  HandlePrinter& operator=(const HandlePrinter&) = delete;

  void write(std::string_view bytes) override {
    if (broken_) return;
    if (lost_ != 0) {
      const std::string notice = lostTextNotice(lost_);
      if (!writeAll(notice)) {
        lost_ += bytes.size();
        return;
      }
      lost_ = 0;
    }
    if (!writeAll(bytes)) lost_ += bytes.size();
  }

 private:
  // False when the printer did not take all of it.
  bool writeAll(std::string_view bytes) {
    while (!bytes.empty()) {
      DWORD written = 0;
      if (!WriteFile(handle_, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr)) {
        if (!mayTakeTextLater(GetLastError())) broken_ = true;
        return false;
      }
      if (written == 0) return false;
      bytes.remove_prefix(written);
    }
    return true;
  }

  HANDLE handle_;
  bool broken_ = false;
  std::size_t lost_ = 0;
};

}  // namespace

std::unique_ptr<PrinterDevice> openWindowsPrinter() {
  const char* path = std::getenv("KELDRANE_PRINTER");
  HANDLE handle = INVALID_HANDLE_VALUE;
  if (path != nullptr && path[0] != '\0') {
    handle = CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  } else {
    handle = CreateFileA("PRN", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  }
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  return std::make_unique<HandlePrinter>(handle);
}

}  // namespace keldrane
