# The Debian package, made by CPack from the install rules: cpack -G DEB in a
# release build directory (scripts/package does that).
include(${CMAKE_CURRENT_LIST_DIR}/DebianFiles.cmake)

set(KELDRANE_MAINTAINER "KELDRANE authors <keldrane@example.org>"
  CACHE STRING "Maintainer of the Debian package, as name <address>")
# Empty: the build machine's own, as dpkg --print-architecture gives it.
set(KELDRANE_DEB_ARCHITECTURE "" CACHE STRING "Architecture of the Debian package")

# Installed directories are 0755 as far as the umask allows (mkdir applies it);
# the package's are 0755 whatever the packager's umask.
set(KELDRANE_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${KELDRANE_DIRECTORY_PERMISSIONS})
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${KELDRANE_DIRECTORY_PERMISSIONS})
# CPack makes some staging directories itself, under the umask.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/DebianDirectoryModes.cmake)

# The copyright file and the changelog are Debian's forms of LICENSE and
# CHANGELOG.md: only the package carries them (component "debian").
set(debian_dir ${CMAKE_BINARY_DIR}/debian)
set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/LICENSE ${CMAKE_SOURCE_DIR}/CHANGELOG.md)
keldrane_debian_copyright(${CMAKE_SOURCE_DIR}/LICENSE "${KELDRANE_MAINTAINER}"
  ${debian_dir}/copyright)
keldrane_debian_changelog(${CMAKE_SOURCE_DIR}/CHANGELOG.md "${KELDRANE_MAINTAINER}"
  ${debian_dir}/changelog)
execute_process(COMMAND ${KELDRANE_GZIP} -9n -c ${debian_dir}/changelog
  OUTPUT_FILE ${debian_dir}/changelog.gz COMMAND_ERROR_IS_FATAL ANY)
install(FILES ${debian_dir}/copyright ${debian_dir}/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT debian EXCLUDE_FROM_ALL)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME keldrane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "the KELDRANE authors")
set(CPACK_PACKAGE_CONTACT "${KELDRANE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# The program, its page and README (the default component) and the Debian
# files; the plain LICENSE stays out, its text is in the copyright file.
set(CPACK_INSTALL_CMAKE_PROJECTS
  "${CMAKE_BINARY_DIR};keldrane;Unspecified;/"
  "${CMAKE_BINARY_DIR};keldrane;debian;/")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${KELDRANE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION math)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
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
