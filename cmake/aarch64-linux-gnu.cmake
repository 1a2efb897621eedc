# Cross build for 64-bit ARM Linux with Debian's cross compiler (g++-aarch64-linux-gnu); the
# tests run under qemu-user (qemu-aarch64) with the cross toolchain's libraries. The cross
# libraries have no character-set conversion modules: a console in a character set other than
# UTF-8 and CP866 then gets UTF-8, so the advice cases in KOI8-R are not run here.
#   cmake --preset aarch64 && cmake --build --preset aarch64 && ctest --test-dir build-aarch64
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(LAB_AARCH64_SYSROOT /usr/aarch64-linux-gnu)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_FIND_ROOT_PATH ${LAB_AARCH64_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# The emulated program does not inherit LD_PRELOAD: faketime preloads its library into the
# emulator (which reads the clock for it), and the aarch64 loader cannot load that library.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L ${LAB_AARCH64_SYSROOT} -U LD_PRELOAD)
