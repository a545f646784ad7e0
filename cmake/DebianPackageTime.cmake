# Read by cpack before it makes the package: CPack dates every member, and the
# archives themselves, at SOURCE_DATE_EPOCH when the environment has it, so a
# run without one gets the date chosen at configure time.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  set(ENV{SOURCE_DATE_EPOCH} "${CPACK_KELDRANE_SOURCE_DATE_EPOCH}")
endif()
