# Runs silent_failure once through the emulator. The run must fail as the
# program did, with its code 1 and not one byte on either stream, and the
# program must have run exactly once: a failure that prints nothing is never
# taken for a launch that went wrong, nor run again.
#   EMULATOR   the emulator, its list joined with "|"
#   PROGRAM    silent_failure.exe
#   RUNS       the file it adds one byte to at each run
cmake_minimum_required(VERSION 3.25)

string(REPLACE "|" ";" emulator "${EMULATOR}")
file(REMOVE "${RUNS}")
execute_process(
  COMMAND ${emulator} "${PROGRAM}" "${RUNS}"
  RESULT_VARIABLE exit_code
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err)

set(faults "")
if(NOT exit_code STREQUAL "1")
  string(APPEND faults "exit code ${exit_code}, expected the program's own 1\n")
endif()
if(NOT out STREQUAL "" OR NOT err STREQUAL "")
  string(APPEND faults "expected no output, got standard output [${out}] and standard error [${err}]\n")
endif()
if(NOT EXISTS "${RUNS}")
  string(APPEND faults "the program never ran\n")
else()
  file(SIZE "${RUNS}" runs)
  if(NOT runs EQUAL 1)
    string(APPEND faults "the program ran ${runs} times, expected once\n")
  endif()
endif()

if(NOT faults STREQUAL "")
  message(FATAL_ERROR "silent_failure through the emulator:\n${faults}")
endif()
