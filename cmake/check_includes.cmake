# cmake -DLIST=<file> [-DSTAMP=<file>] -P check_includes.cmake
#
# LIST sets TARGET (a name for the messages), ROOT (the source tree), ALLOWED (folders the files
# may include: "pdfscan", "platform/ui", ...) and FILES. Every `#include "a/b..."` whose first part
# names a folder of ROOT must be allowed: "a/ui/..." needs "a/ui", anything else under "a/" needs
# "a". Includes relative to the file ("x.h", "../x.h") are not module includes. On success the
# STAMP file is touched; otherwise every offending include is listed and the step fails.
cmake_minimum_required(VERSION 3.22)
include(${LIST})

set(problems "")
foreach(file IN LISTS FILES)
  file(READ ${file} text)
  # Leading newline: every directive, the first line's included, starts after one.
  string(REGEX MATCHALL "\n[ \t]*#[ \t]*include[ \t]*\"[^\"\n]*\"" directives "\n${text}")
  foreach(directive IN LISTS directives)
    string(REGEX REPLACE "^[^\"]*\"([^\"]*)\"$" "\\1" path "${directive}")
    string(REPLACE "/" ";" parts "${path}")
    list(LENGTH parts count)
    if(count LESS 2)
      continue()
    endif()
    list(GET parts 0 folder)
    if(folder STREQUAL "." OR folder STREQUAL ".." OR NOT IS_DIRECTORY "${ROOT}/${folder}")
      continue()
    endif()
    set(needed ${folder})
    if(count GREATER 2)
      list(GET parts 1 second)
      if(second STREQUAL "ui")
        set(needed ${folder}/ui)
      endif()
    endif()
    if(NOT needed IN_LIST ALLOWED)
      file(RELATIVE_PATH shown ${ROOT} ${file})
      string(APPEND problems "  ${shown}: #include \"${path}\" needs ${needed}\n")
    endif()
  endforeach()
endforeach()

if(problems)
  # Indented lines are printed as they are, without rewrapping.
  string(REPLACE ";" ", " allowed_text "${ALLOWED}")
  message(FATAL_ERROR "${TARGET} includes folders outside its dependencies:\n"
    "${problems}"
    "  ${TARGET} may include: ${allowed_text}\n"
    "  Declare the dependency in its korvane_module() line in CMakeLists.txt, or drop the include.")
endif()
if(STAMP)
  file(TOUCH ${STAMP})
endif()
