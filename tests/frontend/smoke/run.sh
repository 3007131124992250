#!/usr/bin/env bash
# Smoke test of the program in a real window under Xvfb.
# First sight on a fresh machine, asked for a window far larger than the screen: the window and
# the information box asking for the game folder are both on the screen; Return dismisses the
# box, the title asks for a drop, and SIGTERM ends the program as a signal does within a second.
# Once more at scale 1, where the box must still be on the screen and centred on it, SIGINT while
# the box is up ends the program and the box within a second.
# On SDL's offscreen driver with the X display still there, the box's text goes to standard error
# (SDL's own fallback box would crash on that driver's window) and the program ends with code 1.
# Then the program on the stub guest at scale 1: the A key held with xdotool, screenshots of the
# window compared with the stub's pattern (a blue square while A is held, white once released),
# and Escape, which must end the program with exit code 0.
# Exits 77 (skipped) when Xvfb or the tools are missing.
set -euo pipefail

program=$1
. "$(dirname "$0")/../support/xvfb.sh"
require_window_tools
work=$(mktemp -d)
trap stop_window_test EXIT
start_xvfb

main_title='^Vorthane \(recompiled\)$'

# Finds the information box: the second window with the program's title (it has no class).
find_box() {
  box=""
  for _ in $(seq 100); do
    # A window that goes while xwininfo reads the tree fails it: the tree is read again.
    box=$(xwininfo -root -tree 2>/dev/null | sed -n 's/^ *\(0x[0-9a-f]*\) "Vorthane (recompiled)": ().*/\1/p' | head -n1 || true)
    [ -n "$box" ] && return 0
    sleep 0.1
  done
  echo "no information box asking for the game folder"
  cat "$work/first.log"
  exit 1
}

# Fails unless window $1 ($2 names it) lies wholly on the 640 x 480 screen.
expect_on_screen() {
  local geometry x y w h
  geometry=$(xwininfo -id "$1")
  x=$(sed -n 's/.*Absolute upper-left X: *\(-*[0-9]*\).*/\1/p' <<<"$geometry")
  y=$(sed -n 's/.*Absolute upper-left Y: *\(-*[0-9]*\).*/\1/p' <<<"$geometry")
  w=$(sed -n 's/.*Width: *\([0-9]*\).*/\1/p' <<<"$geometry")
  h=$(sed -n 's/.*Height: *\([0-9]*\).*/\1/p' <<<"$geometry")
  if [ "$x" -lt 0 ] || [ "$y" -lt 0 ] || [ $((x + w)) -gt 640 ] || [ $((y + h)) -gt 480 ]; then
    echo "$2 at $x,$y size ${w}x$h is not on the 640 x 480 screen"
    exit 1
  fi
}

# Sends signal $1 to the program and expects it to end within a second, as that signal ends a
# program (exit status 128 + its number, $2).
expect_signal_end() {
  kill -s "$1" "$program_pid"
  for _ in $(seq 10); do
    kill -0 "$program_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$program_pid" 2>/dev/null && { echo "SIG$1 did not end the program within a second"; exit 1; }
  status=0
  wait "$program_pid" 2>/dev/null || status=$?
  program_pid=""
  [ "$status" -eq "$2" ] || { echo "exit status $status after SIG$1, expected $2"; exit 1; }
}

# First sight: normal mode with an empty preferences folder, a window asked at 5120 x 3840.
mkdir -p "$work/prefs"
VT_PREF_DIR="$work/prefs" SDL_AUDIODRIVER=dummy "$program" --scale 16 >"$work/first.log" 2>&1 &
program_pid=$!
find_box
main=$(find_window "$main_title" 10)
[ -n "$main" ] || { echo "no window beside the information box"; cat "$work/first.log"; exit 1; }
expect_on_screen "$main" "the window"
expect_on_screen "$box" "the information box"
grep -q "^a window of 5120 x 3840 does not fit the screen's usable area of 640 x 480: it opens at 640 x 480$" \
  "$work/first.log" || { echo "no line about the smaller window"; cat "$work/first.log"; exit 1; }
x_client import -window "$box" "$work/box.png"
x_client xdotool windowfocus --sync "$box" key Return
title=""
for _ in $(seq 50); do
  title=$(xdotool getwindowname "$main" 2>/dev/null || true)
  [ "$title" = "Vorthane (recompiled): drop the vorth folder here" ] && break
  sleep 0.1
done
[ "$title" = "Vorthane (recompiled): drop the vorth folder here" ] || { echo "title after the box: $title"; exit 1; }
expect_signal_end TERM 143
[ -z "$(ls -A "$work/prefs")" ] || { echo "files written before any game folder"; exit 1; }

# Ctrl+C while the box is up ends the program, and its box goes with it.
VT_PREF_DIR="$work/prefs" SDL_AUDIODRIVER=dummy "$program" --scale 1 >"$work/first.log" 2>&1 &
program_pid=$!
find_box
expect_on_screen "$box" "the information box beside a small window"
geometry=$(xwininfo -id "$box")
box_x=$(sed -n 's/.*Absolute upper-left X: *\(-*[0-9]*\).*/\1/p' <<<"$geometry")
box_w=$(sed -n 's/.*Width: *\([0-9]*\).*/\1/p' <<<"$geometry")
middle=$((box_x + box_w / 2))
[ "$middle" -ge 318 ] && [ "$middle" -le 322 ] || { echo "the box's middle at x = $middle, not the screen's"; exit 1; }
expect_signal_end INT 130
sleep 0.2
if xwininfo -root -tree | grep -q '"Vorthane (recompiled)"'; then
  echo "a window of the program is still on the screen after SIGINT"
  exit 1
fi

# The offscreen driver: no box, the text on standard error, exit code 1 without a crash.
VT_PREF_DIR="$work/prefs" SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy "$program" --scale 1 \
  >"$work/offscreen.log" 2>&1 &
program_pid=$!
wait_program 100
[ "$status" -eq 1 ] || { echo "exit code $status on the offscreen driver"; cat "$work/offscreen.log"; exit 1; }
cat >"$work/offscreen.expected" <<'EOF'
Drag the folder with your 'vorth' ROM set onto this window.

The folder must contain vorth.zip (BIOS v1.5d) and vorth.chd (or a .zip with it).
no game folder, and the video driver offscreen cannot deliver one dropped onto the window: start the program on a desktop display, or with --data <folder>
EOF
diff "$work/offscreen.expected" "$work/offscreen.log" || { echo "the offscreen driver's output differs"; exit 1; }

# The stub's script: run until the program is ended; no sector written.
printf '\0\0\0\0\0\0\0\0\377\377\377\377' >"$work/rom.bin"
head -c 32768 /dev/zero >"$work/disk.img"
SDL_AUDIODRIVER=dummy "$program" --boot rom --disk "$work/disk.img" --rom "$work/rom.bin" --scale 1 \
  >"$work/out.log" 2>&1 &
program_pid=$!

window=$(find_window "$main_title" 20)
[ -n "$window" ] || { echo "no window"; cat "$work/out.log"; exit 1; }
x_client xdotool windowfocus --sync "$window" || true

# Compares a screenshot of the window with the pattern whose top-left square has colour $1.
expect_pattern() {
  local square=$1 name=$2
  "$convert" -size 320x240 xc:'#00ff00' -fill '#ff0000' -draw 'rectangle 0,0 159,239' \
    -fill "$square" -draw 'rectangle 0,0 63,63' "$work/expected.png"
  local diff=""
  for _ in $(seq 30); do
    x_client import -window "$window" "$work/$name.png"
    diff=$("$compare" -metric AE "$work/$name.png" "$work/expected.png" null: 2>&1 || true)
    [ "$diff" = "0" ] && return 0
    sleep 0.2
  done
  echo "screenshot $name differs from the pattern in $diff pixels"
  return 1
}

xdotool keydown a
expect_pattern '#0000ff' held
xdotool keyup a
expect_pattern '#ffffff' released

xdotool key Escape
wait_program 100
[ "$status" -eq 0 ] || { echo "exit code $status after Escape"; cat "$work/out.log"; exit 1; }
echo "smoke test passed"
