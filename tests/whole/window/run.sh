#!/usr/bin/env bash
# The whole game in the real program's window under Xvfb, on the synthetic game set written by
# the test tool ($2): in developer mode from its loose files, or in normal mode from its vorth.zip
# and vorth.chd ($3: Developer or Normal). The window must show the attract cycle's pictures, a
# coin key press must reach the game (the window then shows the title screen with the credit),
# and Escape must end the program with exit code 0. Screenshots are compared with the pictures of
# a headless run of the same files, polled until one matches. In normal mode the nine ROMs run
# unverified, the disk is checked against the digest its CHD header states, and the journal holds
# the sectors that the headless run wrote before its attract cycle.
# Exits 77 (skipped) when Xvfb or the tools are missing.
set -euo pipefail

program=$1
writer=$2
mode=$3
. "$(dirname "$0")/../../frontend/support/xvfb.sh"
. "$(dirname "$0")/../../../scripts/lib.sh"
require_window_tools zip
work=$(mktemp -d)
trap stop_window_test EXIT

fail() {
  echo "$mode mode: $1"
  [ -f "$work/out.log" ] && { echo "--- the program's output:"; tail -n 40 "$work/out.log"; }
  exit 1
}

"$writer" "$work/set" || fail "the test tool could not write the game set"
echo "$mode mode: the test tool wrote the set in $SECONDS s"

start_xvfb
export SDL_AUDIODRIVER=dummy

# The digest of a picture's pixels as 8-bit RGB, whatever file format holds it.
pixels_digest() { "$convert" "$1" -depth 8 rgb:- | sha1_hex; }
expected_digests() {
  for picture in "$work/set/$1"-*.ppm; do pixels_digest "$picture"; done | sort -u
}
attract=$(expected_digests attract)
title=$(expected_digests title)

case "$mode" in
  Developer)
    args=(--boot rom --disk "$work/set/dev/disk.img" --rom "$work/set/dev/vt-l15d.u98")
    ;;
  Normal)
    export VT_PREF_DIR="$work/prefs"
    args=(--data "$work/set/data")
    ;;
  *)
    echo "usage: $0 <program> <game set writer> Developer|Normal"
    exit 2
    ;;
esac
"$program" "${args[@]}" --scale 1 >"$work/out.log" 2>&1 &
program_pid=$!

window=$(find_window '^Vorthane \(recompiled\)$' 60)
[ -n "$window" ] || fail "no window"
echo "$mode mode: the window is up at $SECONDS s"

# Takes a screenshot of the window and names the set of pictures it is one of (attract, title),
# or "none".
shown=""
screenshot() {
  shown=none
  x_client import -window "$window" "$work/shot.png" 2>/dev/null || return 0
  local digest
  digest=$(pixels_digest "$work/shot.png")
  if grep -qx "$digest" <<<"$attract"; then
    shown=attract
  elif grep -qx "$digest" <<<"$title"; then
    shown=title
  fi
}

# The attract cycle: generous for the first frames of a slow build on a loaded machine.
deadline=$((SECONDS + 180))
while screenshot; [ "$shown" != attract ]; do
  kill -0 "$program_pid" 2>/dev/null || fail "the program ended before the attract cycle"
  [ "$SECONDS" -lt "$deadline" ] || fail "the window never showed an attract picture"
  sleep 0.2
done

# A coin: the key held for a tenth of a second (the coin input takes a press of 1 to 11 of its
# 60 Hz samples). A press lost to a stalled frame leaves the attract cycle on the screen, and is
# made again; a coin that counted has left it for the title screen at once.
coin() {
  x_client xdotool windowfocus --sync "$window" || true
  x_client xdotool keydown 5 sleep 0.1 keyup 5 || true
  pressed=$SECONDS
  presses=$((presses + 1))
}
echo "$mode mode: an attract picture is shown at $SECONDS s"
presses=0
coin
deadline=$((SECONDS + 120))
while screenshot; [ "$shown" != title ]; do
  kill -0 "$program_pid" 2>/dev/null || fail "the program ended after the coin"
  [ "$SECONDS" -lt "$deadline" ] || fail "no title screen with the credit after $presses coin presses"
  if [ "$shown" = attract ] && [ $((SECONDS - pressed)) -ge 10 ] && [ "$presses" -lt 5 ]; then coin; fi
  sleep 0.2
done

x_client xdotool key Escape || fail "the Escape key could not be sent"
wait_program 300
[ "$status" -ne 137 ] || fail "Escape did not end the program within 30 seconds"
[ "$status" -eq 0 ] || fail "exit code $status after Escape"

if [ "$mode" = Normal ]; then
  unverified=$(grep -c "is not in this build's table; running it unverified.$" "$work/out.log" || true)
  [ "$unverified" -eq 9 ] || fail "$unverified files said to run unverified, not the nine ROMs"
  ! grep -q '^vorth.chd:' "$work/out.log" || fail "the disk was not checked against its CHD header's digest"
  journal="$work/prefs/disk_writes.bin"
  [ -s "$journal" ] || fail "no disk-write journal after Escape"
  [ $(($(wc -c <"$journal") % 516)) -eq 0 ] || fail "the journal is not whole sector records"
  # Each record: the sector number (32 bits, little-endian), then its 512 bytes.
  journaled=$(od -An -v -tu4 -w516 "$journal" | awk '{ print $1 }')
  while read -r lba; do
    grep -qx "$lba" <<<"$journaled" || fail "sector $lba, written at start-up, is not in the journal"
  done <"$work/set/start-up-writes"
fi
echo "$mode mode: the window showed the attract cycle and, after a coin, the title screen"
