# The pieces every test of the program in a real window under Xvfb shares; sourced by those
# scripts, which set `work` to their scratch folder before they call these and end with
# `stop_window_test` (their EXIT trap).

# Exits 77 (skipped) unless every tool named is on the PATH, and finds ImageMagick's own convert
# and compare (a stand-in named convert may come first on the PATH) as $convert and $compare.
require_window_tools() {
  local tool
  for tool in Xvfb xdotool import xwininfo "$@"; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is missing"; exit 77; }
  done
  convert=/usr/bin/convert
  compare=/usr/bin/compare
  [ -x "$convert" ] || convert=$(command -v convert || true)
  [ -x "$compare" ] || compare=$(command -v compare || true)
  [ -n "$convert" ] && [ -n "$compare" ] || { echo "skipped: ImageMagick is missing"; exit 77; }
  # Under the sanitizers: the system libraries that a real X11 display brings in (D-Bus) keep
  # memory that the leak check would report; the tests on SDL's dummy drivers check the program's own.
  export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
}

# Starts Xvfb on a free display (it writes the number it took) with a 640 x 480 screen, waits
# until it answers, and points DISPLAY and SDL's video driver at it: SDL must not fall back to
# another driver unnoticed. -noreset: a server resets when its last client leaves (the check
# below, a program that ended), and refuses the clients that come meanwhile.
xvfb_pid=""
start_xvfb() {
  Xvfb -screen 0 640x480x24 -nolisten tcp -noreset -displayfd 3 3>"$work/display" 2>"$work/xvfb.log" &
  xvfb_pid=$!
  for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
  done
  [ -s "$work/display" ] || { echo "Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
  export DISPLAY=":$(head -n1 "$work/display")"
  local answered=""
  for _ in $(seq 300); do
    x_client xwininfo -root >/dev/null 2>&1 && { answered=1; break; }
    sleep 0.1
  done
  [ -n "$answered" ] || { echo "Xvfb on $DISPLAY does not answer"; cat "$work/xvfb.log"; exit 1; }
  export SDL_VIDEODRIVER=x11
}

# Runs an X client for at most ten seconds: a client that waits on the server for something that
# never comes (a focus, a mapped window) must fail its step with that step's message, not hang the
# test until CTest's timeout says nothing of where it stood.
x_client() {
  timeout 10 "$@"
}

# Prints the id of the first window whose title matches the pattern $1, waiting up to $2 seconds
# for one that stays; prints nothing when none came. SDL replaces the window it has just opened
# when its renderer needs another kind of window, and a window that goes while the search reads
# its title fails the search (X's BadWindow): a window counts once the search still finds it, and
# it still answers, half a second later.
find_window() {
  local id="" seen="" deadline=$((SECONDS + $2))
  while :; do
    id=$(x_client xdotool search --name "$1" 2>/dev/null | head -n1 || true)
    if [ -n "$id" ] && [ "$id" = "$seen" ] && x_client xwininfo -id "$id" >/dev/null 2>&1; then
      echo "$id"
      return 0
    fi
    [ "$SECONDS" -lt "$deadline" ] || return 0
    seen=$id
    if [ -n "$id" ]; then sleep 0.5; else sleep 0.1; fi
  done
}

# Ends the program under test ($program_pid, when set) with SIGTERM and waits for it, killing it
# when it hangs for five seconds.
program_pid=""
stop_program() {
  [ -n "$program_pid" ] || return 0
  kill "$program_pid" 2>/dev/null || true
  for _ in $(seq 50); do
    kill -0 "$program_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -9 "$program_pid" 2>/dev/null || true
  wait "$program_pid" 2>/dev/null || true
  program_pid=""
}

# Waits up to $1 tenths of a second for the program to end by itself, killing it after that, and
# sets `status` to its exit code (137 when it was killed).
status=0
wait_program() {
  status=0
  for _ in $(seq "$1"); do
    kill -0 "$program_pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$program_pid" 2>/dev/null; then
    kill -9 "$program_pid" 2>/dev/null || true
  fi
  wait "$program_pid" 2>/dev/null || status=$?
  program_pid=""
}

stop_window_test() {
  stop_program
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
