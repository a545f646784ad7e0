// A system call made outside the seam.
#include <unistd.h>

void tell() {
  ::write(2, "x", 1);
  posix::write(2, "x", 1);
}
