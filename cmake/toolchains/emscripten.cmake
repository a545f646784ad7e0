# The browser build: Debian's emscripten (clang 14 with libc++ 13). Programs
# are JavaScript files with their WebAssembly module; tests and tools run
# under node, which reads the golden tables and writes its results on the real
# file system.
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)

# emcc's JavaScript optimiser needs Debian's acorn, which a node other than
# Debian's own does not find on its default module path.
set(KELDRANE_NODE_PATH /usr/share/nodejs)
set(ENV{NODE_PATH} ${KELDRANE_NODE_PATH})
set(CMAKE_CXX_COMPILER_LAUNCHER /usr/bin/env NODE_PATH=${KELDRANE_NODE_PATH})
set(CMAKE_CXX_LINKER_LAUNCHER /usr/bin/env NODE_PATH=${KELDRANE_NODE_PATH})

# Node 20 would load the module with fetch, which does not take a file path.
find_program(KELDRANE_NODE node REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${KELDRANE_NODE} --no-experimental-fetch
    CACHE STRING "Runs the build's programs" FORCE)

# libc++ 13 lacks std::source_location and std::bit_cast. Unless the project
# probes for missing library pieces itself (cmake/Compat.cmake), this build
# alone finds them in a folder of stand-ins searched before the library's.
if(NOT EXISTS ${CMAKE_CURRENT_LIST_DIR}/../Compat.cmake)
  get_filename_component(KELDRANE_LIBRARY_STAND_INS
                         ${CMAKE_CURRENT_LIST_DIR}/../web/library-stand-ins ABSOLUTE)
  set(CMAKE_CXX_FLAGS_INIT "-isystem ${KELDRANE_LIBRARY_STAND_INS}")
endif()

# The hardening flags of Debian's packages (stack protector and clash
# protection, relro) are for ELF programs; clang rejects some for WebAssembly.
set(KELDRANE_HARDENING OFF CACHE BOOL "Build the optimised configurations with Debian's hardening flags")
