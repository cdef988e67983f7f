#!/usr/bin/env bash
# Builds, once, the static Qt for 64-bit Windows that the editor's cross build links against:
# qtbase (Core, Gui, Widgets, Test; the windows and offscreen platform plugins, the Windows
# styles) from Debian's own source package, compiled with Debian's MinGW-w64 (posix threads).
#
#   scripts/build-qt-windows.sh [JOBS]
#
# The source version is the one of the installed Qt host tools (moc, rcc, uic from
# qt6-base-dev-tools), which the cross build runs: the two must be the same Qt.
# It installs into $QVP_QT_WINDOWS_DIR (default ~/.cache/quorvex-pal/qt-6.4.2-mingw-static),
# outside any checkout, with a stamp naming the source version and the configure options. When
# the stamp matches, it does nothing. The source and the build folder (about 2 GB) live in
# $QVP_QT_WINDOWS_WORK (default ~/.cache/quorvex-pal/qt-windows-work); an interrupted build goes
# on from where it stopped, and a finished one deletes them.
#
# The source comes through apt with a configuration of its own (its own sources list and lists
# folder), so the system's apt settings stay untouched; apt checks the Release file's signature
# and the files' hashes against it as it does for any package.
set -euo pipefail

jobs=${1:-2}
qt_dir=${QVP_QT_WINDOWS_DIR:-$HOME/.cache/quorvex-pal/qt-6.4.2-mingw-static}
work_dir=${QVP_QT_WINDOWS_WORK:-$HOME/.cache/quorvex-pal/qt-windows-work}
stamp=$qt_dir/quorvex-pal-qt.stamp
triple=x86_64-w64-mingw32
host_cmake_dir=/usr/lib/x86_64-linux-gnu/cmake

source_version=$(dpkg-query -W -f='${source:Version}' qt6-base-dev-tools 2>/dev/null || true)
if [ -z "$source_version" ]; then
  echo "build-qt-windows: qt6-base-dev-tools is not installed (scripts/deps.sh installs it)" >&2
  exit 1
fi
for tool in "$triple-g++-posix" dpkg-source ninja cmake; do
  if ! command -v "$tool" >/dev/null; then
    echo "build-qt-windows: $tool is missing (scripts/deps.sh installs it)" >&2
    exit 1
  fi
done

# What the editor and its tests use, and nothing else; every cut is a part of qtbase that
# nothing in ui/ or tests/ includes or that only another cut part uses.
# - Modules: no OpenGL, D-Bus, SQL, network, ICU, XML, print support or concurrency. Qt Test
#   stays: the editor's UI tests use it.
# - direct2d stays at its default (on): in this Qt the DirectWrite font classes that the windows
#   plugin links are built only with it. direct2d1_1 goes: it only adds the separate direct2d
#   platform plugin, which recompiles the whole windows plugin a second time.
# - Debian's source has the wintab headers removed, hence no tablet events.
# - The offscreen platform that the tests run on is built only with FreeType, so Qt's own copy
#   is in; the windows platform keeps drawing text with DirectWrite.
# - Images: PNG only (the icon and the tests' screenshots); no JPEG, GIF, ICO, PPM or XBM, no
#   animated images, PDF, QPicture or MIME database.
# - Text: no ODF or Markdown reader and writer; HTML stays (message boxes and labels use it).
# - Widgets: none of the graphics view, MDI, calendar, date and time editor, dial, LCD number,
#   splash screen, wizard, font and color dialogs, column view, mapper, undo view, key sequence
#   editor, command link button, tool box, table widget or kinetic scroller.
# - Core: no shared memory or system semaphores, no non-Gregorian calendars, no SHA-3 fast
#   path, no transpose or concatenation proxy models.
# Qt 6.4's own build has no unity build (6.5 adds one); it builds with precompiled headers, no
# debug information, and optimizes for size, which compiles faster and makes smaller programs.
configure_options=(
  -release -optimize-size -static -static-runtime -nomake tests -nomake examples -pch
  -no-opengl -no-dbus -no-icu -no-pkg-config -no-zstd -qt-freetype
  -qt-zlib -qt-libpng -no-libjpeg -qt-pcre -qt-harfbuzz -qt-doubleconversion
  -no-feature-sql -no-feature-network -no-feature-printsupport
  -no-feature-concurrent -no-feature-xml -no-feature-vulkan
  -no-feature-tabletevent -no-feature-androiddeployqt -no-feature-direct2d1_1
  -no-feature-gif -no-feature-ico -no-feature-imageformat_ppm -no-feature-imageformat_xbm
  -no-feature-movie -no-feature-pdf -no-feature-picture -no-feature-mimetype
  -no-feature-systemtrayicon -no-feature-sessionmanager
  -no-feature-textodfwriter -no-feature-textmarkdownreader -no-feature-textmarkdownwriter
  -no-feature-graphicsview -no-feature-graphicseffect -no-feature-mdiarea
  -no-feature-calendarwidget -no-feature-datetimeedit -no-feature-dial -no-feature-lcdnumber
  -no-feature-splashscreen -no-feature-wizard -no-feature-fontcombobox -no-feature-fontdialog
  -no-feature-colordialog -no-feature-columnview -no-feature-datawidgetmapper
  -no-feature-undoview -no-feature-keysequenceedit -no-feature-commandlinkbutton
  -no-feature-toolbox -no-feature-tablewidget -no-feature-scroller
  -no-feature-sharedmemory -no-feature-systemsemaphore -no-feature-jalalicalendar
  -no-feature-islamiccivilcalendar -no-feature-hijricalendar -no-feature-sha3-fast
  -no-feature-transposeproxymodel -no-feature-concatenatetablesproxymodel
)
stamp_text="source: qt6-base $source_version (Debian source package)
configure: ${configure_options[*]}
compiler: $("$triple-g++-posix" --version | head -n 1)"

if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$stamp_text" ]; then
  echo "Qt for Windows is up to date in $qt_dir"
  exit 0
fi

# One build at a time: a second run (another checkout's test command) waits for the first,
# then finds the stamp matching.
mkdir -p "$work_dir"
exec 9>"$work_dir/.lock"
if ! flock -n 9; then
  echo "-- another build of Qt for Windows is running; waiting for it"
  flock 9
  if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$stamp_text" ]; then
    echo "Qt for Windows is up to date in $qt_dir"
    exit 0
  fi
fi

started=$SECONDS
echo "== Building a static Qt for Windows (qt6-base $source_version) into $qt_dir"
mkdir -p "$work_dir"
cd "$work_dir"

# The source, once per version, through a private apt configuration.
upstream_version=${source_version#*:}
upstream_version=${upstream_version%-*}
upstream_version=${upstream_version%+dfsg*}
source_dir=$work_dir/qt6-base-${upstream_version}+dfsg
if [ ! -f "$work_dir/source-$source_version.done" ]; then
  rm -rf "$work_dir/apt" "$source_dir" "$work_dir"/qt6-base_*
  mkdir -p "$work_dir/apt/lists/partial" "$work_dir/apt/archives/partial"
  # The system's Debian mirror, with its source packages.
  mirror=$(grep -rhs '^URIs:.*/debian/*$' /etc/apt/sources.list.d/ | head -n 1 | awk '{print $2}' || true)
  mirror=${QVP_DEBIAN_MIRROR:-${mirror:-http://deb.debian.org/debian}}
  security=${mirror%/debian*}/debian-security
  # deb822 form; apt reads it as such by its .sources ending.
  cat >"$work_dir/apt/qt6-base.sources" <<EOF
Types: deb-src
URIs: $mirror
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: $security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
  apt_options=(-o "Dir::Etc::SourceList=$work_dir/apt/qt6-base.sources" -o "Dir::Etc::SourceParts=-"
               -o "Dir::State::Lists=$work_dir/apt/lists"
               -o "Dir::Cache::Archives=$work_dir/apt/archives"
               -o "Dir::Cache::pkgcache=" -o "Dir::Cache::srcpkgcache=")
  echo "-- fetching qt6-base=$source_version"
  apt-get -q "${apt_options[@]}" update >"$work_dir/apt-update.log" 2>&1 ||
    { cat "$work_dir/apt-update.log" >&2; exit 1; }
  apt-get -q "${apt_options[@]}" source "qt6-base=$source_version"
  touch "$work_dir/source-$source_version.done"
fi
[ -x "$source_dir/configure" ] || { echo "build-qt-windows: no $source_dir/configure" >&2; exit 1; }

# A toolchain file of the Qt build's own, so the project's may change without touching Qt.
build_dir=$work_dir/build
mkdir -p "$build_dir"
cat >"$work_dir/toolchain.cmake" <<EOF
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER /usr/bin/$triple-gcc-posix)
set(CMAKE_CXX_COMPILER /usr/bin/$triple-g++-posix)
set(CMAKE_RC_COMPILER /usr/bin/$triple-windres)
set(CMAKE_AR /usr/bin/$triple-ar CACHE FILEPATH "")
set(CMAKE_RANLIB /usr/bin/$triple-ranlib CACHE FILEPATH "")
set(CMAKE_FIND_ROOT_PATH /usr/$triple $qt_dir)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
EOF

# Configure once per stamp; a build folder configured with the same options goes on as it is.
if [ ! -f "$build_dir/build.ninja" ] || [ "$(cat "$build_dir/quorvex-pal-qt.stamp" 2>/dev/null)" != "$stamp_text" ]; then
  rm -rf "$build_dir"
  mkdir -p "$build_dir"
  echo "-- configuring"
  (cd "$build_dir" &&
    "$source_dir/configure" -prefix "$qt_dir" -qt-host-path /usr "${configure_options[@]}" \
      -- -G Ninja -DCMAKE_TOOLCHAIN_FILE="$work_dir/toolchain.cmake" \
      -DQT_HOST_PATH_CMAKE_DIR="$host_cmake_dir" >"$work_dir/configure.log" 2>&1) ||
    { tail -n 40 "$work_dir/configure.log" >&2; exit 1; }
  printf '%s\n' "$stamp_text" >"$build_dir/quorvex-pal-qt.stamp"
fi
echo "-- building with $jobs jobs (about 25 minutes on 2 cores; progress in $build_dir)"
ninja -C "$build_dir" -j "$jobs"
rm -rf "$qt_dir"
cmake --install "$build_dir" >"$work_dir/install.log"
# The licences a program that links this Qt ships with it: Qt's own and those of the
# libraries bundled in it, kept beside the installed Qt once the source is gone.
notices=$qt_dir/share/quorvex-pal-notices
mkdir -p "$notices/3rdparty"
cp "$source_dir"/LICENSES/{LGPL-3.0-only,GPL-3.0-only,GPL-2.0-only,BSD-3-Clause,MIT}.txt "$notices/"
(cd "$source_dir/src/3rdparty" &&
  find . -maxdepth 2 -type f \( -iname '*licen[cs]e*' -o -iname 'copying*' \) \
    ! -path './android/*' ! -path './gradle/*' ! -path './wasm/*' ! -path './xcb/*' \
    ! -path './VulkanMemoryAllocator/*' -print0 |
  xargs -0 cp --parents -t "$notices/3rdparty")

# The plugins the editor and its tests link in statically.
for plugin in platforms/libqwindows.a platforms/libqoffscreen.a styles/libqwindowsvistastyle.a; do
  [ -f "$qt_dir/plugins/$plugin" ] || { echo "build-qt-windows: no plugins/$plugin" >&2; exit 1; }
done
printf '%s\n' "$stamp_text" >"$stamp"
echo "== Qt for Windows built in $((SECONDS - started)) s: $(du -sh "$qt_dir" | cut -f1) in $qt_dir"
rm -rf "$source_dir" "$build_dir" "$work_dir/apt" "$work_dir"/qt6-base_* "$work_dir"/source-*.done
