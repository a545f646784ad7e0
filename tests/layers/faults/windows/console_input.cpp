// The Windows host: its own headers are its to include, but it waits outside
// the key wait, and it reaches for a POSIX header.
#include <windows.h>
#include <unistd.h>

void drainInput(void* input) {
  WaitForSingleObject(input, 100);
}
