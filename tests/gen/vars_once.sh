#!/usr/bin/env bash
# Fails when an address of the guest-variable map is written out in more than one definition: a
# second name for an address must be an alias of the first (gen/README.md, "Guest variables").
set -euo pipefail
vars_dir="$1"
repeated=$(grep -hE '^inline constexpr u32 k[A-Za-z0-9_]+ = 0x[89abAB][0-9a-fA-F]{7};' "$vars_dir"/*.h |
  sed -E 's/^inline constexpr u32 (k[A-Za-z0-9_]+) = (0x[89abAB][0-9a-fA-F]{7});.*/\2/' | tr 'A-F' 'a-f' | sort | uniq -d)
if [ -n "$repeated" ]; then
  for address in $repeated; do
    echo "defined more than once: $address"
    grep -nE "= $address;" "$vars_dir"/*.h | sed 's/^/  /'
  done
  exit 1
fi
echo "every address of $vars_dir defined once"
