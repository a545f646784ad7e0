# Stops the configure with one line naming the Debian package that provides a
# missing test or benchmark dependency.
function(keldrane_require found debian_package what)
  if(NOT ${found})
    message(FATAL_ERROR
      "${what} not found: install the Debian package ${debian_package} (scripts/install-deps --test)")
  endif()
endfunction()
