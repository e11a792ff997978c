# Windows x86-64 with Debian's MinGW-w64 cross compiler
# g++-mingw-w64-x86-64-posix (the POSIX thread model, for std::thread); its
# programs run under Wine (Debian wine64).
#   cmake -S . -B build/windows --toolchain cmake/toolchains/x86_64-w64-mingw32.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(quarn_triplet x86_64-w64-mingw32)
set(quarn_compiler_suffix -posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
# Wine keeps its state in a prefix of the build tree rather than in ~/.wine,
# and its diagnostics are silenced.
set(quarn_emulator ${CMAKE_COMMAND} -E env WINEPREFIX=${CMAKE_BINARY_DIR}/wine WINEDEBUG=-all
  /usr/lib/wine/wine64)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
# The C and C++ runtimes linked in, so that the programs need no MinGW DLL
# beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
