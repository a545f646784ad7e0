# cmake -DNM=<llvm-nm> -DFILES=<archive;object;...> -P check_trampolines.cmake
# Fails when compiled code calls a JavaScript trampoline that passes or returns
# a float, and names the object file and the trampoline.
set(found "")
foreach(file IN LISTS FILES)
  execute_process(COMMAND ${NM} -A -u ${file} OUTPUT_VARIABLE symbols RESULT_VARIABLE failed
                  ERROR_VARIABLE errors)
  if(failed)
    message(FATAL_ERROR "${NM} cannot read ${file}: ${errors}")
  endif()
  string(REGEX MATCHALL "[^\n]*U invoke_[vijd]*f[vijfd]*" uses "${symbols}")
  foreach(use IN LISTS uses)
    string(REGEX REPLACE "^.*/" "" use "${use}")
    string(REGEX REPLACE " +U " " calls " use "${use}")
    list(APPEND found "${use}")
  endforeach()
endforeach()
if(found)
  list(JOIN found "\n  " lines)
  message(FATAL_ERROR "a float crosses JavaScript, which quietens signalling NaNs "
                      "(pass its bits as an integer):\n  ${lines}")
endif()
