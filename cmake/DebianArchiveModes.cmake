# Run by CPack after the package is made. CPack gives the package's outer ar
# members (debian-binary, control.tar.*, data.tar.*) the modes of its scratch
# files, which follow the packager's umask: each member's header is set to
# 0644, as dpkg-deb writes it, so that the package is the same whatever the
# umask. An ar header is 60 bytes: the mode is 8 of them at 40, the size 10
# at 48; a member's data is padded to an even length.
set(kArMagicLength 8)
set(kArHeaderLength 60)
set(kArMode "100644  ")
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.deb$")
    continue()
  endif()
  file(SIZE "${package}" total)
  file(READ "${package}" magic LIMIT ${kArMagicLength})
  if(NOT magic STREQUAL "!<arch>\n")
    message(FATAL_ERROR "${package}: not an ar archive")
  endif()
  set(offset ${kArMagicLength})
  while(offset LESS total)
    file(READ "${package}" header OFFSET ${offset} LIMIT ${kArHeaderLength})
    string(SUBSTRING "${header}" 40 8 mode)
    string(SUBSTRING "${header}" 48 10 size)
    string(STRIP "${size}" size)
    if(NOT size MATCHES "^[0-9]+$")
      message(FATAL_ERROR "${package}: an ar header at byte ${offset} without a size")
    endif()
    if(NOT mode STREQUAL kArMode)
      math(EXPR at "${offset} + 40")
      execute_process(
        COMMAND sh -c "printf '%s' \"$1\" | dd of=\"$2\" bs=1 seek=\"$3\" conv=notrunc status=none"
                sh "${kArMode}" "${package}" ${at}
        COMMAND_ERROR_IS_FATAL ANY)
    endif()
    math(EXPR offset "${offset} + ${kArHeaderLength} + ${size} + ${size} % 2")
  endwhile()
endforeach()
