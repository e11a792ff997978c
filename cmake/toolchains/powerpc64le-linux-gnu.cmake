# 64-bit POWER, little-endian (Debian ppc64el), with
# Debian's cross compiler g++-powerpc64le-linux-gnu; its programs run under qemu-ppc64le
# (Debian qemu-user).
#   cmake -S . -B build/ppc64le --toolchain cmake/toolchains/powerpc64le-linux-gnu.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ppc64le)
set(quarn_triplet powerpc64le-linux-gnu)
set(quarn_emulator qemu-ppc64le -L /usr/powerpc64le-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
