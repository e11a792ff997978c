# Warning flags shared by every target of the project (not exported).
add_library(quarn_warnings INTERFACE)
target_compile_options(quarn_warnings INTERFACE
  $<$<CXX_COMPILER_ID:GNU,Clang,AppleClang>:-Wall -Wextra -Wpedantic>
  $<$<AND:$<CXX_COMPILER_ID:GNU,Clang,AppleClang>,$<BOOL:${QUARN_WERROR}>>:-Werror>)
