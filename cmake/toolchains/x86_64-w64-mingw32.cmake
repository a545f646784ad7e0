# Cross build for 64-bit Windows with Debian's mingw-w64 compilers: the -posix
# ones (std::thread and the other thread pieces of the C++ library), linked
# statically so that keldrane.exe needs no DLL but the system's. GoogleTest is
# compiled from Debian's googletest sources (tests/test_settings.cmake). Every
# run of a Windows program goes through run-under-wine beside this file,
# which keeps wine's files in a prefix of this build folder's own.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KELDRANE_CROSS_TRIPLE x86_64-w64-mingw32)
set(KELDRANE_CROSS_PREFIX /usr/${KELDRANE_CROSS_TRIPLE})

set(CMAKE_C_COMPILER ${KELDRANE_CROSS_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KELDRANE_CROSS_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${KELDRANE_CROSS_TRIPLE}-windres)
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

# Debian's 64-bit loader is not on PATH: the wine64 package puts it here.
find_program(KELDRANE_WINE64 wine64 HINTS /usr/lib/wine)
if(NOT KELDRANE_WINE64)
  set(KELDRANE_WINE64 /usr/lib/wine/wine64)
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/run-under-wine
    ${CMAKE_BINARY_DIR}/wineprefix ${KELDRANE_WINE64})

set(CMAKE_FIND_ROOT_PATH ${KELDRANE_CROSS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
