#!/usr/bin/env bash
# The program's fast-forward in the attract cycle, as a user runs it: the program of a build tree
# ($1) in its window under Xvfb, in developer mode on the synthetic game set (written by the
# build's game_set_files), pinned to one core ($2, default 5; Xvfb on $4, default 7), fast-forward
# switched on with Tab once the window is up, and ended with Escape after $3 seconds (default 20).
# A library loaded before SDL counts the presents (one every eighth frame in fast-forward) with
# the main thread's CPU time and the wall clock; the frames from two seconds after the Tab on give
# the rates printed, per wall-clock second (what the user sees) and per CPU second of the thread.
set -euo pipefail

build=$(cd "$1" && pwd)
core=${2:-5}
seconds=${3:-20}
xcore=${4:-7}
program=$build/frontend/vorthane
writer=$build/tests/whole/game_set_files
for tool in Xvfb xdotool cc python3 "$program" "$writer"; do
  command -v "$tool" >/dev/null || { echo "missing: $tool"; exit 2; }
done

work=$(mktemp -d)
xvfb=""
program_pid=""
cleanup() {
  [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

cat >"$work/counter.c" <<'EOF'
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <time.h>

struct SDL_Renderer;
void SDL_RenderPresent(struct SDL_Renderer* renderer) {
  static void (*real)(struct SDL_Renderer*);
  static unsigned long presents;
  if (real == NULL) *(void**)&real = dlsym(RTLD_NEXT, "SDL_RenderPresent");
  real(renderer);
  struct timespec cpu, wall;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
  clock_gettime(CLOCK_MONOTONIC, &wall);
  fprintf(stderr, "present %lu %ld.%09ld %ld.%09ld\n", ++presents, (long)cpu.tv_sec, cpu.tv_nsec,
          (long)wall.tv_sec, wall.tv_nsec);
}
EOF
cc -O2 -shared -fPIC -o "$work/counter.so" "$work/counter.c" -ldl
"$writer" "$work/set" >/dev/null

taskset -c "$xcore" Xvfb -screen 0 640x480x24 -nolisten tcp -noreset -displayfd 3 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "Xvfb did not start"; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")" SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy VT_PREF_DIR="$work/prefs"
sleep 1

LD_PRELOAD="$work/counter.so" taskset -c "$core" "$program" --boot rom --disk "$work/set/dev/disk.img" \
  --rom "$work/set/dev/vt-l15d.u98" --scale 1 >"$work/out.log" 2>"$work/presents.log" &
program_pid=$!
window=""
for _ in $(seq 300); do
  window=$(xdotool search --name '^Vorthane \(recompiled\)$' 2>/dev/null | head -n1 || true)
  [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || { echo "no window"; exit 1; }
sleep 1
window=$(xdotool search --name '^Vorthane \(recompiled\)$' | head -n1)
xdotool key --window "$window" Tab
tab=$(python3 -c 'import time; print(time.monotonic())')
sleep "$seconds"
xdotool key --window "$window" Escape || true
wait "$program_pid" || true
program_pid=""

python3 - "$work/presents.log" "$tab" <<'EOF'
import sys
rows = [line.split() for line in open(sys.argv[1]) if line.startswith("present ")]
rows = [(int(r[1]), float(r[2]), float(r[3])) for r in rows]
after = [r for r in rows if r[2] > float(sys.argv[2]) + 2.0]
if len(after) < 2:
    sys.exit("too few presents after the Tab: %d in all" % len(rows))
(n0, cpu0, wall0), (n1, cpu1, wall1) = after[0], after[-1]
frames = 8 * (n1 - n0)
rate = 100e6 / 1695456
print("%d frames: %.0f a wall-clock second (%.1f times real time), %.0f a CPU second of the main thread"
      % (frames, frames / (wall1 - wall0), frames / (wall1 - wall0) / rate, frames / (cpu1 - cpu0)))
EOF
