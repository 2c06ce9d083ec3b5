# Runs Provask once under the emulator and judges its exit code, both output
# streams and the files it leaves. Lists arrive joined with "|".
#   EMULATOR, PROVASK, ARGS       what to run
#   CAPTURE                       both streams are kept in CAPTURE.stdout and .stderr
#   EXIT                          expected exit code
#   PASSED                        a summary line with this count is expected;
#                                 without it standard output must stay empty
#   STDERR_LINES                  the exact lines of standard error (default: none)
#   STDERR_REGEX                  or a pattern for the whole of standard error
#   REMOVE_FILES, EMPTY_FILES     prepared before the run
#   COPY_MODULE, COPY_TO          a copy of a module made before the run
#   STATE_FILE                    must then hold one 64-byte record starting "VKQ1"
#   ABSENT_FILES                  must not exist after the run
cmake_minimum_required(VERSION 3.25)

function(split_list out text)
  string(REPLACE "|" ";" items "${text}")
  set(${out} "${items}" PARENT_SCOPE)
endfunction()

split_list(emulator "${EMULATOR}")
split_list(arguments "${ARGS}")
split_list(remove_files "${REMOVE_FILES}")
split_list(empty_files "${EMPTY_FILES}")
split_list(absent_files "${ABSENT_FILES}")

foreach(file IN LISTS remove_files absent_files)
  file(REMOVE "${file}")
endforeach()
foreach(file IN LISTS empty_files)
  file(WRITE "${file}" "")
endforeach()
if(DEFINED COPY_MODULE)
  get_filename_component(copy_dir "${COPY_TO}" DIRECTORY)
  file(MAKE_DIRECTORY "${copy_dir}")
  file(COPY_FILE "${COPY_MODULE}" "${COPY_TO}")
endif()

# Both streams go to files, read back byte for byte: captured into variables,
# a carriage return before each line feed would be stripped unseen.
execute_process(
  COMMAND ${emulator} "${PROVASK}" ${arguments}
  RESULT_VARIABLE exit_code
  OUTPUT_FILE "${CAPTURE}.stdout"
  ERROR_FILE "${CAPTURE}.stderr")

set(faults "")
foreach(stream out err)
  set(capture "${CAPTURE}.std${stream}")
  file(READ "${capture}" bytes HEX)
  if(bytes MATCHES "^(..)*0d")
    string(APPEND faults "${capture} holds a carriage return: lines must end in a bare line feed\n")
  endif()
  file(READ "${capture}" ${stream})
endforeach()
if(NOT exit_code STREQUAL "${EXIT}")
  string(APPEND faults "exit code ${exit_code}, expected ${EXIT}\n")
endif()

if(DEFINED PASSED)
  # Exactly one line; a harmonic gain of 11.999... or 12.000... lies within 0.001 of 12.
  set(number "-?[0-9]+\\.[0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9]")
  set(summary "^{\"architecture\":\"x86_64\",\"passed\":${PASSED},\"harmonic_gain_db\":(${number}),\"fundamental_change_db\":(${number})}\n$")
  if(NOT out MATCHES "${summary}")
    string(APPEND faults "standard output is not the summary with passed ${PASSED}: [${out}]\n")
  elseif(NOT CMAKE_MATCH_1 MATCHES "^(11\\.999|12\\.000)")
    string(APPEND faults "harmonic gain ${CMAKE_MATCH_1} dB is not within 0.001 of 12\n")
  endif()
elseif(NOT out STREQUAL "")
  string(APPEND faults "standard output should be empty: [${out}]\n")
endif()

if(DEFINED STDERR_REGEX)
  if(NOT err MATCHES "${STDERR_REGEX}")
    string(APPEND faults "standard error does not match ${STDERR_REGEX}: [${err}]\n")
  endif()
else()
  set(expected_err "")
  if(DEFINED STDERR_LINES)
    split_list(lines "${STDERR_LINES}")
    foreach(line IN LISTS lines)
      string(APPEND expected_err "${line}\n")
    endforeach()
  endif()
  if(NOT err STREQUAL expected_err)
    string(APPEND faults "standard error is [${err}], expected [${expected_err}]\n")
  endif()
endif()

if(DEFINED STATE_FILE)
  if(NOT EXISTS "${STATE_FILE}")
    string(APPEND faults "no state file ${STATE_FILE}\n")
  else()
    file(SIZE "${STATE_FILE}" size)
    file(READ "${STATE_FILE}" magic LIMIT 4 HEX)
    if(NOT size EQUAL 64)
      string(APPEND faults "state file holds ${size} bytes, expected 64\n")
    endif()
    if(NOT magic STREQUAL "564b5131")
      string(APPEND faults "state file starts with bytes ${magic}, expected VKQ1\n")
    endif()
  endif()
endif()
foreach(file IN LISTS absent_files)
  if(EXISTS "${file}")
    string(APPEND faults "${file} should not exist\n")
  endif()
endforeach()

if(NOT faults STREQUAL "")
  message(FATAL_ERROR "Provask ${ARGS}:\n${faults}")
endif()
