# Every public header, included on its own:
# - compiles as C++20 without a warning (it includes all it needs), and
# - compiled as C++17, fails with exactly one error, the library's own naming
#   C++20, not with whatever its code trips over as well (version.hpp, which
#   holds nothing but macros, is usable in any language mode), and nothing
#   after it that would mislead (such as a missing file).
# FLAGS are the flags the library's target passes on besides those (a list:
# -msse2 -mfpmath=sse on 32-bit x86).
# Run as: cmake -DCXX=<compiler> [-DFLAGS=<flags>] -DINCLUDE_DIR=<include> -DWORK_DIR=<dir>
#   -P check_headers.cmake
file(GLOB_RECURSE headers RELATIVE ${INCLUDE_DIR} ${INCLUDE_DIR}/quarn/*.hpp)
list(LENGTH headers count)
if(count EQUAL 0)
  message(FATAL_ERROR "no headers under ${INCLUDE_DIR}/quarn")
endif()

set(problems "")
foreach(header IN LISTS headers)
  string(MAKE_C_IDENTIFIER ${header} name)
  set(source ${WORK_DIR}/${name}.cpp)
  file(WRITE ${source} "#include <${header}>\n")

  execute_process(
    COMMAND ${CXX} -std=c++20 -fsyntax-only -Wall -Wextra -Wpedantic -Werror -ffp-contract=off
            ${FLAGS} -I ${INCLUDE_DIR} ${source}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT status EQUAL 0)
    string(APPEND problems "${header} does not compile on its own as C++20:\n${out}\n")
  endif()

  if(header STREQUAL "quarn/version.hpp")
    continue()
  endif()
  execute_process(
    COMMAND ${CXX} -std=c++17 -fsyntax-only ${FLAGS} -I ${INCLUDE_DIR} ${source}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  # A diagnostic line: "file:line:col: error: ..." or "...: fatal error: ...".
  string(REGEX MATCHALL "[^\n]*: (fatal )?error: [^\n]*" errors "${out}")
  list(LENGTH errors error_count)
  if(status EQUAL 0)
    string(APPEND problems "${header} compiles as C++17\n")
  elseif(NOT error_count EQUAL 1 OR NOT errors MATCHES "quarn requires C\\+\\+20"
         OR errors MATCHES "No such file|not found")
    string(APPEND problems
      "${header} as C++17: not exactly one error, the one naming C++20:\n${out}\n")
  endif()
endforeach()

if(problems)
  message(FATAL_ERROR "${problems}")
endif()
message(STATUS "${count} headers: self-contained as C++20, refused with one clear error as C++17")
