# The hardening flags that Debian 12 builds its packages with (dpkg-buildflags,
# hardening=+all), for the optimised builds: stack protector, fortified
# library calls, format checks, a position-independent executable and a
# read-only, immediately bound relocation table; and, where the compiler has
# them, the stack clash and control-flow protections of later Debian
# releases. Debug builds stay as they are: the fortified calls need
# optimisation, and the sanitizers do the job.
include(CheckCXXCompilerFlag)
include(CheckLinkerFlag)
include(CheckPIESupported)

# They are flags of ELF platforms; a build for the browser has none of them.
set(keldrane_hardening_default OFF)
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  set(keldrane_hardening_default ON)
endif()
option(KELDRANE_HARDENING "Build the optimised configurations with Debian's hardening flags"
       ${keldrane_hardening_default})

set(KELDRANE_HARDENING_COMPILE_OPTIONS "")
set(KELDRANE_HARDENING_LINK_OPTIONS "")
if(KELDRANE_HARDENING)
  # Every GCC and clang has the warnings; the protections depend on compiler and CPU.
  set(KELDRANE_HARDENING_COMPILE_OPTIONS -Wformat -Werror=format-security -Wdate-time)
  foreach(flag -fstack-protector-strong -fstack-clash-protection -fcf-protection)
    string(MAKE_C_IDENTIFIER "KELDRANE_CXX_HAS${flag}" known)
    check_cxx_compiler_flag(${flag} ${known})
    if(${known})
      list(APPEND KELDRANE_HARDENING_COMPILE_OPTIONS ${flag})
    endif()
  endforeach()
  # A packager's own flags may choose the level already.
  if(NOT "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_RELEASE}" MATCHES "_FORTIFY_SOURCE")
    list(APPEND KELDRANE_HARDENING_COMPILE_OPTIONS -D_FORTIFY_SOURCE=2)
  endif()
  check_linker_flag(CXX "LINKER:-z,relro,-z,now" KELDRANE_LINKER_HAS_NOW)
  if(KELDRANE_LINKER_HAS_NOW)
    list(APPEND KELDRANE_HARDENING_LINK_OPTIONS "LINKER:-z,relro,-z,now")
  endif()
  check_pie_supported(LANGUAGES CXX)
endif()

set(keldrane_optimised "$<CONFIG:Release,RelWithDebInfo,MinSizeRel>")

# keldrane_harden(<target>): the flags on one target of the project.
function(keldrane_harden target)
  if(NOT KELDRANE_HARDENING)
    return()
  endif()
  set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  target_compile_options(${target} PRIVATE
    "$<${keldrane_optimised}:${KELDRANE_HARDENING_COMPILE_OPTIONS}>")
  target_link_options(${target} PRIVATE
    "$<${keldrane_optimised}:${KELDRANE_HARDENING_LINK_OPTIONS}>")
endfunction()
