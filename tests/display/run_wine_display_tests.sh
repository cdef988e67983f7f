#!/usr/bin/env bash
# The Windows editor on a real X display, as a user under Wine meets it. Runs quorvex-pal.exe
# under Wine on Xvfb (its own server, through xvfb-run), drives it with real input events
# (XTest, through xdotool), and reads the results back from the screen (ImageMagick's import)
# and from the saved image. At 100 % and at 150 % display scale (Windows' LogPixels, 96 and 144
# dots per inch, which Qt turns into its device pixel ratio). Nothing here sleeps for a fixed
# time: every wait polls for what it expects and gives up after a timeout.
#
# usage: run_wine_display_tests.sh QUORVEX_PAL_EXE QVP_DISPLAY_FIXTURE_EXE WINEPREFIX
#
# The Wine prefix is the test's own and is kept between runs (making one takes a while). Only
# in it are the dialog fonts mapped to DejaVu Sans: a fresh prefix has no Windows fonts, and
# "MS Shell Dlg" would fall back to a math font in which edit boxes draw no text. Real Windows
# has those fonts. With QVP_SCREENSHOT_DIR set, a picture of the window at each scale goes there.
set -euo pipefail

if [ $# -ne 3 ]; then
  echo "usage: $0 QUORVEX_PAL_EXE QVP_DISPLAY_FIXTURE_EXE WINEPREFIX" >&2
  exit 2
fi
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
for tool in xvfb-run xdotool import cmp "$wine" "$wineserver"; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (scripts/deps.sh installs it)"; exit 1; }
done

# A display of our own, large enough for the window at 150 %.
if [ "${QVP_DISPLAY_SERVER:-}" != "ours" ]; then
  exec env QVP_DISPLAY_SERVER=ours xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp -noreset" "$0" "$@"
fi

editor=$(realpath "$1")
fixture=$(realpath "$2")
export WINEPREFIX
WINEPREFIX=$(realpath -m "$3")
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" # no Mono or Gecko to offer
work=$(mktemp -d)
editor_pid=""
failures=0
trap 'stop_editor; "$wineserver" -k >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
unset QT_QPA_PLATFORM QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS QT_AUTO_SCREEN_SCALE_FACTOR
unset QT_ENABLE_HIGHDPI_SCALING

# The Windows name of a path on this machine: Wine's drive Z is the root.
windows_path() { printf 'Z:%s' "${1//\//\\}"; }

readonly CAPTION="^Quorvex-Pal: The Sonic Palette Editor$"
readonly ROW_TOPS=(0 136 192 248 304) # swatch rows 1 to 4, in the window's client area
scale=1

# --- Wine ----------------------------------------------------------------------------------

wine_quietly() { "$wine" "$@" </dev/null >/dev/null 2>&1; }

# One server for the prefix while the display is ours, so that each program starts quickly.
# The first process starts background services that keep its outputs open: they get
# /dev/null, never this script's pipes.
start_wine()
{
  "$wineserver" -k >/dev/null 2>&1 || true
  "$wineserver" -w >/dev/null 2>&1 || true
  "$wineserver" -p </dev/null >/dev/null 2>&1
  wine_quietly wineboot -u
}

# The registry of the test's prefix: the dialog fonts, and the display scale in dots per inch.
set_up_prefix()
{
  mkdir -p "$WINEPREFIX"
  start_wine
  local font
  for font in "MS Shell Dlg" "MS Shell Dlg 2" "Tahoma" "Segoe UI"; do
    wine_quietly reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes' \
      /v "$font" /t REG_SZ /d "DejaVu Sans" /f
  done
}

set_scale()
{
  scale=$1
  local dpi
  dpi=$(awk -v s="$scale" 'BEGIN { printf "%d", 96 * s + 0.5 }')
  wine_quietly reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f
  # Read when a program's first window opens; a new server makes sure no cached value stays.
  start_wine
}

# --- helpers, as in the Linux display suite -------------------------------------------------

note() { printf '  %s\n' "$*"; }

fail()
{
  echo "  FAIL: $*"
  [ -s "$work/editor.log" ] && sed 's/^/  editor: /' "$work/editor.log" | tail -20
  import -window root "$work/failure.png" 2>/dev/null &&
    cp "$work/failure.png" "${TMPDIR:-/tmp}/qvp-wine-display-failure.png" &&
    echo "  (the screen is in ${TMPDIR:-/tmp}/qvp-wine-display-failure.png)"
  failures=$((failures + 1))
  return 1
}

poll()
{
  local seconds=$1
  shift
  local tries=$((seconds * 20))
  while ((tries-- > 0)); do
    "$@" && return 0
    sleep 0.05
  done
  return 1
}

color_of() { awk -v e="$1" -v l="$2" -v c="$3" '$1 == e && $2 == l && $3 == c { print $4 }' "$work/colors"; }
px() { awk -v v="$1" -v s="$scale" 'BEGIN { printf "%d", v * s + 0.5 }'; }

visible_windows() { xdotool search --onlyvisible --name "$1" 2>/dev/null; }
window_shown() { [ -n "$(visible_windows "$1")" ]; }
window_gone() { [ -z "$(visible_windows "$1")" ]; }

start_editor()
{
  stop_editor
  local args=() file
  for file in "$@"; do args+=("$(windows_path "$file")"); done
  "$wine" "$editor" "${args[@]}" </dev/null >"$work/editor.log" 2>&1 &
  editor_pid=$!
  poll 60 window_shown "$CAPTION" || { fail "the window did not open"; return 1; }
  window=$(visible_windows "$CAPTION" | head -1)
  focus "$window" || return 1
  # The window's size settles once Windows has told Qt the scale: wait for the width.
  local width_expected
  width_expected=$(px 529)
  width_settled()
  {
    eval "$(xdotool getwindowgeometry --shell "$window")"
    ((WIDTH >= width_expected - 1 && WIDTH <= width_expected + 1))
  }
  poll 10 width_settled ||
    { fail "window width $WIDTH at scale $scale, expected $width_expected"; return 1; }
  # The X window is the Windows window's client area (no window manager draws a frame); the
  # swatches' area is its bottom 345 pixels, under the menu bar.
  client_x=$X
  client_y=$((Y + HEIGHT - $(px 345)))
}

stop_editor()
{
  if [ -n "$editor_pid" ]; then
    kill "$editor_pid" 2>/dev/null || true
    wait "$editor_pid" 2>/dev/null || true
    editor_pid=""
    poll 10 window_gone "$CAPTION" || true
  fi
}

at() { echo "$((client_x + $(px "$1"))) $((client_y + $(px "$2")))"; }
swatch_centre() { at $((8 + 32 * $2 + 16)) $((${ROW_TOPS[$1]} + 16)); }
sample_centre() { at 480 40; }

pixel()
{
  import -window root -crop "1x1+$1+$2" -depth 8 txt:- | awk 'NR == 2 { print substr($3, 2, 6) }'
}
pixel_is() { [ "$(pixel "$1" "$2")" = "$3" ]; }

expect_swatch()
{
  local row=$1 index=$2 want=$3
  # shellcheck disable=SC2046 # x and y
  poll 10 pixel_is $(swatch_centre "$row" "$index") "$want" ||
    fail "swatch $row/$index shows $(pixel $(swatch_centre "$row" "$index")), expected $want"
}

files_equal() { cmp -s "$1" "$2"; }

key() { xdotool key --clearmodifiers "$@"; }
focus() { timeout 10 xdotool windowfocus --sync "$1" || fail "window $1 did not take the focus"; }
pointer_to() { timeout 10 xdotool mousemove --sync "$1" "$2" || fail "the pointer did not move"; }
click_at() { pointer_to "$1" "$2" && xdotool click "$3"; }

run()
{
  echo "== $1"
  local before=$failures
  "$1" || true
  ((failures == before)) && note "ok"
  stop_editor
}

# --- scenarios -----------------------------------------------------------------------------

# A file named on the command line loads, and every swatch of the first entry's four lines
# shows the image's color on the screen.
swatches_show_the_image()
{
  start_editor "$work/files/sonic.bin" || return
  expect_swatch 1 0 "$(color_of 1 1 0)" || return
  local row index
  for row in 1 2 3 4; do
    for ((index = 0; index < 16; index++)); do
      expect_swatch "$row" "$index" "$(color_of 1 "$row" "$index")" || return
    done
  done
  if [ -n "${QVP_SCREENSHOT_DIR:-}" ]; then
    mkdir -p "$QVP_SCREENSHOT_DIR"
    local name
    name=$QVP_SCREENSHOT_DIR/quorvex-pal-wine-$(awk -v s="$scale" 'BEGIN { printf "%d", 100 * s }').png
    import -window "$window" "$name" && note "window picture: $name"
  fi
}

# A right click picks a color, a left click stores it, Ctrl+S writes exactly the bytes the
# Linux build writes for the same edit.
pick_store_and_save()
{
  mkdir -p "$work/pick" && cp "$work/files/sonic.bin" "$work/pick/"
  start_editor "$work/pick/sonic.bin" || return
  expect_swatch 1 0 "$(color_of 1 1 0)" || return
  local picked
  picked=$(color_of 1 1 2)
  # shellcheck disable=SC2046
  click_at $(swatch_centre 1 2) 3
  # shellcheck disable=SC2046
  poll 10 pixel_is $(sample_centre) "$picked" || { fail "the sample does not show $picked"; return; }
  # shellcheck disable=SC2046
  click_at $(swatch_centre 2 5) 1
  expect_swatch 2 5 "$picked" || return
  key ctrl+s
  poll 10 files_equal "$work/pick/sonic.bin" "$work/files/pick.expected.bin" ||
    fail "the saved image differs from the expected one"
}

# Ctrl+O opens Windows' own Load dialog; a path typed into its file-name box and Return load
# the image.
typed_load_in_the_native_dialog()
{
  mkdir -p "$work/typed" && cp "$work/files/sonic.bin" "$work/typed/"
  start_editor || return
  key ctrl+o
  poll 20 window_shown '^Load Rom\.\.\.$' || { fail "the Load ROM dialog did not open"; return; }
  local dialog
  dialog=$(visible_windows '^Load Rom\.\.\.$' | head -1)
  focus "$dialog" || return
  xdotool type --delay 20 "$(windows_path "$work/typed/sonic.bin")"
  key Return
  poll 20 window_gone '^Load Rom\.\.\.$' || { fail "the Load ROM dialog did not close"; return; }
  expect_swatch 1 0 "$(color_of 1 1 0)" || return
  expect_swatch 4 15 "$(color_of 1 4 15)"
}

# Help > How to use ? through the menu's access keys, closed with Escape.
how_to_use_by_keyboard()
{
  start_editor "$work/files/sonic.bin" || return
  expect_swatch 1 0 "$(color_of 1 1 0)" || return
  key alt+h
  key h
  poll 10 window_shown '^How to use \?$' || { fail "How to use ? did not open"; return; }
  focus "$(visible_windows '^How to use \?$' | head -1)" || return
  key Escape
  poll 10 window_gone '^How to use \?$' || fail "Escape did not close How to use ?"
}

# --- the run -------------------------------------------------------------------------------

echo "-- preparing the Wine prefix $WINEPREFIX"
set_up_prefix
mkdir -p "$work/files"
"$wine" "$fixture" "$(windows_path "$work/files")" </dev/null 2>"$work/fixture.log" |
  tr -d '\r' >"$work/colors" || { cat "$work/fixture.log"; echo "FAIL: the fixture failed"; exit 1; }
[ -s "$work/colors" ] || { echo "FAIL: the fixture wrote no colors"; exit 1; }

for s in 1 1.5; do
  echo "-- at $(awk -v s="$s" 'BEGIN { printf "%d", 100 * s }') % scale"
  set_scale "$s"
  run swatches_show_the_image
  if [ "$s" = 1 ]; then
    run pick_store_and_save
    run typed_load_in_the_native_dialog
    run how_to_use_by_keyboard
  fi
done

if ((failures)); then
  echo "$failures Wine display scenario(s) failed"
  exit 1
fi
echo "All Wine display scenarios passed"
