# Runs PROGRAM with PRELOAD in LD_PRELOAD and requires the refusal of a
# non-standard floating-point environment: exit status 1, nothing on stdout,
# and exactly one line on stderr. A program of another architecture runs under
# EMULATOR, a qemu-user command (a list), which passes QEMU_SET_ENV on to it.
# Run as: cmake -DPROGRAM=<path> -DNAME=<program name> -DPRELOAD=<library>
#               [-DEMULATOR=<qemu-user command>] -P run_refusal.cmake
if(EMULATOR)
  set(command ${CMAKE_COMMAND} -E env QEMU_SET_ENV=LD_PRELOAD=${PRELOAD} ${EMULATOR} ${PROGRAM})
else()
  set(command ${CMAKE_COMMAND} -E env LD_PRELOAD=${PRELOAD} ${PROGRAM})
endif()
execute_process(
  COMMAND ${command}
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err
  RESULT_VARIABLE status)
set(expected "${NAME}: flush-to-zero or denormals-are-zero is on; quarn's results are defined only for IEEE 754 arithmetic with subnormal numbers\n")
if(NOT status EQUAL 1)
  message(FATAL_ERROR "${NAME} exited with ${status}, not 1; stderr:\n${err}")
endif()
if(NOT out STREQUAL "")
  message(FATAL_ERROR "${NAME} wrote to stdout:\n${out}")
endif()
if(NOT err STREQUAL expected)
  message(FATAL_ERROR "${NAME}'s stderr differs.\nexpected: [${expected}]\nactual:   [${err}]")
endif()
