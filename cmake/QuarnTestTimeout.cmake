# A time limit on every test, so that a test that hangs (a death test under
# an emulator, a child that never ends) fails instead of stopping the run.
# Include it in each folder that adds tests: the tests added there without a
# TIMEOUT of their own get QUARN_TEST_TIMEOUT seconds when the folder's
# CMakeLists.txt ends. GoogleTest's discovered tests get it through
# gtest_discover_tests(... PROPERTIES TIMEOUT ${QUARN_TEST_TIMEOUT}).
set(QUARN_TEST_TIMEOUT 600 CACHE STRING
  "Seconds each test may take before CTest stops it (under an emulator tests run 10-50 times slower)")

# GoogleTest's discovery runs each test program once when it is built; under
# an emulator that first start can be slow (Wine sets up its prefix).
if(CMAKE_CROSSCOMPILING_EMULATOR)
  set(QUARN_TEST_DISCOVERY_TIMEOUT 300)
else()
  set(QUARN_TEST_DISCOVERY_TIMEOUT 60)
endif()

if(NOT COMMAND quarn_set_test_timeouts)
  function(quarn_set_test_timeouts)
    get_property(tests DIRECTORY PROPERTY TESTS)
    foreach(test IN LISTS tests)
      get_test_property(${test} TIMEOUT timeout)
      if(NOT timeout)
        set_tests_properties(${test} PROPERTIES TIMEOUT ${QUARN_TEST_TIMEOUT})
      endif()
    endforeach()
  endfunction()
endif()
cmake_language(DEFER CALL quarn_set_test_timeouts)
