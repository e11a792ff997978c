# Runs quarn-selfcheck with stderr to a file and compares the whole text, byte
# for byte, with the expected catalogue lines; stdout must stay empty.
# EMULATOR (a list, empty in a native build) runs SELFCHECK.
execute_process(
  COMMAND ${EMULATOR} ${SELFCHECK}
  OUTPUT_VARIABLE out
  ERROR_FILE ${WORK_DIR}/selfcheck_stderr.txt
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "quarn-selfcheck exited with ${status}")
endif()
if(NOT out STREQUAL "")
  message(FATAL_ERROR "quarn-selfcheck wrote to stdout:\n${out}")
endif()
execute_process(
  COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK_DIR}/selfcheck_stderr.txt ${EXPECTED}
  RESULT_VARIABLE differ)
if(NOT differ EQUAL 0)
  file(READ ${WORK_DIR}/selfcheck_stderr.txt actual)
  message(FATAL_ERROR "stderr differs from ${EXPECTED}:\n${actual}")
endif()
