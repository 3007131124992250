#!/usr/bin/env bash
# Builds the CHD reader's fuzz target with clang (libFuzzer, AddressSanitizer, UndefinedBehavior-
# Sanitizer) and runs it for a bounded time, seeded with the sample images and writer images.
# Usage: tests/chd/fuzz/run.sh [seconds]
set -euo pipefail
cd "$(dirname "$0")/../../.."
seconds="${1:-60}"
out=build/fuzz
mkdir -p "$out"
# Apple's clang has no libFuzzer: on macOS the fuzz run is left to Linux (CI), unless a clang that
# has it comes first on the PATH.
if [ "$(uname -s)" = Darwin ] &&
  ! echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' |
  clang++ -x c++ -fsanitize=fuzzer - -o "$out/probe" 2>/dev/null; then
  echo "skipped: this clang has no libFuzzer"
  exit 0
fi
codecs=$(pkg-config --cflags --libs zlib liblzma libzstd flac)
sources=(chd/chd.cpp chd/chd_codecs.cpp chd/chd_huffman.cpp)
clang++ -std=c++20 -O2 -g -I. -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
  -ffp-contract=off tests/chd/fuzz/chd_fuzz.cpp "${sources[@]}" $codecs -lpthread -o "$out/chd_fuzz"
clang++ -std=c++20 -O1 -I. tests/chd/fuzz/make_seeds.cpp $codecs -o "$out/chd_make_seeds"
rm -rf "$out/corpus"
mkdir -p "$out/corpus"
cp tests/data/chd/*.chd "$out/corpus/"
"$out/chd_make_seeds" "$out/corpus"
# The target writes its scratch file into TMPDIR: a folder of this run's own, removed however the
# run ends (a crash of the target included).
scratch=$(mktemp -d "${TMPDIR:-/tmp}/vt_chd_fuzz.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
TMPDIR="$scratch" "$out/chd_fuzz" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 -print_final_stats=1 \
  -artifact_prefix="$out/" "$out/corpus"
