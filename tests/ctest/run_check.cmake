# Runs check NUMBER of SELFCHECK once through server mode and passes only on
# the exact reply "pass NUMBER". What the check writes to stderr (a failure
# message) is shown on failure.
set(request "${WORK_DIR}/run_${NUMBER}_request.txt")
file(WRITE "${request}" "run ${NUMBER}\nexit\n")
execute_process(
  COMMAND ${EMULATOR} "${SELFCHECK}" --listen=-
  INPUT_FILE "${request}"
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err
  RESULT_VARIABLE status
  TIMEOUT 60)
if(NOT status EQUAL 0 OR NOT out STREQUAL "pass ${NUMBER}\n")
  message(FATAL_ERROR "check ${NUMBER}: exit ${status}, reply:\n${out}\nstderr:\n${err}")
endif()
