# Cross build for 64-bit Windows with Debian's MinGW-w64 (package g++-mingw-w64-x86-64-posix):
#
#   cmake -S . -B build-win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/MinGW-w64-x86_64.cmake
#
# The programs link the C and C++ runtimes statically, so a .exe needs no DLL beside it.
# Tests run under Wine (wine64) when it is installed, with a Wine prefix inside the build tree.
#
# The editor is built too when a static Qt for MinGW-w64 is there: the one that
# scripts/build-qt-windows.sh makes, in QVP_QT_WINDOWS_DIR (default
# ~/.cache/quorvex-pal/qt-6.4.2-mingw-static). Its host tools (moc, rcc, uic) are the system's
# Qt of the same version, from qt6-base-dev-tools. Without that Qt, the core, qvpal and their
# tests are built alone.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QVP_MINGW_TRIPLE x86_64-w64-mingw32)
# The posix thread model: std::thread and std::mutex exist, and -static links winpthread in.
find_program(CMAKE_C_COMPILER NAMES ${QVP_MINGW_TRIPLE}-gcc-posix ${QVP_MINGW_TRIPLE}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${QVP_MINGW_TRIPLE}-g++-posix ${QVP_MINGW_TRIPLE}-g++
             REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${QVP_MINGW_TRIPLE}-windres)

# The static Qt for Windows, when there is one.
if(NOT DEFINED QVP_QT_WINDOWS_DIR)
  if(DEFINED ENV{QVP_QT_WINDOWS_DIR})
    set(QVP_QT_WINDOWS_DIR $ENV{QVP_QT_WINDOWS_DIR})
  else()
    set(QVP_QT_WINDOWS_DIR $ENV{HOME}/.cache/quorvex-pal/qt-6.4.2-mingw-static)
  endif()
endif()
set(QVP_QT_WINDOWS_DIR ${QVP_QT_WINDOWS_DIR} CACHE PATH "A static Qt 6 for MinGW-w64 (scripts/build-qt-windows.sh)")
if(EXISTS ${QVP_QT_WINDOWS_DIR}/lib/cmake/Qt6/Qt6Config.cmake)
  set(QVP_HAVE_QT_WINDOWS ON)
  list(APPEND CMAKE_PREFIX_PATH ${QVP_QT_WINDOWS_DIR})
  # The tools that run during the build are the build machine's own Qt.
  set(QT_HOST_PATH /usr CACHE PATH "Qt's host tools")
  set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake CACHE PATH "Qt's host CMake packages")
else()
  set(QVP_HAVE_QT_WINDOWS OFF)
endif()

set(CMAKE_FIND_ROOT_PATH /usr/${QVP_MINGW_TRIPLE})
if(QVP_HAVE_QT_WINDOWS)
  list(APPEND CMAKE_FIND_ROOT_PATH ${QVP_QT_WINDOWS_DIR})
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Everything static: the C and C++ runtimes, winpthread, and Qt with its plugins.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# The editor when its Qt is there; a first configure decides, -DQVP_BUILD_APP=... overrides.
set(QVP_BUILD_APP ${QVP_HAVE_QT_WINDOWS} CACHE BOOL "Build the Qt editor")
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
