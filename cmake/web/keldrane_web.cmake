# How the browser build links its programs: the page, and the tests and tools
# that run under node. All share one runtime (exceptions, ASYNCIFY), so that
# what the tests prove holds for the page.

# Run-time errors are C++ exceptions; WebAssembly's own exceptions cannot be
# combined with ASYNCIFY in this emscripten, so they are JavaScript ones.
# ASYNCIFY lets the program's waits hand control back to the browser.
add_compile_options(-fexceptions)
add_link_options(-fexceptions -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536 -sALLOW_MEMORY_GROWTH=1)

# Every call that may throw leaves WebAssembly through a JavaScript
# trampoline (invoke_<signature>). A float passed there becomes a JavaScript
# number, and that conversion quietens a signalling NaN: a Single must never
# cross one as a float. The command checks the given targets' code for such a
# trampoline: the libraries of src/ and the program's own objects.
find_program(KELDRANE_WEB_NM emnm REQUIRED)
function(keldrane_web_trampoline_check_command out)
  set(files "")
  foreach(target ${ARGN})
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "STATIC_LIBRARY")
      list(APPEND files $<TARGET_FILE:${target}>)
    else()
      list(APPEND files $<TARGET_OBJECTS:${target}>)
    endif()
  endforeach()
  set(${out} ${CMAKE_COMMAND} "-DNM=${KELDRANE_WEB_NM}" "-DFILES=${files}"
      -P ${KELDRANE_WEB_DIR}/check_trampolines.cmake PARENT_SCOPE)
endfunction()

# The libraries of src/, which every program of this build links.
function(keldrane_web_libraries out)
  get_property(targets DIRECTORY ${PROJECT_SOURCE_DIR}/src PROPERTY BUILDSYSTEM_TARGETS)
  list(FILTER targets INCLUDE REGEX "^keldrane_")
  set(libraries "")
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "STATIC_LIBRARY")
      list(APPEND libraries ${target})
    endif()
  endforeach()
  set(${out} ${libraries} PARENT_SCOPE)
endfunction()

# The page: one file that opens from disk, the module inlined.
function(keldrane_web_page target)
  target_link_options(${target} PRIVATE -sSINGLE_FILE -sENVIRONMENT=web)
  keldrane_web_libraries(libraries)
  keldrane_web_trampoline_check_command(check ${target} ${libraries})
  add_custom_command(TARGET ${target} PRE_LINK COMMAND ${check} VERBATIM)
endfunction()

# A test or tool run by node: it sees node's environment variables and the
# real file system (the golden tables, the results it writes).
function(keldrane_web_node_program target)
  target_link_options(${target} PRIVATE -sENVIRONMENT=node -sNODERAWFS=1
                      --pre-js ${KELDRANE_WEB_DIR}/node_environment.js)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${KELDRANE_WEB_DIR}/node_environment.js)
endfunction()
