# Puts the page together as one file: the widget's style and script, the
# program's module, the page's own script and the licences, all inlined, so
# that the page opens from disk and asks the network for nothing.
# Run with cmake -P, given TEMPLATE, OUTPUT, VERSION, XTERM_JS, XTERM_CSS,
# XTERM_LICENSE, PROJECT_LICENSE, MODULE_JS, PAGE_JS and PAGE_CSS.
cmake_minimum_required(VERSION 3.25)

# A script's text must not end its element early.
function(read_script path out)
  file(READ "${path}" text)
  string(REPLACE "</script" "<\\/script" text "${text}")
  string(REPLACE "<!--" "<\\!--" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

function(read_escaped path out)
  file(READ "${path}" text)
  string(REPLACE "&" "&amp;" text "${text}")
  string(REPLACE "<" "&lt;" text "${text}")
  string(REPLACE ">" "&gt;" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

file(READ "${TEMPLATE}" page)
file(READ "${XTERM_CSS}" xterm_css)
file(READ "${PAGE_CSS}" page_css)
read_script("${XTERM_JS}" xterm_js)
read_script("${MODULE_JS}" module_js)
read_script("${PAGE_JS}" page_js)
read_escaped("${PROJECT_LICENSE}" project_licence)
read_escaped("${XTERM_LICENSE}" xterm_licence)
set(licences "KELDRANE\n\n${project_licence}\n\nThe terminal widget (@xterm/xterm)\n\n${xterm_licence}")

# The template's markers are replaced in an order where no inlined text can
# hold a marker that is still to come.
string(REPLACE "@VERSION@" "${VERSION}" page "${page}")
string(REPLACE "@LICENCES@" "${licences}" page "${page}")
string(REPLACE "@XTERM_CSS@" "${xterm_css}" page "${page}")
string(REPLACE "@PAGE_CSS@" "${page_css}" page "${page}")
string(REPLACE "@PAGE_JS@" "${page_js}" page "${page}")
string(REPLACE "@MODULE_JS@" "${module_js}" page "${page}")
string(REPLACE "@XTERM_JS@" "${xterm_js}" page "${page}")
file(WRITE "${OUTPUT}" "${page}")
