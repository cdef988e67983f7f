# Cross build for 64-bit Windows with Debian's MinGW-w64 (package g++-mingw-w64-x86-64-posix):
#
#   cmake -S . -B build-win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/MinGW-w64-x86_64.cmake
#
# The programs link the C and C++ runtimes statically, so a .exe needs no DLL beside it.
# Tests run under Wine (wine64) when it is installed, with a Wine prefix inside the build tree.
# The window is not built: there is no Qt for MinGW here.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QVP_MINGW_TRIPLE x86_64-w64-mingw32)
# The posix thread model: std::thread and std::mutex exist, and -static links winpthread in.
find_program(CMAKE_C_COMPILER NAMES ${QVP_MINGW_TRIPLE}-gcc-posix ${QVP_MINGW_TRIPLE}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${QVP_MINGW_TRIPLE}-g++-posix ${QVP_MINGW_TRIPLE}-g++
             REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${QVP_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${QVP_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

set(QVP_BUILD_APP OFF CACHE BOOL "Build the Qt editor" FORCE)
set(QVP_BUILD_BENCHMARKS OFF CACHE BOOL "Build the benchmarks" FORCE)
# GoogleTest from its Debian source package (googletest), built with the programs.
set(QVP_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources for this build")

# Tests and other build-time runs of a .exe go through Wine, in a prefix of the build's own.
find_program(QVP_WINE NAMES wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
if(QVP_WINE AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
  set(CMAKE_CROSSCOMPILING_EMULATOR
      ${CMAKE_COMMAND} -E env WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix WINEDEBUG=-all
      ${QVP_WINE})
endif()
