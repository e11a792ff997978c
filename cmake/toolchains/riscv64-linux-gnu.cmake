# 64-bit RISC-V (Debian riscv64: RV64GC), with
# Debian's cross compiler g++-riscv64-linux-gnu; its programs run under qemu-riscv64
# (Debian qemu-user).
#   cmake -S . -B build/riscv64 --toolchain cmake/toolchains/riscv64-linux-gnu.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR riscv64)
set(quarn_triplet riscv64-linux-gnu)
set(quarn_emulator qemu-riscv64 -L /usr/riscv64-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
