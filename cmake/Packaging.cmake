# The Debian package, made by CPack from the install rules: cpack -G DEB in a
# release build directory (scripts/package does that).
include(${CMAKE_CURRENT_LIST_DIR}/DebianFiles.cmake)

set(KELDRANE_MAINTAINER "KELDRANE authors <keldrane@example.org>"
  CACHE STRING "Maintainer of the Debian package, as name <address>")
# Empty: the build machine's own, as dpkg --print-architecture gives it, or
# for a cross build the one of the target (dpkg-architecture knows the names).
set(KELDRANE_DEB_ARCHITECTURE "" CACHE STRING "Architecture of the Debian package")
if(NOT KELDRANE_DEB_ARCHITECTURE AND CMAKE_CROSSCOMPILING)
  find_program(KELDRANE_DPKG_ARCHITECTURE dpkg-architecture)
  if(KELDRANE_DPKG_ARCHITECTURE AND CMAKE_LIBRARY_ARCHITECTURE)
    execute_process(
      COMMAND ${KELDRANE_DPKG_ARCHITECTURE} -t ${CMAKE_LIBRARY_ARCHITECTURE} -qDEB_HOST_ARCH
      OUTPUT_VARIABLE KELDRANE_DEB_ARCHITECTURE OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  endif()
  if(NOT KELDRANE_DEB_ARCHITECTURE)
    message(WARNING "The Debian architecture of this cross build is unknown: install dpkg-dev "
                    "or set KELDRANE_DEB_ARCHITECTURE before making a package.")
  endif()
endif()

# Installed directories are 0755 as far as the umask allows (mkdir applies it);
# the package's are 0755 whatever the packager's umask.
set(KELDRANE_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${KELDRANE_DIRECTORY_PERMISSIONS})
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${KELDRANE_DIRECTORY_PERMISSIONS})
# CPack makes some staging directories itself, under the umask; the same
# script strips the compiler's notes from the binary, as Debian's tools do.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/DebianStaging.cmake)
set(CPACK_KELDRANE_STRIP ${CMAKE_STRIP})
# The outer archive's member modes, which CPack takes from the umask.
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/DebianArchiveModes.cmake)
# The package's time stamps.
keldrane_source_date_epoch(${PROJECT_SOURCE_DIR}/CHANGELOG.md CPACK_KELDRANE_SOURCE_DATE_EPOCH)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/DebianPackageTime.cmake)

# The copyright file and the changelog are Debian's forms of LICENSE and
# CHANGELOG.md: only the package carries them (component "debian").
set(debian_dir ${PROJECT_BINARY_DIR}/debian)
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/CHANGELOG.md)
keldrane_debian_copyright(${PROJECT_SOURCE_DIR}/LICENSE "${KELDRANE_MAINTAINER}"
  ${debian_dir}/copyright)
keldrane_debian_changelog(${PROJECT_SOURCE_DIR}/CHANGELOG.md "${KELDRANE_MAINTAINER}"
  ${debian_dir}/changelog)
# gzip -n stores no name and no time: the same text gives the same bytes.
execute_process(COMMAND ${KELDRANE_GZIP} -9n -c ${debian_dir}/changelog
  OUTPUT_FILE ${debian_dir}/changelog.gz COMMAND_ERROR_IS_FATAL ANY)
# A Debian package keeps its documents compressed.
set(readme_gz ${debian_dir}/README.md.gz)
add_custom_command(OUTPUT ${readme_gz}
  COMMAND ${KELDRANE_GZIP} -9n -c ${PROJECT_SOURCE_DIR}/README.md > ${readme_gz}
  DEPENDS ${PROJECT_SOURCE_DIR}/README.md
  COMMENT "Compressing the README for the package")
add_custom_target(keldrane_readme_gz ALL DEPENDS ${readme_gz})
install(FILES ${debian_dir}/copyright ${debian_dir}/changelog.gz ${readme_gz}
  DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT debian EXCLUDE_FROM_ALL)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME keldrane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "the KELDRANE authors")
set(CPACK_PACKAGE_CONTACT "${KELDRANE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# The program, its page and completion (the default component) and the
# Debian files; the plain LICENSE and README stay out, the copyright file has
# the licence's text and the README comes compressed.
set(CPACK_INSTALL_CMAKE_PROJECTS
  "${PROJECT_BINARY_DIR};keldrane;Unspecified;/"
  "${PROJECT_BINARY_DIR};keldrane;debian;/")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${KELDRANE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION math)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
if(KELDRANE_HOMEPAGE)
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${KELDRANE_HOMEPAGE}")
endif()
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(KELDRANE_DEB_ARCHITECTURE)
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${KELDRANE_DEB_ARCHITECTURE})
endif()
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "full-screen calculator for high-voltage capacitor and temperature work")
# CPack puts the summary above this as the first line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "KELDRANE is a keyboard-driven calculator for a text terminal. Its menu offers
five calculations: the energy stored in a capacitor, the plate area and the
capacitance of a plate capacitor, capacitive reactance, and a temperature in
Celsius, Fahrenheit and Kelvin.
.
Entries are read as single-precision numbers, each formula is evaluated in
80-bit extended precision (in software on CPUs without the x87 format), and
results show at most seven significant digits, so every result has the same
digits on every machine. With redirected standard input and output it works
as a filter for scripts.")

include(CPack)
