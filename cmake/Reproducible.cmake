# The same sources give the same bytes wherever they are built: the compiler
# writes file names relative to the source and build folders, into the code
# (source locations, whose base names alone make a run-time error's address)
# and into debug information.
include(CheckCXXCompilerFlag)

set(KELDRANE_PREFIX_MAP_OPTIONS "")
check_cxx_compiler_flag(-ffile-prefix-map=/a=b KELDRANE_CXX_HAS_FILE_PREFIX_MAP)
if(KELDRANE_CXX_HAS_FILE_PREFIX_MAP)
  # GCC applies the last matching map, so the build folder, often inside the
  # source folder, comes second.
  list(APPEND KELDRANE_PREFIX_MAP_OPTIONS "-ffile-prefix-map=${PROJECT_SOURCE_DIR}=.")
  if(NOT PROJECT_BINARY_DIR STREQUAL PROJECT_SOURCE_DIR)
    list(APPEND KELDRANE_PREFIX_MAP_OPTIONS "-ffile-prefix-map=${PROJECT_BINARY_DIR}=build")
  endif()
endif()

# The time stamp of generated files and of the package's members: the
# SOURCE_DATE_EPOCH of the environment, as Debian's tools set it, or else the
# day of the newest release in CHANGELOG.md, so that a build made today and
# one made next week give the same package.
function(keldrane_source_date_epoch changelog result)
  if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(${result} "$ENV{SOURCE_DATE_EPOCH}" PARENT_SCOPE)
    return()
  endif()
  file(STRINGS ${changelog} headings REGEX "^## \\[[0-9.]+\\] - [0-9-]+$" LIMIT_COUNT 1)
  if(NOT headings MATCHES "- ([0-9-]+)$")
    message(FATAL_ERROR "${changelog}: no dated release")
  endif()
  execute_process(COMMAND date -u -d "${CMAKE_MATCH_1} 00:00 UTC" +%s
    OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  set(${result} "${epoch}" PARENT_SCOPE)
endfunction()
