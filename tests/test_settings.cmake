# GoogleTest and the warning set of test code, for the tests of the main build
# and for the end-to-end tests built on their own (e2e/host).
find_package(GTest QUIET)
keldrane_require(GTest_FOUND libgtest-dev GoogleTest)
include(GoogleTest)

# Warnings for test code, errors with KELDRANE_WERROR. GCC 12 reports std::string concatenation inlined at
# -O2 as an overlapping memcpy (-Wrestrict, GCC bug 105651); that false alarm
# is kept from failing optimised test builds.
set(KELDRANE_TEST_WARNINGS -Wall -Wextra $<$<BOOL:${KELDRANE_WERROR}>:-Werror>
    $<$<CXX_COMPILER_ID:GNU>:-Wno-restrict>)
