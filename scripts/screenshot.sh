#!/usr/bin/env bash
# Builds the editor and saves a picture of its window, loaded with a small synthetic image and
# the real label files, as docs/screenshot.png, and one of the editor beside the level preview
# on a synthetic level as docs/screenshot-preview.png. Needs no display: it runs under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
build=${QVP_BUILD_DIR:-build} # the build directory to use
cmake -S . -B "$build" -G Ninja >/dev/null
cmake --build "$build" -j "$(nproc)" --target qvp-screenshot
mkdir -p docs
xvfb-run -a -s "-screen 0 1920x1080x24" "$build/tests/ui/qvp-screenshot" docs/screenshot.png \
  docs/screenshot-preview.png
echo "Wrote docs/screenshot.png and docs/screenshot-preview.png"
