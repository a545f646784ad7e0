# Run by CPack between the staging install and the archive.
file(GLOB_RECURSE entries LIST_DIRECTORIES true "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")

# The compiler's version notes (.comment) carry nothing a user needs; Debian's
# tools strip them with the symbols.
foreach(entry IN LISTS entries)
  if(entry MATCHES "/bin/[^/]+$" AND NOT IS_DIRECTORY "${entry}")
    execute_process(COMMAND ${CPACK_KELDRANE_STRIP} --remove-section=.comment
                            --remove-section=.note "${entry}" COMMAND_ERROR_IS_FATAL ANY)
  endif()
endforeach()

# The staging directories were made under the packager's umask, the package's
# must be 0755.
foreach(entry IN ITEMS "${CPACK_TEMPORARY_INSTALL_DIRECTORY}" LISTS entries)
  if(IS_DIRECTORY "${entry}" AND NOT IS_SYMLINK "${entry}")
    file(CHMOD "${entry}" PERMISSIONS
      OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  endif()
endforeach()
