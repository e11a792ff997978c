# Runs at ctest time: asks quarn-selfcheck for its named checks ("list" in
# server mode) and writes one add_test per check to `tests_file`, named by the
# check's full name and run by run_check.cmake. The list is made again only
# when the executable is newer than it. `emulator` (a list, empty in a native
# build) runs the executable, here and in the tests.
function(quarn_discover_checks selfcheck driver cmake work_dir tests_file emulator)
  if(NOT EXISTS "${selfcheck}")
    file(WRITE "${tests_file}"
      "add_test(quarn-selfcheck.NOT_BUILT [==[${cmake}]==] -E false)\n")
    return()
  endif()
  if(EXISTS "${tests_file}" AND NOT "${selfcheck}" IS_NEWER_THAN "${tests_file}")
    return()
  endif()

  set(request "${work_dir}/list_request.txt")
  file(WRITE "${request}" "list\nexit\n")
  execute_process(
    COMMAND ${emulator} "${selfcheck}" --listen=-
    INPUT_FILE "${request}"
    OUTPUT_VARIABLE out
    ERROR_VARIABLE err
    RESULT_VARIABLE status
    TIMEOUT 60)
  if(NOT status EQUAL 0 OR NOT out MATCHES "^checks ([0-9]+)\n")
    message(FATAL_ERROR
      "listing the checks of ${selfcheck} failed (${status}):\n${out}\n${err}")
  endif()
  set(count "${CMAKE_MATCH_1}")

  # Names may hold ";", "[" and "]", which CMake lists do not keep: the reply
  # is cut into lines by position, never through a list.
  string(LENGTH "${CMAKE_MATCH_0}" skip)
  string(SUBSTRING "${out}" ${skip} -1 rest)
  set(script "")
  set(expected 1)
  while(NOT rest STREQUAL "")
    string(FIND "${rest}" "\n" end)
    if(end LESS 0)
      message(FATAL_ERROR "unfinished line in the check list of ${selfcheck}:\n${out}")
    endif()
    string(SUBSTRING "${rest}" 0 ${end} line)
    math(EXPR next "${end} + 1")
    string(SUBSTRING "${rest}" ${next} -1 rest)

    string(LENGTH "${expected} " prefix)
    string(SUBSTRING "${line}" 0 ${prefix} number)
    string(SUBSTRING "${line}" ${prefix} -1 name)
    if(NOT number STREQUAL "${expected} ")
      message(FATAL_ERROR "check ${expected} missing from the list of ${selfcheck}:\n${out}")
    endif()

    # A bracket argument whose closing bracket does not occur in the name.
    set(eq "=")
    while(name MATCHES "]${eq}]")
      string(APPEND eq "=")
    endwhile()
    string(APPEND script
      "add_test([${eq}[${name}]${eq}] [==[${cmake}]==]"
      " [==[-DSELFCHECK=${selfcheck}]==] [==[-DEMULATOR=${emulator}]==] -DNUMBER=${expected}"
      " [==[-DWORK_DIR=${work_dir}]==] -P [==[${driver}]==])\n"
      "set_tests_properties([${eq}[${name}]${eq}] PROPERTIES TIMEOUT 60"
      " LABELS named_check)\n")
    math(EXPR expected "${expected} + 1")
  endwhile()
  math(EXPR listed "${expected} - 1")
  if(NOT listed EQUAL count)
    message(FATAL_ERROR "${selfcheck} announced ${count} checks and listed ${listed}")
  endif()
  file(WRITE "${tests_file}" "${script}")
endfunction()
