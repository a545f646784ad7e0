# The copyright file and the changelog that a Debian package carries, made
# from LICENSE and CHANGELOG.md so that each fact is written once.

# DEP-5 copyright: the licence text as one field, blank lines as " .".
function(keldrane_debian_copyright license maintainer output)
  file(STRINGS ${license} lines)
  set(holder "")
  set(body "")
  set(inBody FALSE)
  foreach(line IN LISTS lines)
    if(line MATCHES "^Copyright \\(c\\) (.*)$")
      set(holder "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^Permission is hereby granted")
      set(inBody TRUE)
    endif()
    if(inBody)
      if(line STREQUAL "")
        string(APPEND body " .\n")
      else()
        string(APPEND body " ${line}\n")
      endif()
    endif()
  endforeach()
  if(holder STREQUAL "" OR body STREQUAL "")
    message(FATAL_ERROR "${license}: no copyright line or no licence text")
  endif()
  file(WRITE ${output}
    "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
    "Upstream-Name: keldrane\n"
    "Upstream-Contact: ${maintainer}\n"
    "\n"
    "Files: *\n"
    "Copyright: ${holder}\n"
    "License: Expat\n"
    "${body}")
endfunction()

# The release date of a Markdown heading as a Debian changelog date. The
# Markdown log has days only; Debian wants a distinct time for every entry,
# so the n-th entry from the top is dated n minutes before noon UTC.
function(keldrane_debian_date day index result)
  math(EXPR minutes "12 * 60 - ${index}")
  math(EXPR hour "${minutes} / 60")
  math(EXPR minute "${minutes} % 60")
  execute_process(COMMAND date -u -R -d "${day} ${hour}:${minute} UTC"
    OUTPUT_VARIABLE date OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "date cannot read the release day ${day}")
  endif()
  set(${result} "${date}" PARENT_SCOPE)
endfunction()

# Debian changelog from "## [version] - day" headings and "- " bullets (with
# their indented continuation lines); the "###" group headings are left out.
function(keldrane_debian_changelog changelog maintainer output)
  file(STRINGS ${changelog} lines)
  set(text "")
  set(entry "")
  set(index 0)
  foreach(line IN LISTS lines ITEMS "## [end]")
    if(line MATCHES "^## \\[")
      if(NOT entry STREQUAL "")
        keldrane_debian_date(${day} ${index} date)
        string(APPEND text "${entry}\n -- ${maintainer}  ${date}\n")
        math(EXPR index "${index} + 1")
        set(entry "")
      endif()
      if(line MATCHES "^## \\[([0-9.]+)\\] - ([0-9-]+)$")
        set(day "${CMAKE_MATCH_2}")
        if(NOT text STREQUAL "")
          string(APPEND text "\n")
        endif()
        set(entry "keldrane (${CMAKE_MATCH_1}) unstable; urgency=medium\n\n")
      endif()
    elseif(NOT entry STREQUAL "" AND line MATCHES "^- (.*)$")
      string(APPEND entry "  * ${CMAKE_MATCH_1}\n")
    elseif(NOT entry STREQUAL "" AND line MATCHES "^  (.*)$")
      string(APPEND entry "    ${CMAKE_MATCH_1}\n")
    endif()
  endforeach()
  if(text STREQUAL "")
    message(FATAL_ERROR "${changelog}: no release found")
  endif()
  file(WRITE ${output} "${text}")
endfunction()
