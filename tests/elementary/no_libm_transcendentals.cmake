# Fails when LIBRARY has an undefined reference to one of the C library's
# transcendental functions.
execute_process(COMMAND ${NM} -u ${LIBRARY} OUTPUT_VARIABLE undefined RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NM} -u ${LIBRARY} failed: ${status}")
endif()
set(forbidden acos asin atan atan2 cos sin tan sincos pow exp log cosh sinh tanh exp2 log2 log10
    expm1 log1p cbrt hypot)
set(found)
foreach(fn IN LISTS forbidden)
  foreach(variant ${fn} ${fn}f ${fn}l)
    if(undefined MATCHES "(^|\n) +U ${variant}(@[^\n]*)?(\n|$)")
      list(APPEND found ${variant})
    endif()
  endforeach()
endforeach()
if(found)
  message(FATAL_ERROR "the library calls the C library's ${found}")
endif()
