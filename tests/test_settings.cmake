# GoogleTest and the warning set of test code, for the tests of the main build
# and for the end-to-end tests built on their own (e2e/host).
if(EMSCRIPTEN)
  # No GoogleTest library exists for the browser build: it is compiled here
  # from the sources of Debian's googletest package.
  set(KELDRANE_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources")
  if(EXISTS ${KELDRANE_GTEST_SOURCE}/CMakeLists.txt)
    set(KELDRANE_GTEST_SOURCE_FOUND ON)
  endif()
  keldrane_require(KELDRANE_GTEST_SOURCE_FOUND googletest GoogleTest)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(${KELDRANE_GTEST_SOURCE} ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
else()
  find_package(GTest QUIET)
  keldrane_require(GTest_FOUND libgtest-dev GoogleTest)
endif()
include(GoogleTest)

# Warnings for test code, errors with KELDRANE_WERROR. GCC 12 reports std::string concatenation inlined at
# -O2 as an overlapping memcpy (-Wrestrict, GCC bug 105651); that false alarm
# is kept from failing optimised test builds.
set(KELDRANE_TEST_WARNINGS -Wall -Wextra $<$<BOOL:${KELDRANE_WERROR}>:-Werror>
    $<$<CXX_COMPILER_ID:GNU>:-Wno-restrict>)

# One line of the menu's table as a C++ MenuLine.
function(keldrane_menu_line json out)
  foreach(field row column text)
    string(JSON ${field} GET "${json}" ${field})
  endforeach()
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "\"" "\\\"" text "${text}")
  set(${out} "{${row}, ${column}, \"${text}\"}" PARENT_SCOPE)
endfunction()

# keldrane_menu_table(<folder>): <folder>/menu_table.h, the main menu's lines
# from tests/e2e/cases/menu.json (which the browser's tests read as it is) as
# C++ constants: kMenuLines, each a MenuLine, and kMenuNotice.
function(keldrane_menu_table folder)
  set(table ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/e2e/cases/menu.json)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${table})
  file(READ ${table} json)
  string(JSON count LENGTH "${json}" lines)
  math(EXPR last "${count} - 1")
  set(lines "")
  foreach(index RANGE ${last})
    string(JSON line GET "${json}" lines ${index})
    keldrane_menu_line("${line}" entry)
    string(APPEND lines "    ${entry},\n")
  endforeach()
  string(JSON notice GET "${json}" notice)
  keldrane_menu_line("${notice}" notice)
  file(CONFIGURE OUTPUT ${folder}/menu_table.h @ONLY CONTENT
"// Made by the configure step from tests/e2e/cases/menu.json.
#pragma once

namespace keldrane {

// A line of the main menu: where it starts, 1-based, and its text.
struct MenuLine {
  int row;
  int column;
  const char* text;
};

inline constexpr MenuLine kMenuLines[] = {
${lines}};

inline constexpr MenuLine kMenuNotice = ${notice};

}  // namespace keldrane
")
endfunction()
