# GoogleTest and the warning set of test code, for the tests of the main build
# and for the end-to-end tests built on their own (e2e/host).
if(EMSCRIPTEN OR MINGW)
  # No GoogleTest library exists for the browser build or for Windows: it is
  # compiled here from the sources of Debian's googletest package.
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
