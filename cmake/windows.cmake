# The Windows build (preset win32, toolchain mingw-w64-i686.cmake): the same
# module code as BRENVIK.DLL, the host core as VENTARW.EXE, and the tests Wine
# runs (tests/windows). The top-level CMakeLists.txt includes this once the
# module's code libraries exist, in place of the rest of its own build.
enable_language(RC)

# localtime_r and gmtime_r of the C runtime, which the host's clock uses.
add_compile_definitions(_POSIX_THREAD_SAFE_FUNCTIONS)

# winpthread, linked into every file, calls GetTickCount64, which Windows has
# from version 6.0 on: each file's header says it needs that version (the
# linker's default, 4.0, would be untrue).
add_link_options(-Wl,--major-os-version,6,--minor-os-version,0,--major-subsystem-version,6,--minor-subsystem-version,0)

# The version library is a system DLL here, not our stand-in.
target_link_libraries(brenvik_platform PUBLIC version)

# Header-only libraries of the build machine that are not for one system:
# JSON (and the command-line parser) for VENTARW.EXE's run command. Only their
# own folders are put on the include path, not the machine's /usr/include.
set(BRENVIK_PORTABLE_HEADERS ${PROJECT_BINARY_DIR}/portable_headers)
foreach(header nlohmann/json.hpp CLI/CLI.hpp)
  get_filename_component(folder ${header} DIRECTORY)
  find_path(BRENVIK_HEADER_${folder} ${header} PATHS /usr/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  if(NOT BRENVIK_HEADER_${folder})
    message(FATAL_ERROR "${header} not found: install nlohmann-json3-dev and libcli11-dev (scripts/deps)")
  endif()
  file(MAKE_DIRECTORY ${BRENVIK_PORTABLE_HEADERS})
  file(CREATE_LINK ${BRENVIK_HEADER_${folder}}/${folder} ${BRENVIK_PORTABLE_HEADERS}/${folder} SYMBOLIC)
endforeach()

# --- Module-definition files and the import library of VENTARW.EXE ---------
# def_rows.cpp is compiled, never run; write_defs.cmake reads its rows.
add_library(brenvik_def_rows OBJECT ${PROJECT_SOURCE_DIR}/cmake/def_rows.cpp)
set(BRENVIK_DEF_DIR ${PROJECT_BINARY_DIR}/def)
set(BRENVIK_MODULE_DEF ${BRENVIK_DEF_DIR}/brenvik.def)
set(VENTARW_EXPORTS_DEF ${BRENVIK_DEF_DIR}/ventarw.def)
set(VENTARW_IMPORTS_DEF ${BRENVIK_DEF_DIR}/ventarw_imports.def)
set(VENTARW_IMPORT_LIBRARY ${BRENVIK_DEF_DIR}/libventarw.a)
set(BRENVIK_LINKED_IMPORTS ${BRENVIK_DEF_DIR}/linked_imports.cpp)
set(BRENVIK_WRITE_DEFS ${PROJECT_SOURCE_DIR}/cmake/write_defs.cmake)

# brenvik_module_def(OUTPUT TEMPLATE [-DVAR=VALUE...]): a module's .def from a
# template, for BRENVIK.DLL and for the loader's fixture modules.
function(brenvik_module_def output template)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DOBJECT=$<TARGET_OBJECTS:brenvik_def_rows> -DMODULE_TEMPLATE=${template}
            -DMODULE_DEF=${output} ${ARGN} -P ${BRENVIK_WRITE_DEFS}
    DEPENDS brenvik_def_rows $<TARGET_OBJECTS:brenvik_def_rows> ${template} ${BRENVIK_WRITE_DEFS}
    COMMENT "Module definitions ${output}"
    VERBATIM)
endfunction()

brenvik_module_def(${BRENVIK_MODULE_DEF} ${PROJECT_SOURCE_DIR}/plugin/brenvik.def.in)
add_custom_command(
  OUTPUT ${VENTARW_EXPORTS_DEF} ${VENTARW_IMPORTS_DEF} ${BRENVIK_LINKED_IMPORTS}
  COMMAND ${CMAKE_COMMAND} -DOBJECT=$<TARGET_OBJECTS:brenvik_def_rows> -DHOST_DEF=${VENTARW_EXPORTS_DEF}
          -DIMPORT_DEF=${VENTARW_IMPORTS_DEF} -DLINKED_IMPORTS=${BRENVIK_LINKED_IMPORTS} -P ${BRENVIK_WRITE_DEFS}
  DEPENDS brenvik_def_rows $<TARGET_OBJECTS:brenvik_def_rows> ${BRENVIK_WRITE_DEFS}
  COMMENT "Host definitions for VENTARW.EXE"
  VERBATIM)
add_custom_command(
  OUTPUT ${VENTARW_IMPORT_LIBRARY}
  COMMAND ${CMAKE_DLLTOOL} --kill-at --machine i386 --input-def ${VENTARW_IMPORTS_DEF}
          --output-lib ${VENTARW_IMPORT_LIBRARY}
  DEPENDS ${VENTARW_IMPORTS_DEF}
  COMMENT "Import library of VENTARW.EXE"
  VERBATIM)
add_custom_target(ventarw_definitions DEPENDS ${BRENVIK_MODULE_DEF} ${VENTARW_EXPORTS_DEF} ${VENTARW_IMPORT_LIBRARY})

# A program that serves modules exports the host functions under the names
# the import library gives them.
function(brenvik_export_host_api target)
  target_link_options(${target} PRIVATE ${VENTARW_EXPORTS_DEF})
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${VENTARW_EXPORTS_DEF})
  add_dependencies(${target} ventarw_definitions)
endfunction()

# A module imports the host functions from VENTARW.EXE.
function(brenvik_import_host_api target)
  target_link_libraries(${target} PRIVATE ${VENTARW_IMPORT_LIBRARY})
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${VENTARW_IMPORT_LIBRARY})
  add_dependencies(${target} ventarw_definitions)
endfunction()

# Programs that link the module's code with the host core instead of loading
# BRENVIK.DLL (the unit tests) link these as well.
add_library(brenvik_linked_imports OBJECT ${BRENVIK_LINKED_IMPORTS})

# --- BRENVIK.DLL -------------------------------------------------------------
set(BRENVIK_VERSION_PATCH ${PROJECT_VERSION_PATCH})
if(BRENVIK_VERSION_PATCH STREQUAL "")
  set(BRENVIK_VERSION_PATCH 0)
endif()
configure_file(${PROJECT_SOURCE_DIR}/cmake/brenvik_version.h.in ${BRENVIK_DEF_DIR}/brenvik_version.h @ONLY)

add_library(brenvik MODULE ${PROJECT_SOURCE_DIR}/plugin/brenvik.rc ${BRENVIK_MODULE_DEF})
target_link_libraries(brenvik PRIVATE ${BRENVIK_CODE})
target_include_directories(brenvik PRIVATE ${BRENVIK_DEF_DIR})
brenvik_import_host_api(brenvik)
set_target_properties(brenvik PROPERTIES
  PREFIX "" OUTPUT_NAME BRENVIK SUFFIX .DLL
  LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)

# --- VENTARW.EXE -------------------------------------------------------------
add_subdirectory(emulator/core)
add_subdirectory(emulator/cli)
add_subdirectory(emulator/windows)

if(BRENVIK_TESTS)
  enable_testing()
  add_subdirectory(tests/windows)
endif()
