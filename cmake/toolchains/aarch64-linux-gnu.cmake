# Cross build for 64-bit ARM Linux with Debian's aarch64-linux-gnu compilers.
# The test libraries come from the arm64 multiarch packages (libgtest-dev:arm64,
# libmpfr-dev:arm64) under /usr/lib/aarch64-linux-gnu. Nothing here executes an
# aarch64 file directly: every run goes through the user-mode emulator.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(KELDRANE_CROSS_TRIPLE aarch64-linux-gnu)
set(KELDRANE_CROSS_PREFIX /usr/${KELDRANE_CROSS_TRIPLE})

set(CMAKE_C_COMPILER ${KELDRANE_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${KELDRANE_CROSS_TRIPLE}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${KELDRANE_CROSS_TRIPLE})

find_program(KELDRANE_QEMU_AARCH64 qemu-aarch64-static)
if(NOT KELDRANE_QEMU_AARCH64)
  set(KELDRANE_QEMU_AARCH64 qemu-aarch64-static)
endif()
# The emulator's prefix is the root: the ARM loader is then libc6:arm64's,
# /lib/ld-linux-aarch64.so.1, the same build as the libc.so.6, libstdc++ and
# test libraries that it finds in the multiarch folders. With the cross prefix
# the loader came from libc6-arm64-cross, a build apart from that libc.so.6,
# and a thread's start hung inside pthread_create.
set(KELDRANE_QEMU_AARCH64_PREFIX /)
set(CMAKE_CROSSCOMPILING_EMULATOR ${KELDRANE_QEMU_AARCH64} -L ${KELDRANE_QEMU_AARCH64_PREFIX})

# Programs from the build machine; headers and libraries from the cross prefix
# and the arm64 multiarch directories only, never the x86-64 ones.
set(CMAKE_FIND_ROOT_PATH ${KELDRANE_CROSS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# No aarch64 pkg-config wrapper exists: point the host's at the arm64 files.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${KELDRANE_CROSS_TRIPLE}/pkgconfig:/usr/share/pkgconfig)
