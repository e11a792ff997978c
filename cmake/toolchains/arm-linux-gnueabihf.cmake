# 32-bit ARM with hardware floating point (Debian armhf:
# ARMv7-A with VFPv3-D16, double precision in hardware, no NEON by default), with
# Debian's cross compiler g++-arm-linux-gnueabihf; its programs run under qemu-arm
# (Debian qemu-user).
#   cmake -S . -B build/armhf --toolchain cmake/toolchains/arm-linux-gnueabihf.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(quarn_triplet arm-linux-gnueabihf)
set(quarn_emulator qemu-arm -L /usr/arm-linux-gnueabihf)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
