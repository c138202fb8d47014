# The export table of the built BRENVIK.DLL, read with objdump -p: the 19
# entry points under their plain names and ordinals 1 to 19 and nothing
# else, the module name, and host imports from VENTARW.EXE only, each one a
# function VENTARW.EXE exports by that name; and in both files a header that
# states a Windows version with every system function they import.
# cmake -DOBJDUMP=... -DMODULE=BRENVIK.DLL -DHOST=VENTARW.EXE -P check_exports.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../../../cmake/rows.cmake)
execute_process(COMMAND ${OBJDUMP} -p ${MODULE} OUTPUT_VARIABLE module_dump RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "objdump -p ${MODULE} failed")
endif()
execute_process(COMMAND ${OBJDUMP} -p ${HOST} OUTPUT_VARIABLE host_dump RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "objdump -p ${HOST} failed")
endif()

set(errors "")

# The entry points as the module's interface lists them. Columns: ordinal|name.
set(kEntries
  "1|WEP" "2|LIBMAIN" "3|PLUGTYPE" "4|PLUGPROCESS" "5|PLUGDESTROY" "6|PLUGUNIQUE" "7|PLUGDIALOG"
  "8|PLUGBUTTON" "9|PLUGDATA" "10|PLUGMOUSE" "11|PLUGDLLSIZE" "12|PLUGNEXTDLL" "13|PLUGDLLVERIFY"
  "14|PLUGCOMMAND" "15|PLUGBROADCAST" "16|PLUGACTIVATE" "17|PLUGPAINT" "18|PLUGRESIZE" "19|PLUGRECEIVE")

# objdump lists "[ordinal - base] NAME" under [Ordinal/Name Pointer] Table.
string(REGEX MATCH "Ordinal Base[ \t]+([0-9]+)" found "${module_dump}")
set(base ${CMAKE_MATCH_1})
string(REGEX MATCH "\\[Ordinal/Name Pointer\\] Table\n(([ \t]+\\[ *[0-9]+\\] [A-Za-z_0-9@]+\n)+)" found "${module_dump}")
set(table "${CMAKE_MATCH_1}")
string(REGEX MATCHALL "\\[ *[0-9]+\\] [A-Za-z_0-9@]+" exported "${table}")
list(LENGTH exported count)
if(NOT count EQUAL 19)
  string(APPEND errors "  ${count} names exported, not 19: ${exported}\n")
endif()
foreach(row ${kEntries})
  brenvik_row("${row}" ordinal name)
  math(EXPR index "${ordinal} - ${base}")
  if(NOT table MATCHES "\\[ *${index}\\] ${name}\n")
    string(APPEND errors "  ${name} is not exported as ordinal ${ordinal}\n")
  endif()
endforeach()
if(NOT module_dump MATCHES "\nName[ \t]+[0-9a-f]+ BRENVIK\\.dll\n")
  string(APPEND errors "  the export table does not name the module BRENVIK\n")
endif()

# Imports: every DLL block, and the names under VENTARW.EXE.
string(REGEX MATCHALL "DLL Name: [^\n]+" dlls "${module_dump}")
if(NOT "DLL Name: VENTARW.EXE" IN_LIST dlls)
  string(APPEND errors "  no imports from VENTARW.EXE (imports: ${dlls})\n")
endif()
string(REGEX MATCH "DLL Name: VENTARW\\.EXE\n[^\n]*\n(([ \t]+[0-9a-f]+[ \t]+[0-9]+[ \t]+[A-Za-z_0-9@]+\n)+)" found "${module_dump}")
string(REGEX MATCHALL "[A-Za-z_0-9@]+\n" imports "${CMAKE_MATCH_1}")
list(LENGTH imports import_count)
if(import_count EQUAL 0)
  string(APPEND errors "  no host functions imported\n")
endif()
foreach(import ${imports})
  string(STRIP "${import}" import)
  if(import MATCHES "@")
    string(APPEND errors "  ${import} is imported under its decorated name\n")
  elseif(NOT import MATCHES "^VN")
    string(APPEND errors "  ${import} is not a host function\n")
  elseif(NOT host_dump MATCHES "\\] ${import}\n")
    string(APPEND errors "  VENTARW.EXE does not export ${import}\n")
  endif()
endforeach()

# System functions newer than the linker's default header version. Columns:
# function|the Windows version (major) that first has it.
set(kNewerImports "GetTickCount64|6")
foreach(file MODULE HOST)
  if(file STREQUAL "MODULE")
    set(dump "${module_dump}")
  else()
    set(dump "${host_dump}")
  endif()
  string(REGEX MATCH "MajorOSystemVersion[ \t]+([0-9]+)" found "${dump}")
  set(os ${CMAKE_MATCH_1})
  string(REGEX MATCH "MajorSubsystemVersion[ \t]+([0-9]+)" found "${dump}")
  set(subsystem ${CMAKE_MATCH_1})
  foreach(row ${kNewerImports})
    brenvik_row("${row}" function major)
    if(dump MATCHES "[ \t]${function}\n" AND (os LESS major OR subsystem LESS major))
      string(APPEND errors "  ${${file}} imports ${function} but its header says Windows ${os} (subsystem ${subsystem}), not ${major}\n")
    endif()
  endforeach()
endforeach()

if(errors)
  message(FATAL_ERROR "Export table of ${MODULE}:\n${errors}")
endif()
message(STATUS "${MODULE}: 19 entry points, ordinals 1 to 19; ${import_count} host functions from VENTARW.EXE")
