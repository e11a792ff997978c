# Runs the frame's tests that need a pseudo-terminal where none can be opened,
# as in a chroot or container without /dev/pts: in a mount namespace of their
# own whose /dev/pts is an empty tmpfs, so that posix_openpt fails with ENODEV.
# They must be skipped, each with the reason, and nothing may fail. Making the
# namespace needs root (CAP_SYS_ADMIN); where it is refused, the CTest test is
# skipped (SKIP_REGULAR_EXPRESSION).
# Run as: cmake -DTESTS=<quarn_frame_tests> -P run_without_terminal.cmake
execute_process(COMMAND unshare --mount --propagation private true
  RESULT_VARIABLE can_unshare OUTPUT_QUIET ERROR_QUIET)
if(NOT can_unshare EQUAL 0)
  message("no mount namespace can be made here: the test needs root")
  return()
endif()

set(filter "FrameProgress.*:FrameRunner.TerminalShowsOnlyFailuresSkipsAndTheSummary")
execute_process(
  COMMAND unshare --mount --propagation private
    sh -c "mount -t tmpfs none /dev/pts && exec \"$0\" --gtest_filter=\"$1\""
    ${TESTS} ${filter}
  OUTPUT_VARIABLE out
  ERROR_VARIABLE out
  RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR out MATCHES "FAILED")
  message(FATAL_ERROR "without a pseudo-terminal, the tests fail (exit ${status}):\n${out}")
endif()
foreach(test FrameProgress.PassingRunLeavesOnlyTheSummary
             FrameProgress.NotDrawnWithoutATerminalThatTakesEscapes
             FrameRunner.TerminalShowsOnlyFailuresSkipsAndTheSummary)
  if(NOT out MATCHES "\\[  SKIPPED \\] ${test}\n")
    message(FATAL_ERROR "without a pseudo-terminal, ${test} is not skipped:\n${out}")
  endif()
endforeach()
if(NOT out MATCHES "needs a pseudo-terminal, and none can be opened here: posix_openpt: No such device")
  message(FATAL_ERROR "the skips do not name their reason:\n${out}")
endif()
# The test that needs no terminal still runs.
if(NOT out MATCHES "\\[       OK \\] FrameProgress.FitColumnsCutsBetweenCodePointsAndCountsWideOnesTwice")
  message(FATAL_ERROR "without a pseudo-terminal, the tests that need none do not run:\n${out}")
endif()
