# Cross build for 64-bit Windows with Debian's MinGW-w64 (g++-mingw-w64-x86-64-posix: the
# POSIX thread model, which std::thread needs). The programs are linked statically, so the
# .exe files need no DLL beyond those of Windows itself. MinGW-w64 keeps long double in the
# x87 80-bit format, so Extended is the same as on Linux.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(LAB_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${LAB_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${LAB_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${LAB_MINGW_TRIPLET}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${LAB_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
