# One set of warning flags for every library, program and test of the project: the
# interface target bs_warnings, linked privately by each of them (see
# bildsiegel_link_warnings below), so a flag is changed in one place. Warnings fail the
# build only where BILDSIEGEL_WERROR asks for it (scripts/test.sh, CI): a newer compiler's
# new warning must not stop someone building a release.
option(BILDSIEGEL_WERROR "Treat compiler warnings as errors" OFF)

add_library(bs_warnings INTERFACE)
target_compile_options(bs_warnings INTERFACE
  -Wall -Wextra -Wshadow
  $<$<BOOL:${BILDSIEGEL_WERROR}>:-Werror>)

# Links bs_warnings into every compiled target defined under `dir` and its subfolders
# (third-party code brought in with add_subdirectory lies elsewhere and keeps its own flags).
function(bildsiegel_link_warnings dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
      target_link_libraries(${target} PRIVATE bs_warnings)
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    cmake_path(IS_PREFIX PROJECT_SOURCE_DIR "${subdir}" NORMALIZE ours)
    if(ours)
      bildsiegel_link_warnings(${subdir})
    endif()
  endforeach()
endfunction()
