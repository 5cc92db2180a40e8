# Cross-compiles for 64-bit Windows with Debian's MinGW-w64 compilers. The POSIX-threads variant
# of the compilers is the one whose C++ library has std::thread. Used for the Windows Qt built in
# the cache and, chained behind Qt's own toolchain file, for the program (scripts/build-windows).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TESSAVO_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TESSAVO_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TESSAVO_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${TESSAVO_MINGW_TRIPLET}-windres)

# Headers, libraries and CMake packages come from the MinGW sysroot (and the prefixes added to this
# list, such as the Windows Qt), never from the Linux system; programs run during the build are
# the Linux ones.
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${TESSAVO_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
