# Each library exposes only its own headers. Its include folder in the build tree holds one
# link, named after the subsystem, to the library's source folder (build/include/bs_imaging/
# imaging -> src/imaging), so `#include "imaging/X.h"` keeps its spelling but is found only
# by code that links bs_imaging, directly or through another library: a missing link in
# target_link_libraries is a build error, not a silent dependency.
#
#   bildsiegel_expose_headers(<target> [HEADERS <file>...])
#
# HEADERS links just those files, for a small library that shares its folder with a larger
# one (the tool's Qt-Core parts beside the window's widgets).
function(bildsiegel_expose_headers target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "HEADERS")
  cmake_path(GET CMAKE_CURRENT_SOURCE_DIR FILENAME subsystem)
  set(include_dir ${CMAKE_BINARY_DIR}/include/${target})
  # Afresh at each configure, so a header no longer listed is no longer found.
  # (REMOVE_RECURSE deletes a link, never what it points to.)
  file(REMOVE_RECURSE ${include_dir})
  if(arg_HEADERS)
    file(MAKE_DIRECTORY ${include_dir}/${subsystem})
    foreach(header IN LISTS arg_HEADERS)
      file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR}/${header} ${include_dir}/${subsystem}/${header} SYMBOLIC)
    endforeach()
  else()
    file(MAKE_DIRECTORY ${include_dir})
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${include_dir}/${subsystem} SYMBOLIC)
  endif()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${include_dir})
  else()
    target_include_directories(${target} PUBLIC ${include_dir})
  endif()
endfunction()
