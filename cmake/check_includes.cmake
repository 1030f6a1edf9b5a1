# cmake -DLIST=<file> [-DSTAMP=<file>] -P check_includes.cmake
#
# LIST sets TARGET (a name for the messages), ROOT (the source tree), ALLOWED (folders the files
# may include: "pdfscan", "platform/ui", ...) and FILES. Every `#include "a/b..."` or `<a/b...>`
# (ROOT is on the include path, so both reach it) whose first part names a folder of ROOT must be
# allowed: "a/ui/..." needs "a/ui", anything else under "a/" needs "a". A quoted include that
# names a file beside the including file ("x.h", "../b/x.h") is checked by the folder it lands
# in, so "../" cannot step around the graph. On success the STAMP file is touched; otherwise
# every offending include is listed and the step fails.
cmake_minimum_required(VERSION 3.22)
include(${LIST})

set(problems "")
foreach(file IN LISTS FILES)
  file(READ ${file} text)
  # Leading newline: every directive, the first line's included, starts after one.
  string(REGEX MATCHALL "\n[ \t]*#[ \t]*include[ \t]*(\"[^\"\n]*\"|<[^>\n]*>)" directives "\n${text}")
  get_filename_component(file_dir ${file} DIRECTORY)
  foreach(directive IN LISTS directives)
    string(REGEX REPLACE "^[^\"<]*([\"<].*)$" "\\1" written "${directive}")
    string(REGEX REPLACE "^.(.*).$" "\\1" path "${written}")
    # Where the compiler finds it: beside the file first for the quoted form, else under ROOT.
    set(found "${ROOT}/${path}")
    if(directive MATCHES "\"$" AND EXISTS "${file_dir}/${path}")
      set(found "${file_dir}/${path}")
    endif()
    cmake_path(NORMAL_PATH found)
    cmake_path(IS_PREFIX ROOT "${found}" NORMALIZE inside)
    if(NOT inside)
      continue()
    endif()
    file(RELATIVE_PATH path ${ROOT} ${found})
    string(REPLACE "/" ";" parts "${path}")
    list(LENGTH parts count)
    if(count LESS 2)
      continue()
    endif()
    list(GET parts 0 folder)
    if(NOT IS_DIRECTORY "${ROOT}/${folder}")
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
      string(APPEND problems "  ${shown}: #include ${written} needs ${needed}\n")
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
