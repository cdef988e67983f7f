#!/usr/bin/env bash
# The Windows part of the test command: builds the static Qt for Windows when it is not there
# yet (scripts/build-qt-windows.sh, once per machine), cross-builds the core, qvpal, the editor
# and the tests with MinGW-w64, runs the tests under Wine (the editor's UI tests offscreen, its
# display test on Xvfb), runs qvpal's end-to-end tests (from the Linux build in build/) against
# qvpal.exe, and makes the Windows ZIP.
#
#   scripts/test-windows.sh [WERROR] [JOBS]      (WERROR: ON or OFF, as for -DQVP_WERROR)
#
# Skipped, with a line that says so, where the compiler or Wine is not installed. Where Qt for
# Windows cannot be built (no network for its source, say), the editor's part is skipped, with a
# line, and the rest runs.
set -euo pipefail
cd "$(dirname "$0")/.."

werror=${1:-OFF}
jobs=${2:-$(nproc)}
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver

. scripts/stages.sh

if ! command -v x86_64-w64-mingw32-g++-posix >/dev/null || [ ! -x "$wine" ] ||
   [ ! -x "$wineserver" ] || [ ! -d /usr/src/googletest ]; then
  echo "== Windows build SKIPPED: needs g++-mingw-w64-x86-64-posix, wine64 and googletest" \
       "(scripts/deps.sh installs them where apt can)"
  stage_skipped "Windows part" "MinGW-w64, Wine or GoogleTest's source is not installed"
  exit 0
fi

qt_dir=${QVP_QT_WINDOWS_DIR:-$HOME/.cache/quorvex-pal/qt-6.4.2-mingw-static}
mkdir -p build-win
with_editor=ON
# About a quarter of an hour the first time on two cores; the log says how far it is.
# QVP_SKIP_QT_WINDOWS=1 leaves the editor out on purpose.
qt_for_windows()
{
  if QVP_QT_WINDOWS_DIR=$qt_dir scripts/build-qt-windows.sh "$jobs" >build-win/qt-build.log 2>&1; then
    grep -E '^(Qt for Windows|== Qt for Windows)' build-win/qt-build.log || true
  else
    tail -n 20 build-win/qt-build.log
    echo "== Windows editor SKIPPED: Qt for Windows could not be built (build-win/qt-build.log);" \
         "the core, qvpal and their tests are built and run without it"
    with_editor=OFF
  fi
}
if [ "${QVP_SKIP_QT_WINDOWS:-0}" = 1 ]; then
  echo "== Windows editor SKIPPED: QVP_SKIP_QT_WINDOWS=1; the core, qvpal and their tests run alone"
  stage_skipped "Qt for Windows" "QVP_SKIP_QT_WINDOWS=1"
  with_editor=OFF
else
  stage "Qt for Windows (static, MinGW-w64) in $qt_dir" qt_for_windows
fi

windows_build()
{
  # shellcheck disable=SC2086 # the launcher is words or nothing
  cmake -S . -B build-win -G Ninja -DQVP_WERROR="$werror" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE=cmake/MinGW-w64-x86_64.cmake -DQVP_QT_WINDOWS_DIR="$qt_dir" \
    -DQVP_BUILD_APP=$with_editor ${QVP_CMAKE_LAUNCHER:-} >/dev/null
  cmake --build build-win -j "$jobs"
}
stage "Windows build (MinGW-w64 cross build)" windows_build

# A prefix of the build's own, quiet, with no display and no Mono or Gecko to offer.
export WINEPREFIX=$PWD/build-win/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# The editor's UI tests run offscreen; its display test starts an X server of its own.
export QT_QPA_PLATFORM=offscreen
unset DISPLAY WAYLAND_DISPLAY
mkdir -p "$WINEPREFIX"
"$wineserver" -k >/dev/null 2>&1 || true # a server left behind by an interrupted run
trap '"$wineserver" -k >/dev/null 2>&1 || true; stages_exit' EXIT
wine_tests()
{
  # One server for the whole run: each Wine process then starts in a fraction of a second.
  "$wineserver" -p </dev/null >/dev/null 2>&1
  # The first Wine process starts background services that keep its standard output and error
  # open. They must be /dev/null here, never a test runner's pipes, which would then not close.
  "$wine" build-win/tests/model_tests.exe --gtest_list_tests </dev/null >/dev/null 2>&1
  # A test that times out runs once more: under a loaded machine a Wine process now and then
  # stalls before its test starts. A test that hangs for real times out twice.
  # The concurrent saves run alone, after the rest: two saves in two threads of one Wine
  # process while another Wine process draws the display suite have stalled Wine's file locks
  # (on Windows and alone under Wine they take under a second).
  local alone='SaveSafetyTest\.Concurrent' failed=0
  ctest --test-dir build-win -j "$jobs" --repeat after-timeout:2 -E "$alone" || failed=1
  ctest --test-dir build-win --repeat after-timeout:2 -R "$alone" || failed=1
  return "$failed"
}
stage "Windows tests under Wine" wine_tests

if [ -x build-win/cli/qvpal.exe ]; then
  if [ -x build/tests/cli/cli_e2e_tests ]; then
    stage "qvpal.exe end to end, under Wine" env QVPAL="$PWD/build-win/cli/qvpal.exe" \
      QVPAL_LAUNCHER="$wine" build/tests/cli/cli_e2e_tests --gtest_brief=1 </dev/null
  else
    stage_skipped "qvpal.exe end to end" "build/tests/cli/cli_e2e_tests is not built"
  fi
  windows_zip()
  {
    (cd build-win && rm -f quorvex-pal-*-windows-x64.zip && cpack -G ZIP >/dev/null &&
      ls -l quorvex-pal-*-windows-x64.zip | awk '{ print $NF ": " $5 " bytes" }')
  }
  stage "Windows ZIP" windows_zip
fi
for exe in build-win/ui/quorvex-pal.exe build-win/cli/qvpal.exe; do
  [ -f "$exe" ] && echo "   $exe: $(stat -c %s "$exe") bytes"
done
