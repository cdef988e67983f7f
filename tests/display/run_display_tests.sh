#!/usr/bin/env bash
# The editor on a real X display. Runs the built program under Xvfb (its own server, through
# xvfb-run), drives it with real input events (XTest, through xdotool), and reads the results
# back from the screen (ImageMagick's import) and from the saved image. Nothing here sleeps for
# a fixed time: every wait polls for what it expects and gives up after a timeout.
#
# usage: run_display_tests.sh QUORVEX_PAL QVP_DISPLAY_FIXTURE
set -euo pipefail

if [ $# -ne 2 ]; then
  echo "usage: $0 QUORVEX_PAL QVP_DISPLAY_FIXTURE" >&2
  exit 2
fi
for tool in xvfb-run xdotool import cmp; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (scripts/deps.sh installs it)"; exit 1; }
done

# A display of our own, large enough for the window and the level preview beside it at scale 2.
if [ "${QVP_DISPLAY_SERVER:-}" != "ours" ]; then
  # -noreset: the server must not restart each time the last editor closes, or the next one
  # cannot connect while it does.
  exec env QVP_DISPLAY_SERVER=ours xvfb-run -a -s "-screen 0 2560x1600x24 -nolisten tcp -noreset" "$0" "$@"
fi

editor=$(realpath "$1")
fixture=$(realpath "$2")
work=$(mktemp -d)
editor_pid=""
emulator_pid=""
failures=0
trap 'stop_editor; rm -rf "$work"' EXIT

# The editor sees a home, data and runtime folder of its own: no label file of the user's,
# nothing written outside the work folder.
export HOME=$work/home XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config
export XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$HOME" "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
export QT_QPA_PLATFORM=xcb
unset QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS QT_AUTO_SCREEN_SCALE_FACTOR QT_ENABLE_HIGHDPI_SCALING

"$fixture" "$work/files" >"$work/colors"

readonly CAPTION="^Quorvex-Pal: The Sonic Palette Editor$"
readonly PREVIEW_CAPTION="^Level preview$"
readonly ROW_TOPS=(0 136 192 248 304) # swatch rows 1 to 4, in the window's client area
scale=1

# --- helpers -------------------------------------------------------------------------------

note() { printf '  %s\n' "$*"; }

# Ends the current scenario as failed; the next one starts afresh.
fail()
{
  echo "  FAIL: $*"
  [ -s "$work/editor.log" ] && sed 's/^/  editor: /' "$work/editor.log" | tail -20
  import -window root "$work/failure.png" 2>/dev/null &&
    cp "$work/failure.png" "${TMPDIR:-/tmp}/qvp-display-failure.png" &&
    echo "  (the screen is in ${TMPDIR:-/tmp}/qvp-display-failure.png)"
  failures=$((failures + 1))
  return 1
}

# Runs a command until it succeeds, every 50 ms, for at most `seconds` (a command that takes
# long itself is tried fewer times).
poll()
{
  local seconds=$1
  shift
  local tries=$((seconds * 20)) end=$((SECONDS + seconds + 1))
  while ((tries-- > 0 && SECONDS < end)); do
    "$@" && return 0
    sleep 0.05
  done
  return 1
}

# The screen color of a swatch of the fixture's image: entry line color -> RRGGBB.
color_of() { awk -v e="$1" -v l="$2" -v c="$3" '$1 == e && $2 == l && $3 == c { print $4 }' "$work/colors"; }

# Device pixels of a length in the window's pixels at the current scale.
px() { awk -v v="$1" -v s="$scale" 'BEGIN { printf "%d", v * s + 0.5 }'; }

visible_windows() { xdotool search --onlyvisible --name "$1" 2>/dev/null; }
window_shown() { [ -n "$(visible_windows "$1")" ]; }
window_gone() { [ -z "$(visible_windows "$1")" ]; }

start_editor()
{
  stop_editor
  QT_SCALE_FACTOR=$scale "$editor" "$@" >"$work/editor.log" 2>&1 &
  editor_pid=$!
  poll 20 window_shown "$CAPTION" || { fail "the window did not open"; return 1; }
  window=$(visible_windows "$CAPTION" | head -1)
  focus "$window" || return 1
  eval "$(xdotool getwindowgeometry --shell "$window")"
  # The client area is the bottom 345 pixels of the window, under the menu bar.
  client_x=$X
  client_y=$((Y + HEIGHT - $(px 345)))
}

stop_editor()
{
  if [ -n "$editor_pid" ]; then
    kill "$editor_pid" 2>/dev/null || true
    wait "$editor_pid" 2>/dev/null || true
    editor_pid=""
  fi
  # An emulator that a play-test started: the editor leaves it running. It is no child of this
  # script, so it is watched through /proc; SIGKILL when SIGTERM has not ended it.
  if [ -n "$emulator_pid" ]; then
    kill "$emulator_pid" 2>/dev/null || true
    process_gone() { [ ! -e "/proc/$1" ] || grep -q '^State:[[:space:]]*Z' "/proc/$1/status" 2>/dev/null; }
    poll 5 process_gone "$emulator_pid" || kill -KILL "$emulator_pid" 2>/dev/null || true
    emulator_pid=""
  fi
}

# Screen position of a point given in the client area's pixels.
at() { echo "$((client_x + $(px "$1"))) $((client_y + $(px "$2")))"; }
swatch_centre() { at $((8 + 32 * $2 + 16)) $((${ROW_TOPS[$1]} + 16)); }
sample_centre() { at 480 40; }
list_centre() { at 264 98; }

# RRGGBB of one screen pixel.
pixel()
{
  import -window root -crop "1x1+$1+$2" -depth 8 txt:- | awk 'NR == 2 { print substr($3, 2, 6) }'
}
pixel_is() { [ "$(pixel "$1" "$2")" = "$3" ]; }

# Waits until the pixel at the centre of swatch (row, index) shows RRGGBB.
expect_swatch()
{
  local row=$1 index=$2 want=$3
  # shellcheck disable=SC2046 # x and y
  poll 5 pixel_is $(swatch_centre "$row" "$index") "$want" ||
    fail "swatch $row/$index shows $(pixel $(swatch_centre "$row" "$index")), expected $want"
}

# Pixels along a line of the screen as runs "RRGGBBxCOUNT", one per line.
runs()
{
  import -window root -crop "$1x$2+$3+$4" -depth 8 txt:- |
    awk 'NR > 1 { c = substr($3, 2, 6); if (c == last) n++; else { if (n) print last "x" n; last = c; n = 1 } }
         END { print last "x" n }'
}

files_equal() { cmp -s "$1" "$2"; }

key() { xdotool key --clearmodifiers "$@"; }
# xdotool's --sync waits for the server to report the change; bounded, like every other wait.
focus() { timeout 10 xdotool windowfocus --sync "$1" || fail "window $1 did not take the focus"; }
pointer_to() { timeout 10 xdotool mousemove --sync "$1" "$2" || fail "the pointer did not move"; }
click_at() { pointer_to "$1" "$2" && xdotool click "$3"; }

# Load ROM... by keyboard, a name typed into the dialog's file-name box and Return.
typed_load()
{
  key ctrl+o
  poll 10 window_shown '^Load Rom\.\.\.$' || { fail "the Load ROM dialog did not open"; return 1; }
  local dialog
  dialog=$(visible_windows '^Load Rom\.\.\.$' | head -1)
  xdotool type --delay 5 "$1"
  key Return
  dialog_gone() { ! visible_windows '^Load Rom\.\.\.$' | grep -qx "$dialog"; }
  poll 10 dialog_gone || { fail "the Load ROM dialog did not close"; return 1; }
}

# QVP_DISPLAY_ONLY=WORD runs only the scenarios whose names hold WORD.
run()
{
  [[ "$1" == *"${QVP_DISPLAY_ONLY:-}"* ]] || return 0
  echo "== $1"
  local before=$failures
  "$1" || true
  ((failures == before)) && note "ok"
  stop_editor
}

# Joins neighbouring runs of one color: "AxN AxM" becomes "Ax(N+M)".
merge_runs()
{
  # Colors compare as text ($1 ""): awk would take "00E020" and "000000" for the number 0.
  tr ' ' '\n' | awk -F x 'NF == 2 { c = $1 ""; if (c == last) n += $2; else { if (n) printf "%sx%d ", last, n; last = c; n = $2 } }
                          END { printf "%sx%d ", last, n }'
}

# Every row of a screen rectangle as its runs "RRGGBBxCOUNT ...", one line per row.
row_runs()
{
  import -window root -crop "$1x$2+$3+$4" -depth 8 txt:- |
    awk 'BEGIN { y = -1 }
         NR > 1 { split($1, p, /[,:]/); c = substr($3, 2, 6)
                  if (p[2] != y) { if (NR > 2) print line " " last "x" n; y = p[2]; line = ""; last = c; n = 1; next }
                  if (c == last) n++; else { line = line " " last "x" n; last = c; n = 1 } }
         END { print line " " last "x" n }' | sed 's/^ *//'
}

# The runs that a file of rows of colors (the fixture's view.txt) shows on screen when each of
# its pixels covers `scale` x `scale` device pixels.
view_runs()
{
  # Colors compare as text: awk would take "00E020" and "000000" for the number 0.
  awk -v p="$2" '{ line = ""; n = 0; last = ""
                   for (i = 1; i <= NF; i++) { c = $i ""; if (c == last) n++; else { if (n) line = line " " last "x" n * p; last = c; n = 1 } }
                   line = substr(line " " last "x" n * p, 2)
                   for (k = 0; k < p; k++) print line }' "$1"
}

# Where the top-left pixel of a view file shows inside a screen rectangle (x y, in the
# rectangle), found by the runs of its first row after the first one; nothing when not shown.
find_view()
{
  local file=$1 p=$2 w=$3 h=$4 x=$5 y=$6
  local first target
  first=$(view_runs "$file" "$p" | head -1)
  target=$(echo "$first" | cut -d' ' -f2-21)
  import -window root -crop "${w}x${h}+${x}+${y}" -depth 8 txt:- |
    awk -v target="$target" -v lead="${first%% *}" '
      function check(   i, k, s) {
        for (i = 2; i + 19 <= runs; i++) {
          s = col[i] "x" len[i]
          for (k = 1; k < 20; k++) s = s " " col[i + k] "x" len[i + k]
          if (s == target) { split(lead, l, "x"); print start[i] - l[2], row; exit }
        }
      }
      NR > 1 { split($1, p, /[,:]/); c = substr($3, 2, 6)
               if (p[2] != row) { if (runs) check(); row = p[2]; runs = 0 }
               if (runs && col[runs] == c) len[runs]++; else { runs++; col[runs] = c; len[runs] = 1; start[runs] = p[1] } }
      END { if (runs) check() }'
}

# The preview shows exactly the view file: every level pixel as `scale` x `scale` device
# pixels of its color, nothing smoothed, nothing missing.
preview_shows()
{
  local file=$1 p=$2
  local got want
  got=$(row_runs $((320 * p)) $((224 * p)) $((view_x)) $((view_y)))
  want=$(view_runs "$file" "$p")
  [ "$got" = "$want" ] && return 0
  # The first row that differs, for the failure's message.
  first_difference=$(diff <(echo "$want") <(echo "$got") | grep "^[<>]" | head -4 | cut -c1-200)
  return 1
}

# --- scenarios -----------------------------------------------------------------------------

# After a typed load, the very first wheel turn on the list and the very first swatch click
# take effect (a file dialog kept between uses left its completion popup holding the pointer).
typed_load_then_first_wheel_and_click()
{
  mkdir -p "$work/typed" && cp "$work/files/sonic.bin" "$work/typed/"
  start_editor || return
  typed_load "$work/typed/sonic.bin" || return
  expect_swatch 1 0 "$(color_of 1 1 0)" || return
  # shellcheck disable=SC2046
  click_at $(list_centre) 5 || return # one turn of the wheel, downwards
  expect_swatch 1 0 "$(color_of 2 1 0)" || return
  # shellcheck disable=SC2046
  click_at $(swatch_centre 1 3) 1 # stores the picker's black
  expect_swatch 1 3 000000 || return
  key ctrl+s
  poll 5 files_equal "$work/typed/sonic.bin" "$work/files/wheel.expected.bin" ||
    fail "the saved image differs from the expected one"
}

# A file named on the command line loads; a right click picks a color, a left click stores it,
# Save changes writes exactly the expected bytes.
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
  poll 5 pixel_is $(sample_centre) "$picked" || { fail "the sample does not show $picked"; return; }
  # shellcheck disable=SC2046
  click_at $(swatch_centre 2 5) 1
  expect_swatch 2 5 "$picked" || return
  key ctrl+s
  poll 5 files_equal "$work/pick/sonic.bin" "$work/files/pick.expected.bin" ||
    fail "the saved image differs from the expected one"
}

# The game prompt and the message boxes, answered with the keyboard alone.
prompt_and_messages_by_keyboard()
{
  start_editor "$work/files/unknown.bin" || return
  poll 10 window_shown '^Unrecognized ROM$' || { fail "the game prompt did not open"; return; }
  # Opened as the window came up; with no window manager to give it the focus, give it here.
  focus "$(visible_windows '^Unrecognized ROM$' | head -1)" || return
  key ctrl+a
  xdotool type --delay 5 1
  key Return
  poll 10 window_gone '^Unrecognized ROM$' || { fail "the game prompt did not close"; return; }
  # The focus went with the prompt; a window manager would give it back to the window.
  focus "$window" || return
  expect_swatch 1 0 "$(color_of 1 1 0)" || return

  # An image whose table gives no palette: a message after the load, closed with Return.
  typed_load "$work/files/notable.bin" || return
  poll 10 window_shown '^Load Rom\.\.\.$' || { fail "no message after a load without palettes"; return; }
  key Return
  poll 10 window_gone '^Load Rom\.\.\.$' || { fail "Return did not close the message"; return; }
  focus "$window" || return
  expect_swatch 2 0 FF00FF || return

  # Help > How to use ? through the menu's access keys, closed with Escape.
  key alt+h
  key h
  poll 10 window_shown '^How to use \?$' || { fail "How to use ? did not open"; return; }
  key Escape
  poll 10 window_gone '^How to use \?$' || fail "Escape did not close How to use ?"
}

# The grid from the keyboard: Tab reaches it, the arrows move, Shift+Space picks, Space
# stores. The focus ring leaves the swatch's color at its centre.
swatches_by_keyboard()
{
  start_editor "$work/files/sonic.bin" || return
  expect_swatch 1 0 "$(color_of 1 1 0)" || return
  # From the red scroll bar: its box, green, its box, blue, its box, the list, the grid.
  key Tab Tab Tab Tab Tab Tab Tab
  key Right Right Down     # swatch 2/2
  key shift+space          # picks its color
  local picked
  picked=$(color_of 1 2 2)
  # shellcheck disable=SC2046
  poll 5 pixel_is $(sample_centre) "$picked" || { fail "Shift+Space did not pick $picked"; return; }
  key Right space          # stores it into swatch 2/3, which keeps the focus
  expect_swatch 2 3 "$picked" || return
  # The ring lies inside the border: two pixels in from the swatch's left edge.
  local x y
  read -r x y <<<"$(at $((8 + 32 * 3 + 2)) $((${ROW_TOPS[2]} + 16)))"
  local ring
  ring=$(pixel "$x" "$y")
  [ "$ring" != "$picked" ] || { fail "no focus ring on the focused swatch"; return; }
  # The context-menu key picks as the right button does.
  key Up Menu              # swatch 1/3
  picked=$(color_of 1 1 3)
  # shellcheck disable=SC2046
  poll 5 pixel_is $(sample_centre) "$picked" || fail "the context-menu key did not pick $picked"
}

# The window's size, and every pixel across a row of swatches and down one swatch: each
# swatch fills whole device pixels, a one-pixel border, no sliver of a neighbour, nothing
# missing or bleeding below.
pixels_at_scale()
{
  start_editor "$work/files/sonic.bin" || return
  expect_swatch 1 0 "$(color_of 1 1 0)" || return
  local width_expected
  width_expected=$(px 529)
  ((WIDTH >= width_expected - 1 && WIDTH <= width_expected + 1)) ||
    { fail "window width $WIDTH at scale $scale, expected $width_expected"; return; }
  ((HEIGHT > $(px 345) + $(px 10))) || { fail "window height $HEIGHT at scale $scale"; return; }

  local row=2 border=303030 expected="" i left right y
  for ((i = 0; i < 16; i++)); do
    left=$(px $((8 + 32 * i)))
    right=$(px $((8 + 32 * (i + 1))))
    expected+="${border}x1 $(color_of 1 "$row" "$i")x$((right - left - 2)) ${border}x1 "
  done
  expected=$(echo "$expected" | merge_runs)
  left=$(px 8)
  right=$(px 520)
  y=$((client_y + $(px $((${ROW_TOPS[row]} + 16)))))
  # shellcheck disable=SC2046
  local across
  across=$(runs $((right - left)) 1 $((client_x + left)) "$y" | tr '\n' ' ')
  [ "$across" = "$expected" ] ||
    { fail "row $row at scale $scale reads: $across"; note "expected: $expected"; return; }

  # Down swatch 2/7, from two pixels above it to two below.
  local top bottom x column want
  top=$(px "${ROW_TOPS[row]}")
  bottom=$(px $((${ROW_TOPS[row]} + 32)))
  x=$((client_x + $(px $((8 + 32 * 7 + 16)))))
  want=$(color_of 1 "$row" 7)
  column=$(runs 1 $((bottom - top + 4)) "$x" $((client_y + top - 2)) | tr '\n' ' ')
  # The background above and below (its first and last runs; the window's own rounding may
  # shift the swatch by a pixel) around exactly one swatch.
  local background=${column%%x*} inside
  inside=$(echo "$column" | awk -v b="$background" '{ if ($1 ~ "^" b "x" && $NF ~ "^" b "x") { $1 = ""; $NF = ""; print } }' | xargs)
  expected="${border}x1 ${want}x$((bottom - top - 2)) ${border}x1"
  [ "$inside" = "$expected" ] ||
    { fail "swatch $row/7 at scale $scale reads down: $column"; note "expected: $expected"; }
}

# The level preview: F5 opens it, Escape closes it, View > Level preview opens it again beside
# the editor; it shows the start view of entry 4's first act at 2x in whole device pixels; a
# store into the entry changes exactly the pixels that use the cell.
preview_opens_and_follows_a_store()
{
  start_editor "$work/files/level.bin" || return
  # Entry 4: three turns of the wheel on the list.
  # shellcheck disable=SC2046
  pointer_to $(list_centre) || return
  xdotool click --repeat 3 --delay 50 5
  key F5
  poll 10 window_shown "$PREVIEW_CAPTION" || { fail "F5 did not open the level preview"; return; }
  local preview
  preview=$(visible_windows "$PREVIEW_CAPTION" | head -1)
  focus "$preview" || return
  key Escape
  poll 10 window_gone "$PREVIEW_CAPTION" || { fail "Escape did not close the level preview"; return; }
  focus "$window" || return
  key alt+v
  key l
  poll 10 window_shown "$PREVIEW_CAPTION" || { fail "View > Level preview did not open it"; return; }
  preview=$(visible_windows "$PREVIEW_CAPTION" | head -1)

  # Device pixels per level pixel at 2x.
  local p
  p=$(awk -v s="$scale" 'BEGIN { printf "%d", 2 * s + 0.5 }')
  local where=""
  find_it()
  {
    eval "$(xdotool getwindowgeometry --shell "$preview" | sed 's/^/P_/')"
    where=$(find_view "$work/files/view.txt" "$p" "$P_WIDTH" "$P_HEIGHT" "$P_X" "$P_Y")
    [ -n "$where" ]
  }
  poll 10 find_it || { fail "the preview does not show the start view at scale $scale"; return; }
  read -r view_x view_y <<<"$where"
  view_x=$((P_X + view_x))
  view_y=$((P_Y + view_y))
  # The main window stays where it was, beside the preview.
  ((P_X >= X + WIDTH)) || { fail "the preview covers the editor's window"; return; }
  preview_shows "$work/files/view.txt" "$p" ||
    { fail "the start view's pixels differ at scale $scale"; note "$first_difference"; return; }

  # The picker holds black: a left click stores it into entry 4's line 1.
  local color
  color=$(cat "$work/files/stored-color.txt")
  # shellcheck disable=SC2046
  click_at $(swatch_centre 1 "$color") 1 || return
  expect_swatch 1 "$color" 000000 || return
  # The swatch under the pointer or with the focus marks its pixels: take both away from it.
  key Tab
  # shellcheck disable=SC2046
  pointer_to $(sample_centre) || return
  poll 5 preview_shows "$work/files/view-stored.txt" "$p" ||
    { fail "after the store the preview's pixels differ at scale $scale"; note "$first_difference"; }
}

# A click stores black into a swatch; Ctrl+Z gives it back every pixel it had before, border
# included; Ctrl+Shift+Z stores it again.
undo_restores_the_swatch_pixels()
{
  start_editor "$work/files/sonic.bin" || return
  expect_swatch 1 0 "$(color_of 1 1 0)" || return
  local x y size before now=""
  read -r x y <<<"$(at $((8 + 32 * 6)) "${ROW_TOPS[2]}")"
  size=$(px 32)
  before=$(row_runs "$size" "$size" "$x" "$y")
  # shellcheck disable=SC2046
  click_at $(swatch_centre 2 6) 1 || return # stores the picker's black
  expect_swatch 2 6 000000 || return
  key ctrl+z
  expect_swatch 2 6 "$(color_of 1 2 6)" || return
  # The click gave the swatch the focus and its ring: Tab takes the focus out of the grid.
  key Tab
  # shellcheck disable=SC2046
  pointer_to $(sample_centre) || return
  same_pixels() { now=$(row_runs "$size" "$size" "$x" "$y"); [ "$now" = "$before" ]; }
  poll 5 same_pixels ||
    { fail "after Ctrl+Z swatch 2/6 differs at scale $scale"; note "before: $(echo "$before" | head -3 | tr '\n' '/')"; note "now: $(echo "$now" | head -3 | tr '\n' '/')"; return; }
  key ctrl+shift+z
  expect_swatch 2 6 000000
}

# F9 on a bootable image after a store: the first play-test finds blastem, starts it on a copy
# in the temporary folder that is byte for byte the expected image (the image itself stays as
# it was), and blastem fills its screen with the stored color (red would mean a checksum that
# does not add up). The editor exits without waiting for it, and its copy goes with it.
play_test_in_blastem()
{
  local blastem
  blastem=$(PATH=$PATH:/usr/games:/usr/local/games command -v blastem) ||
    { note "skipped: blastem is not installed (scripts/deps.sh installs it)"; return 0; }
  mkdir -p "$work/play" "$work/tmp" "$work/bin" && cp "$work/files/boot.bin" "$work/play/"
  # The blastem that the editor finds first on the PATH: the real one under a name that
  # notes its process, which the scenario ends (the editor leaves it running).
  printf '#!/bin/sh\necho $$ >"%s"\nexec "%s" "$@"\n' "$work/emulator.pid" "$blastem" >"$work/bin/blastem"
  chmod +x "$work/bin/blastem"
  # blastem stops when it has no sound device; Xvfb machines have none.
  PATH=$work/bin:$PATH SDL_AUDIODRIVER=dummy TMPDIR=$work/tmp start_editor "$work/play/boot.bin" ||
    return
  expect_swatch 1 0 "$(color_of 1 1 0)" || return
  # The picker to levels 7, 0, 7 through the red and blue boxes, then a store into 1/0.
  local box
  for box in "408 17" "408 65"; do
    # shellcheck disable=SC2046,SC2086
    click_at $(at $box) 1 || return
    key ctrl+a
    xdotool type --delay 5 7
  done
  # shellcheck disable=SC2046
  poll 5 pixel_is $(sample_centre) E000E0 || { fail "the picker does not show E000E0"; return; }
  # shellcheck disable=SC2046
  click_at $(swatch_centre 1 0) 1 || return
  expect_swatch 1 0 E000E0 || return
  key F9
  poll 30 window_shown "BlastEm" || { fail "F9 started no blastem window"; return; }
  emulator_pid=$(cat "$work/emulator.pid" 2>/dev/null || true)
  local emulator
  emulator=$(visible_windows "BlastEm" | head -1)
  local copy
  copy=$(find "$work/tmp" -path "*/quorvex-pal-play-test-*/boot.bin" | head -1)
  [ -n "$copy" ] || { fail "no copy in the temporary folder"; return; }
  files_equal "$copy" "$work/files/boot.expected.bin" || { fail "the play-test copy differs from the expected image"; return; }
  files_equal "$work/play/boot.bin" "$work/files/boot.bin" || { fail "the play-test changed the image"; return; }
  # 3-bit level 7 shows as FF in blastem, 0 as 00.
  magenta_at_centre()
  {
    eval "$(xdotool getwindowgeometry --shell "$emulator" | sed 's/^/E_/')"
    screen_color=$(pixel $((E_X + E_WIDTH / 2)) $((E_Y + E_HEIGHT / 2)))
    [[ "$screen_color" =~ ^[0-9A-F]{6}$ ]] || return 1
    local r=$((16#${screen_color:0:2})) g=$((16#${screen_color:2:2})) b=$((16#${screen_color:4:2}))
    ((r >= 0xF0 && g <= 0x10 && b >= 0xF0))
  }
  local screen_color=""
  poll 20 magenta_at_centre || { fail "blastem shows $screen_color, not the stored FF00FF"; return; }
  # File > Exit: the editor ends, the emulator goes on, the copy's folder is gone.
  focus "$window" || return
  key ctrl+q
  editor_gone() { ! kill -0 "$editor_pid" 2>/dev/null; }
  poll 10 editor_gone || { fail "the editor did not exit"; return; }
  wait "$editor_pid" 2>/dev/null || true
  editor_pid=""
  [ -z "$(find "$work/tmp" -name "quorvex-pal-play-test-*")" ] || fail "the play-test's copy outlived the editor"
  window_shown "BlastEm" || fail "blastem did not outlive the editor"
}

run typed_load_then_first_wheel_and_click
run pick_store_and_save
run prompt_and_messages_by_keyboard
run swatches_by_keyboard
run play_test_in_blastem
for scale in 1 2 1.5; do
  echo "-- at scale $scale"
  run pixels_at_scale
  run undo_restores_the_swatch_pixels
  run preview_opens_and_follows_a_store
done
scale=1

if ((failures)); then
  echo "$failures display scenario(s) failed"
  exit 1
fi
echo "All display scenarios passed"
