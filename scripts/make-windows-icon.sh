#!/usr/bin/env bash
# Writes packaging/windows/quorvex-pal.ico, the editor's icon as a Windows resource, from the
# icon theme's images that the Linux build draws (build/ui/icons, target quorvex-pal-icons).
# The cross build cannot run the drawing code, so the .ico is kept in the repository;
# `--check` (a test of the Linux build) fails when it no longer matches the drawing.
#
#   scripts/make-windows-icon.sh [--check] [ICON_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."

check=false
if [ "${1:-}" = "--check" ]; then
  check=true
  shift
fi
icon_dir=${1:-build/ui/icons}
ico=packaging/windows/quorvex-pal.ico
# The sizes Windows asks for most: small icons, the taskbar, Explorer's views. Each one is
# drawn at its own size, never scaled.
sizes=(16 32 48 64 256)

pngs=()
for size in "${sizes[@]}"; do
  png=$icon_dir/${size}x${size}/apps/quorvex-pal.png
  [ -f "$png" ] || { echo "no $png: build the target quorvex-pal-icons first" >&2; exit 1; }
  pngs+=("$png")
done

if [ "$check" = false ]; then
  convert "${pngs[@]}" "$ico"
  echo "wrote $ico"
  exit 0
fi

frames=$(identify -format '%w\n' "$ico" | tr '\n' ' ')
[ "$frames" = "${sizes[*]} " ] || { echo "$ico holds sizes $frames, expected ${sizes[*]}"; exit 1; }
for i in "${!sizes[@]}"; do
  differing=$(compare -metric AE "${pngs[$i]}" "$ico[$i]" null: 2>&1 || true)
  if [ "$differing" != 0 ]; then
    echo "$ico: the ${sizes[$i]} pixel image differs from the drawing in $differing pixels;"
    echo "run scripts/make-windows-icon.sh after building quorvex-pal-icons"
    exit 1
  fi
done
echo "$ico matches the drawn icon"
