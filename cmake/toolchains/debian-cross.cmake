# Shared part of the toolchain files for Debian's cross compilers: the file
# of each target sets quarn_triplet (the compiler prefix and the folder of the
# target's libraries under /usr), CMAKE_SYSTEM_NAME, CMAKE_SYSTEM_PROCESSOR
# and the emulator that runs the target's programs on this machine (CTest
# and GoogleTest's discovery run them through it).
set(CMAKE_C_COMPILER ${quarn_triplet}-gcc${quarn_compiler_suffix})
set(CMAKE_CXX_COMPILER ${quarn_triplet}-g++${quarn_compiler_suffix})

set(CMAKE_FIND_ROOT_PATH /usr/${quarn_triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# pkg-config must not hand out the build machine's libraries either: only the
# target's (Debian multiarch packages, e.g. libmpfr-dev:armhf, or the
# cross folder).
set(ENV{PKG_CONFIG_LIBDIR}
  "/usr/lib/${quarn_triplet}/pkgconfig:/usr/${quarn_triplet}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

set(CMAKE_CROSSCOMPILING_EMULATOR ${quarn_emulator})
