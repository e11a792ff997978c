# 64-bit ARM (Debian arm64), with
# Debian's cross compiler g++-aarch64-linux-gnu; its programs run under qemu-aarch64
# (Debian qemu-user).
#   cmake -S . -B build/aarch64 --toolchain cmake/toolchains/aarch64-linux-gnu.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(quarn_triplet aarch64-linux-gnu)
set(quarn_emulator qemu-aarch64 -L /usr/aarch64-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
