# The build settings as targets and functions, for the project and for the
# small native builds beside it (tests/windows/corpus/linux) that take the
# platform library from it.
get_filename_component(BRENVIK_REPOSITORY ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)

# What every target of the project is built with, as a target the others
# link: the warnings (errors with BRENVIK_WERROR) and the repository's root
# as the one include root. brenvik_platform passes it on to all that link it.
add_library(brenvik_build INTERFACE)
target_compile_options(brenvik_build INTERFACE -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion
                                               $<$<BOOL:${BRENVIK_WERROR}>:-Werror>)
target_include_directories(brenvik_build INTERFACE ${BRENVIK_REPOSITORY})

# Links brenvik_build into every target made below `dir`, once they all
# exist: the last step of the configuration.
function(brenvik_build_everything dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(STATIC_LIBRARY|MODULE_LIBRARY|SHARED_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
      target_link_libraries(${target} PRIVATE brenvik_build)
    endif()
  endforeach()
  get_property(folders DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(folder IN LISTS folders)
    brenvik_build_everything(${folder})
  endforeach()
endfunction()

# The module's code; each library hides its symbols (brenvik_module_code),
# so that only the entry points are exported.
function(brenvik_module_code target)
  set_target_properties(${target} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  target_link_libraries(${target} PUBLIC brenvik_build)
endfunction()
