# keldrane_finish_libraries(LAYERS <folder>...)
#
# Called once, after src/ has defined its libraries and programs. The links
# written there with target_link_libraries are the one statement of the layer
# graph; this gives every library of src/:
#
# - an alias keldrane::<name> (keldrane_numbers is keldrane::numbers), the
#   name another project links;
# - an include root of its own: a folder in the build holding a link to each
#   source folder of the library, so that "numbers/number_format.h" is found
#   by the library and by whoever links it, and a folder it does not link is
#   not on the include path at all;
# - the configure-time check that none of the program's layers (the LAYERS
#   folders) links a library of a host;
# - the graph as the build has it, ${PROJECT_BINARY_DIR}/layer_graph.json, which
#   scripts/check-layers reads: each library with its folders, whether it is a
#   layer, and what it links; each program with its files and what it links.
include(${CMAKE_CURRENT_LIST_DIR}/keldrane_host_free.cmake)

# Every target defined in the folder or below it.
function(keldrane_targets_below folder out)
  get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subfolders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
  foreach(subfolder IN LISTS subfolders)
    keldrane_targets_below(${subfolder} below)
    list(APPEND targets ${below})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# The source files of a target, relative to src/.
function(keldrane_sources_in_src target out)
  get_target_property(sources ${target} SOURCES)
  get_target_property(folder ${target} SOURCE_DIR)
  set(relative "")
  foreach(source IN LISTS sources)
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${folder} NORMALIZE OUTPUT_VARIABLE path)
    cmake_path(IS_PREFIX KELDRANE_SRC_DIR ${path} NORMALIZE inside)
    if(inside)
      cmake_path(RELATIVE_PATH path BASE_DIRECTORY ${KELDRANE_SRC_DIR})
      list(APPEND relative ${path})
    endif()
  endforeach()
  set(${out} ${relative} PARENT_SCOPE)
endfunction()

# The first folder of each path, once each.
function(keldrane_top_folders paths out)
  set(folders "")
  foreach(path IN LISTS paths)
    string(REGEX REPLACE "/.*" "" folder "${path}")
    list(APPEND folders ${folder})
  endforeach()
  list(REMOVE_DUPLICATES folders)
  set(${out} ${folders} PARENT_SCOPE)
endfunction()

# What a target links directly, among the given targets.
function(keldrane_direct_links target among out)
  get_target_property(direct ${target} LINK_LIBRARIES)
  get_target_property(interface ${target} INTERFACE_LINK_LIBRARIES)
  set(links "")
  foreach(linked IN LISTS direct interface)
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" linked "${linked}")
    if(TARGET ${linked})
      get_target_property(aliased ${linked} ALIASED_TARGET)
      if(aliased)
        set(linked ${aliased})
      endif()
    endif()
    if(linked IN_LIST among)
      list(APPEND links ${linked})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES links)
  set(${out} ${links} PARENT_SCOPE)
endfunction()

# A CMake list as a JSON array of strings (the names are plain words).
function(keldrane_json_array list out)
  set(items "")
  foreach(item IN LISTS list)
    list(APPEND items "\"${item}\"")
  endforeach()
  list(JOIN items ", " joined)
  set(${out} "[${joined}]" PARENT_SCOPE)
endfunction()

function(keldrane_finish_libraries)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "" "LAYERS")
  set(KELDRANE_SRC_DIR ${PROJECT_SOURCE_DIR}/src)
  keldrane_targets_below(${KELDRANE_SRC_DIR} targets)
  set(libraries "")
  set(programs "")
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(STATIC|SHARED|OBJECT|INTERFACE)_LIBRARY$")
      list(APPEND libraries ${target})
    elseif(type STREQUAL "EXECUTABLE")
      list(APPEND programs ${target})
    endif()
  endforeach()

  set(roots ${PROJECT_BINARY_DIR}/include_roots)
  file(REMOVE_RECURSE ${roots})
  set(layer_libraries "")
  set(host_libraries "")
  set(entries "")
  foreach(library IN LISTS libraries)
    string(REGEX REPLACE "^keldrane_" "" short ${library})
    add_library(keldrane::${short} ALIAS ${library})
    keldrane_sources_in_src(${library} sources)
    keldrane_top_folders("${sources}" folders)
    foreach(folder IN LISTS folders)
      file(MAKE_DIRECTORY ${roots}/${short})
      file(CREATE_LINK ${KELDRANE_SRC_DIR}/${folder} ${roots}/${short}/${folder} SYMBOLIC)
    endforeach()
    target_include_directories(${library} PUBLIC $<BUILD_INTERFACE:${roots}/${short}>)
    set(kind host)
    foreach(folder IN LISTS folders)
      if(folder IN_LIST arg_LAYERS)
        set(kind layer)
      endif()
    endforeach()
    if(kind STREQUAL "layer")
      list(APPEND layer_libraries ${library})
    else()
      list(APPEND host_libraries ${library})
    endif()
    keldrane_direct_links(${library} "${libraries}" links)
    keldrane_json_array("${folders}" folders_json)
    keldrane_json_array("${links}" links_json)
    list(APPEND entries "    {\"name\": \"${library}\", \"kind\": \"${kind}\", \"folders\": ${folders_json}, \"links\": ${links_json}}")
  endforeach()

  set(program_entries "")
  foreach(program IN LISTS programs)
    keldrane_sources_in_src(${program} sources)
    keldrane_direct_links(${program} "${libraries}" links)
    keldrane_json_array("${sources}" files_json)
    keldrane_json_array("${links}" links_json)
    list(APPEND program_entries "    {\"name\": \"${program}\", \"files\": ${files_json}, \"links\": ${links_json}}")
  endforeach()

  # The program's layers know no host: none of them may link one.
  if(host_libraries)
    keldrane_require_host_free(${layer_libraries} HOSTS ${host_libraries})
  endif()

  list(JOIN entries ",\n" libraries_json)
  list(JOIN program_entries ",\n" programs_json)
  file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/layer_graph.json @ONLY CONTENT
"{
  \"libraries\": [
${libraries_json}
  ],
  \"programs\": [
${programs_json}
  ]
}
")
endfunction()
