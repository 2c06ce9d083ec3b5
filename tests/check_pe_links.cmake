# Checks a Windows binary's imports and exports with objdump -p:
#   cmake -DOBJDUMP=... -DBINARY=... [-DEXPORTS=a;b;c] -P check_pe_links.cmake
# Every imported DLL must be a Windows system DLL (no MinGW runtime DLL: the binary
# must load on a machine that has none). With EXPORTS given, the binary must export
# exactly those names.
cmake_minimum_required(VERSION 3.25)

if(NOT OBJDUMP OR NOT BINARY)
  message(FATAL_ERROR "OBJDUMP and BINARY are required")
endif()

set(system_dlls
  kernel32.dll user32.dll gdi32.dll gdiplus.dll ole32.dll oleaut32.dll msvcrt.dll
  advapi32.dll shell32.dll comctl32.dll comdlg32.dll uuid.dll ws2_32.dll)

execute_process(COMMAND "${OBJDUMP}" -p "${BINARY}"
  OUTPUT_VARIABLE dump RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "objdump failed on ${BINARY}")
endif()

string(REGEX MATCHALL "DLL Name: [^\r\n]+" import_lines "${dump}")
if(NOT import_lines)
  message(FATAL_ERROR "${BINARY}: no imports found; is it a PE binary?")
endif()
foreach(line IN LISTS import_lines)
  string(REGEX REPLACE "DLL Name: " "" dll "${line}")
  string(STRIP "${dll}" dll)
  string(TOLOWER "${dll}" dll_lower)
  if(NOT dll_lower IN_LIST system_dlls AND NOT dll_lower MATCHES "^api-ms-win-")
    message(FATAL_ERROR "${BINARY} imports ${dll}, which is not a Windows system DLL")
  endif()
  message(STATUS "imports ${dll}")
endforeach()

if(DEFINED EXPORTS)
  # The export name table: lines "[   0] Name" after "[Ordinal/Name Pointer] Table".
  string(FIND "${dump}" "[Ordinal/Name Pointer] Table" table_start)
  set(found "")
  if(NOT table_start EQUAL -1)
    string(SUBSTRING "${dump}" ${table_start} -1 table)
    string(REGEX REPLACE "\n[ \t]*\n.*" "" table "${table}")
    string(REGEX MATCHALL "\\[[ 0-9]+\\] [^\r\n]+" entries "${table}")
    foreach(entry IN LISTS entries)
      string(REGEX REPLACE "^\\[[ 0-9]+\\] " "" name "${entry}")
      string(STRIP "${name}" name)
      list(APPEND found "${name}")
    endforeach()
  endif()
  list(SORT found)
  set(wanted ${EXPORTS})
  list(SORT wanted)
  if(NOT found STREQUAL wanted)
    message(FATAL_ERROR "${BINARY} exports [${found}], expected [${wanted}]")
  endif()
  message(STATUS "exports ${found}")
endif()
