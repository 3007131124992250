#!/usr/bin/env bash
# The game set writer's command line: --help prints its usage and writes nothing; an option it does
# not know, or no folder, ends it with exit code 2 and a line, also writing nothing (the set is
# 137 MB: an option taken for the folder would fill a folder named after it).
set -euo pipefail

writer=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
failures=0
fail() {
  failures=$((failures + 1))
  echo "$1"
}

# run <expected exit code> <arguments...>: the writer's exit code, standard output and error.
run() {
  local expected=$1 code=0
  shift
  "$writer" "$@" >out.txt 2>err.txt || code=$?
  [ "$code" = "$expected" ] || fail "game_set_files $*: exit code $code, expected $expected"
  local left
  left=$(ls -A | grep -v -x -e out.txt -e err.txt || true)
  [ -z "$left" ] || fail "game_set_files $*: wrote $left"
}

run 0 --help
grep -q '^usage: .* <folder>$' out.txt || fail "--help: no usage on standard output: $(cat out.txt)"
[ ! -s err.txt ] || fail "--help: standard error holds $(cat err.txt)"
run 0 -h
grep -q '^usage: ' out.txt || fail "-h: no usage on standard output"
run 2 --folder
grep -q "^unknown option '--folder'$" err.txt || fail "--folder: no line naming it: $(cat err.txt)"
grep -q '^usage: ' err.txt || fail "--folder: no usage on standard error"
run 2
grep -q '^usage: ' err.txt || fail "no folder: no usage on standard error"
run 2 a b

[ "$failures" -eq 0 ]
