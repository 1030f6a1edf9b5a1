# korvane_module(NAME [DEPENDS module...] [UI_DEPENDS module...])
#
# One module, one folder: NAME/*.cpp build into the static library korvane_NAME, which links
# korvane_<m> for every DEPENDS m and no Qt. When the GUI is built, NAME/ui/*.cpp (and NAME/*.qrc)
# build into the Qt library korvane_NAME_ui, which links korvane_NAME and, for every UI_DEPENDS m,
# korvane_m_ui (korvane_m when m has no windows). A file named main.cpp is a program's entry and
# stays out of the libraries.
#
# A module may include its own headers and those of what it depends on, directly or through a
# dependency; its ui/ files may also include the ui/ headers of their UI_DEPENDS. Every
# `#include "folder/..."` of a library's files (and of its tests) is checked against that at build
# time, so an include the graph does not allow fails the build with the file and the include named.
# Modules are declared after the modules they depend on.

set(KORVANE_INCLUDE_CHECK ${CMAKE_CURRENT_LIST_DIR}/check_includes.cmake)
set(KORVANE_MODULES "")

# Adds a build step to target that fails when one of files includes a folder outside allowed.
function(korvane_check_includes target allowed)
  set(dir ${CMAKE_BINARY_DIR}/include_check)
  set(stamp ${dir}/${target}.stamp)
  set(list_file ${dir}/${target}.cmake)
  file(GENERATE OUTPUT ${list_file} CONTENT
    "set(TARGET \"${target}\")\nset(ROOT \"${CMAKE_SOURCE_DIR}\")\nset(ALLOWED \"${allowed}\")\nset(FILES \"${ARGN}\")\n")
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DLIST=${list_file} -DSTAMP=${stamp} -P ${KORVANE_INCLUDE_CHECK}
    DEPENDS ${ARGN} ${list_file} ${KORVANE_INCLUDE_CHECK}
    COMMENT "Checking the includes of ${target}"
    VERBATIM)
  add_custom_target(${target}_includes DEPENDS ${stamp})
  add_dependencies(${target} ${target}_includes)
endfunction()

function(korvane_module name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "DEPENDS;UI_DEPENDS")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "korvane_module(${name}): unknown arguments ${arg_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT IS_DIRECTORY ${CMAKE_SOURCE_DIR}/${name})
    message(FATAL_ERROR "korvane_module(${name}): there is no folder ${name}/")
  endif()
  foreach(dep IN LISTS arg_DEPENDS arg_UI_DEPENDS)
    if(NOT dep IN_LIST KORVANE_MODULES)
      message(FATAL_ERROR "korvane_module(${name}): '${dep}' is not a module declared above it")
    endif()
  endforeach()

  # The core library.
  set(target korvane_${name})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${name}/*.cpp)
  file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${name}/*.h)
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  set(allowed ${name})
  set(links "")
  foreach(dep IN LISTS arg_DEPENDS)
    get_property(dep_allowed GLOBAL PROPERTY KORVANE_ALLOWED_${dep})
    list(APPEND allowed ${dep_allowed})
    list(APPEND links korvane_${dep})
  endforeach()
  list(REMOVE_DUPLICATES allowed)
  if(sources)
    add_library(${target} STATIC ${sources} ${headers})
    target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${target} PUBLIC ${links})
  else()
    add_library(${target} INTERFACE ${headers})
    target_include_directories(${target} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE ${links})
  endif()
  korvane_check_includes(${target} "${allowed}" ${sources} ${headers})
  set_property(GLOBAL PROPERTY KORVANE_ALLOWED_${name} ${allowed})

  # The windows.
  file(GLOB ui_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${name}/ui/*.cpp)
  list(FILTER ui_sources EXCLUDE REGEX "/main\\.cpp$")
  set(ui_allowed ${name}/ui ${allowed})
  if(KORVANE_BUILD_UI AND ui_sources)
    file(GLOB ui_headers CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${name}/ui/*.h)
    file(GLOB resources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${name}/*.qrc)
    set(ui_links ${target} Qt6::Widgets)
    foreach(dep IN LISTS arg_UI_DEPENDS)
      if(TARGET korvane_${dep}_ui)
        get_property(dep_allowed GLOBAL PROPERTY KORVANE_ALLOWED_${dep}_ui)
        list(APPEND ui_links korvane_${dep}_ui)
      else()
        get_property(dep_allowed GLOBAL PROPERTY KORVANE_ALLOWED_${dep})
        list(APPEND ui_links korvane_${dep})
      endif()
      list(APPEND ui_allowed ${dep_allowed})
    endforeach()
    list(REMOVE_DUPLICATES ui_allowed)
    add_library(${target}_ui STATIC ${ui_sources} ${ui_headers} ${resources})
    set_target_properties(${target}_ui PROPERTIES AUTOMOC ON AUTORCC ON)
    target_link_libraries(${target}_ui PUBLIC ${ui_links})
    korvane_check_includes(${target}_ui "${ui_allowed}" ${ui_sources} ${ui_headers})
  endif()
  set_property(GLOBAL PROPERTY KORVANE_ALLOWED_${name}_ui ${ui_allowed})

  list(APPEND KORVANE_MODULES ${name})
  set(KORVANE_MODULES ${KORVANE_MODULES} PARENT_SCOPE)
endfunction()
