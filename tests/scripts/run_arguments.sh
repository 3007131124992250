#!/usr/bin/env bash
# scripts/run's handling of the program's options, without a build: the script runs in a copy of
# the checkout whose set-up, cmake and program are stand-ins, the program printing the arguments
# it was given, one a line. Relative paths are the caller's (the folder scripts/run was started
# in, not the checkout it changes to); everything else reaches the program as it was given.
set -euo pipefail

source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

checkout=$work/checkout
mkdir -p "$checkout/scripts" "$checkout/build/release/frontend" "$work/bin" "$work/caller folder"
cp "$source_dir/scripts/run" "$source_dir/scripts/lib.sh" "$checkout/scripts/"
printf '#!/usr/bin/env bash\nexit 0\n' >"$checkout/scripts/setup"
printf '#!/usr/bin/env bash\nexit 0\n' >"$work/bin/cmake"
printf '#!/usr/bin/env bash\nfor a in "$@"; do printf "[%%s]\\n" "$a"; done\n' >"$checkout/build/release/frontend/vorthane"
chmod +x "$work/bin/cmake" "$checkout/build/release/frontend/vorthane"

caller="$work/caller folder"
failures=0
# check <expected arguments, one "[arg]" a line> <arguments to scripts/run...>
check() {
  local expected=$1 got
  shift
  got=$(cd "$caller" && PATH="$work/bin:$PATH" bash "$checkout/scripts/run" "$@")
  if [ "$got" != "$expected" ]; then
    failures=$((failures + 1))
    printf 'scripts/run %s\n  gave:\n%s\n  expected:\n%s\n' "$*" "$got" "$expected"
  fi
}

check "[--data]
[$caller/games/vorth]" --data games/vorth
check "[--data]
[/media/roms]" --data /media/roms
check "[--data]
[$caller]" --data .
check "[--data]
[$caller/g/vorth.zip]" --data ./g/vorth.zip
check "[--data]
[$caller/../elsewhere]" --data ../elsewhere
check "[--data]
[$caller/my games]" --data "my games"
check "[--data]
[]" --data ""
check "[--boot]
[rom]
[--disk]
[$caller/disk.img]
[--rom]
[$caller/roms/vt-l15d.u98]
[--sound-roms]
[$caller/snd]" --boot rom --disk disk.img --rom roms/vt-l15d.u98 --sound-roms snd
check "[--boot]
[$caller/state]
[--disk]
[/d.img]
[--rom]
[$caller/r.u98]" --boot state --disk /d.img --rom r.u98
# Options without a path, and what the program refuses, pass as they are.
check "[--mute]
[--scale]
[2]
[--data]
[$caller/g]" --mute --scale 2 --data g
check "[--help]" --help
check "[--sclae]
[3]
[--data]
[$caller/g]" --sclae 3 --data g
check "[--mute]
[--data]" --mute --data
check "" 

if [ "$failures" -ne 0 ]; then
  echo "$failures case(s) failed"
  exit 1
fi
