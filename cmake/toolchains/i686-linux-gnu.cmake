# 32-bit x86 (Debian i386; quarn adds -msse2 -mfpmath=sse), with
# Debian's cross compiler g++-i686-linux-gnu; its programs run under qemu-i386
# (Debian qemu-user).
#   cmake -S . -B build/i686 --toolchain cmake/toolchains/i686-linux-gnu.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(quarn_triplet i686-linux-gnu)
set(quarn_emulator qemu-i386 -L /usr/i686-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
