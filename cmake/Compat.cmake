# Stand-ins for pieces of the C++20 library that a toolchain lacks: clang 14
# with libstdc++ 12 has no std::source_location, libc++ 13 (emscripten) has
# neither it nor std::bit_cast. Each piece is a folder under compat/ whose
# header wraps the library's own; a probe compiles a use of the piece, and
# only where that fails is the folder put on the include path of every target
# that links keldrane_compat (the libraries do, so their users get it too).
include(CheckCXXSourceCompiles)

add_library(keldrane_compat INTERFACE)

# keldrane_compat_piece(<piece> <source>): <source> is a program that uses the
# piece; cmake/compat/<piece>/ holds the stand-in.
function(keldrane_compat_piece piece source)
  check_cxx_source_compiles("${source}" KELDRANE_HAS_${piece})
  if(KELDRANE_HAS_${piece})
    return()
  endif()
  set(folder ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/compat/${piece})
  set(CMAKE_REQUIRED_INCLUDES ${folder})
  check_cxx_source_compiles("${source}" KELDRANE_COMPAT_${piece}_WORKS)
  if(NOT KELDRANE_COMPAT_${piece}_WORKS)
    message(FATAL_ERROR "std::${piece} is missing and the stand-in in ${folder} does not "
                        "make up for it with this compiler")
  endif()
  message(STATUS "std::${piece}: the standard library lacks it, using cmake/compat/${piece}")
  target_include_directories(keldrane_compat SYSTEM INTERFACE $<BUILD_INTERFACE:${folder}>)
endfunction()

keldrane_compat_piece(source_location [[
#include <source_location>
constexpr unsigned lineOf(std::source_location where = std::source_location::current()) {
  return static_cast<unsigned>(where.line());
}
int main() { return lineOf() == 0 || std::source_location::current().file_name() == nullptr; }
]])

keldrane_compat_piece(bit_cast [[
#include <bit>
#include <cstdint>
int main() { return std::bit_cast<std::uint32_t>(1.0f) == 0; }
]])
