# The Quick start of README.md against .ci/run: exactly two commands, the
# first installs nothing, and CI runs the second (the test command) as it is
# written there, on a line of its own, so neither can change without the
# other.
# Run as: cmake -DSOURCE_DIR=<root of the tree> -P check_quick_start.cmake
cmake_minimum_required(VERSION 3.21)
file(READ ${SOURCE_DIR}/README.md readme)
string(FIND "${readme}" "## Quick start\n" at)
if(at LESS 0)
  message(FATAL_ERROR "README.md has no \"## Quick start\" section")
endif()
string(SUBSTRING "${readme}" ${at} -1 readme)
string(REGEX MATCH "```sh\n([^`]*)```" block "${readme}")
string(REGEX REPLACE "\n$" "" block "${CMAKE_MATCH_1}")
string(REPLACE "\n" ";" commands "${block}")
list(LENGTH commands count)
if(NOT count EQUAL 2)
  message(FATAL_ERROR "the Quick start holds ${count} commands, not 2:\n${block}")
endif()
list(GET commands 0 first)
list(GET commands 1 test_command)
if(first MATCHES "install")
  message(FATAL_ERROR "the first Quick start command installs something: ${first}")
endif()

file(STRINGS ${SOURCE_DIR}/.ci/run ci_lines)
list(FIND ci_lines "${test_command}" found)
if(found LESS 0)
  message(FATAL_ERROR ".ci/run does not run the README's test command as a line of its own:\n"
    "${test_command}")
endif()
message(STATUS "README's test command is run by .ci/run: ${test_command}")
