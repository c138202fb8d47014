# Writes the Windows module-definition files from the rows that def_rows.cpp
# leaves in its object file (cmake -P, at build time):
#   MODULE_DEF   BRENVIK.DLL's exports, into the MODULE_TEMPLATE: PLUGTYPE=PLUGTYPE@8 @3
#   HOST_DEF     VENTARW.EXE's exports, by their plain names: VNARGS=VNARGS@12 @2
#   IMPORT_DEF   the same for dlltool, which makes the import library that
#                binds a module's _VNARGS@12 to VENTARW.EXE's VNARGS (--kill-at)
#   LINKED_IMPORTS  a C++ source for programs that link the module's code
#                with the host core (the unit tests): it fills the import slots
#                that the module's code calls through (__imp__VNARGS@12) with
#                the host's own functions, as the loader does for the DLL
# Inputs: OBJECT; MODULE_TEMPLATE with MODULE_DEF, HOST_DEF with IMPORT_DEF,
# and LINKED_IMPORTS, each optional; WITHOUT (optional), an entry point to
# leave out of MODULE_DEF, and SWAP (optional), two entry points (A,B) whose
# ordinals change places: both serve the loader's fixture modules. The template may
# use any variable given on the command line (@FIXTURE_NAME@).
include(${CMAKE_CURRENT_LIST_DIR}/rows.cmake)

if(NOT DEFINED OBJECT)
  message(FATAL_ERROR "write_defs.cmake: OBJECT not given")
endif()

file(STRINGS "${OBJECT}" found REGEX "BRENVIK_DEF (module|host) [0-9]+ [A-Za-z_0-9]+ [0-9]+")
set(module_rows "")
set(host_rows "")
foreach(line ${found})
  string(REGEX MATCH "BRENVIK_DEF (module|host) ([0-9]+) ([A-Za-z_0-9]+) ([0-9]+)" row "${line}")
  set(list ${CMAKE_MATCH_1})
  set(ordinal ${CMAKE_MATCH_2})
  set(name ${CMAKE_MATCH_3})
  set(bytes ${CMAKE_MATCH_4})
  list(APPEND ${list}_rows "${ordinal}|${name}|${bytes}")
endforeach()
list(LENGTH module_rows module_count)
list(LENGTH host_rows host_count)
file(STRINGS "${OBJECT}" counts REGEX "BRENVIK_DEF count [0-9]+ (module|host) 0")
foreach(line ${counts})
  string(REGEX MATCH "BRENVIK_DEF count ([0-9]+) (module|host) 0" row "${line}")
  set(declared_${CMAKE_MATCH_2} ${CMAKE_MATCH_1})
endforeach()
foreach(list module host)
  if(NOT DEFINED declared_${list} OR NOT ${list}_count EQUAL declared_${list})
    message(FATAL_ERROR "write_defs.cmake: ${${list}_count} ${list} rows in ${OBJECT}, which declares ${declared_${list}}")
  endif()
endforeach()

# The ordinals the two entry points SWAP names take: each the other's.
if(DEFINED SWAP)
  string(REPLACE "," ";" SWAP "${SWAP}")
  list(GET SWAP 0 swap_a)
  list(GET SWAP 1 swap_b)
  foreach(row ${module_rows})
    if(row MATCHES "^([0-9]+)\\|${swap_a}\\|")
      set(new_ordinal_of_b ${CMAKE_MATCH_1})
    elseif(row MATCHES "^([0-9]+)\\|${swap_b}\\|")
      set(new_ordinal_of_a ${CMAKE_MATCH_1})
    endif()
  endforeach()
endif()

set(BRENVIK_EXPORTS "")
foreach(row ${module_rows})
  brenvik_row("${row}" ordinal name bytes)
  if(DEFINED WITHOUT AND name STREQUAL WITHOUT)
    continue()
  endif()
  if(DEFINED SWAP AND name STREQUAL swap_a)
    set(ordinal ${new_ordinal_of_a})
  elseif(DEFINED SWAP AND name STREQUAL swap_b)
    set(ordinal ${new_ordinal_of_b})
  endif()
  string(APPEND BRENVIK_EXPORTS "  ${name}=${name}@${bytes} @${ordinal}\n")
endforeach()
if(DEFINED MODULE_DEF)
  configure_file("${MODULE_TEMPLATE}" "${MODULE_DEF}" @ONLY)
endif()

if(DEFINED LINKED_IMPORTS)
  set(slots "")
  foreach(row ${host_rows})
    brenvik_row("${row}" ordinal name bytes)
    string(APPEND slots "void* vn_import_${name} __asm__(\"__imp__${name}@${bytes}\") = reinterpret_cast<void*>(&${name});\n")
  endforeach()
  file(WRITE "${LINKED_IMPORTS}.new"
"// Generated from the host API list: the import slots of the module's code
// (compiled to call the host through them), filled with the host's own
// functions for programs that link both.
#include \"host/ventarw.h\"

extern \"C\" {
${slots}}
")
  file(COPY_FILE "${LINKED_IMPORTS}.new" "${LINKED_IMPORTS}" ONLY_IF_DIFFERENT)
  file(REMOVE "${LINKED_IMPORTS}.new")
endif()
if(NOT DEFINED HOST_DEF)
  return()
endif()

set(host_exports "")
set(host_imports "")
foreach(row ${host_rows})
  brenvik_row("${row}" ordinal name bytes)
  string(APPEND host_exports "  ${name}=${name}@${bytes} @${ordinal}\n")
  string(APPEND host_imports "  ${name}@${bytes} @${ordinal}\n")
endforeach()
file(WRITE "${HOST_DEF}.new" "; VENTARW.EXE: the host functions, generated from the host API list.\nEXPORTS\n${host_exports}")
file(WRITE "${IMPORT_DEF}.new" "; The import library of VENTARW.EXE's host functions, generated from the host API list.\nLIBRARY VENTARW.EXE\nEXPORTS\n${host_imports}")
# Unchanged files keep their time, so that nothing relinks for nothing.
file(COPY_FILE "${HOST_DEF}.new" "${HOST_DEF}" ONLY_IF_DIFFERENT)
file(COPY_FILE "${IMPORT_DEF}.new" "${IMPORT_DEF}" ONLY_IF_DIFFERENT)
file(REMOVE "${HOST_DEF}.new" "${IMPORT_DEF}.new")
