# Runs PROGRAM with its standard output on /dev/full (SINK=full) or closed
# (SINK=closed) and requires exit status 1 and exactly the one line
# "NAME: cannot write the output" on stderr. A program of another
# architecture runs under EMULATOR, a qemu-user command (a list).
# Run as: cmake -DPROGRAM=<path> -DNAME=<name> -DSINK=full|closed
#               [-DEMULATOR=<command>] -P run_unwritable.cmake
if(SINK STREQUAL "full")
  set(redirect ">/dev/full")
elseif(SINK STREQUAL "closed")
  set(redirect ">&-")
else()
  message(FATAL_ERROR "SINK must be full or closed, not '${SINK}'")
endif()
list(JOIN EMULATOR " " emulator)
execute_process(
  COMMAND sh -c "exec ${emulator} \"$0\" ${redirect}" ${PROGRAM}
  ERROR_VARIABLE err
  RESULT_VARIABLE status)
if(NOT status EQUAL 1)
  message(FATAL_ERROR "${NAME} with its output ${SINK} exited with '${status}', not 1; "
    "stderr:\n${err}")
endif()
set(expected "${NAME}: cannot write the output\n")
if(NOT err STREQUAL expected)
  message(FATAL_ERROR "${NAME}'s stderr differs.\nexpected: [${expected}]\nactual:   [${err}]")
endif()
