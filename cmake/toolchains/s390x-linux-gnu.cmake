# IBM Z, big-endian (Debian s390x), with
# Debian's cross compiler g++-s390x-linux-gnu; its programs run under qemu-s390x
# (Debian qemu-user).
#   cmake -S . -B build/s390x --toolchain cmake/toolchains/s390x-linux-gnu.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(quarn_triplet s390x-linux-gnu)
set(quarn_emulator qemu-s390x -L /usr/s390x-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
