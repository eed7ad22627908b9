# Linux on 64-bit ARM, cross-built with Debian's g++-aarch64-linux-gnu and run
# (tests included) under qemu-user:
#   cmake -S . -B build-aarch64 --toolchain cmake/toolchains/aarch64-linux-gnu.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
# GCC notes, at every std::pair of doubles passed by value, that GCC 10.1
# changed how such a pair is passed on this processor; all the code here is
# built by one compiler, so the note tells nothing.
set(CMAKE_CXX_FLAGS_INIT -Wno-psabi)

# Headers, libraries and packages of the target only; programs of the host.
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# ctest (and the tests that start the command) run the target's programs
# through the emulator, with the target's own loader and libraries.
find_program(GRIDSNIP_QEMU_AARCH64 qemu-aarch64 REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${GRIDSNIP_QEMU_AARCH64} -L /usr/aarch64-linux-gnu)
