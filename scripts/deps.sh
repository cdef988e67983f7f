#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, skipping apt when all are there.
set -euo pipefail

# blastem: the display tests' play-test starts it on a synthetic image (and ./run's editor finds
# it for a play-test).
packages=(cmake ninja-build g++ qt6-base-dev libgtest-dev libgmock-dev libbenchmark-dev libstb-dev
          xvfb xauth xdotool imagemagick desktop-file-utils appstream blastem
          clang-format clang-14 libclang-rt-14-dev ccache)
# The Windows cross build and its tests under Wine: wanted, but the rest works without them.
# dpkg-dev lets apt-get fetch and unpack Qt's source for the static Qt for Windows
# (scripts/build-qt-windows.sh); the Qt host tools (moc, rcc, uic) come with qt6-base-dev.
windows_packages=(g++-mingw-w64-x86-64-posix wine64 googletest dpkg-dev debian-archive-keyring
                  fonts-dejavu-core)

missing_of() {
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || echo "$p"
  done
}

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
updated=false
apt_install() {
  if [ "$updated" = false ]; then
    "${sudo_cmd[@]}" apt-get update -qq
    updated=true
  fi
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "$@" </dev/null
}

mapfile -t missing < <(missing_of "${packages[@]}")
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  apt_install "${missing[@]}"
fi

mapfile -t missing < <(missing_of "${windows_packages[@]}")
if ((${#missing[@]})); then
  echo "Installing for the Windows build: ${missing[*]}"
  apt_install "${missing[@]}" ||
    echo "Could not install ${missing[*]}: the Windows part of ./test will be skipped"
fi
