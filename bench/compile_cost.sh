#!/usr/bin/env bash
# Compile cost of each umbrella header and of the rate and population modules: a unit that includes it and defines an
# empty main, compiled -std=c++17 -O2 -c, its wall time (best of REPEATS,
# default 3) and peak memory (MB of 10^6 bytes), from GNU time
# (/usr/bin/time -v). Prints a Markdown table. bench/compile_cost.sh [compiler...] (default g++ clang++);
# Eigen from EIGEN_INCLUDE (default /usr/include/eigen3).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
eigen=${EIGEN_INCLUDE:-/usr/include/eigen3}
repeats=${REPEATS:-3}
[ "$#" -gt 0 ] || set -- g++ clang++
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
headers=(math transition population physics element spectrum plovis)
printf '| header |'; for cxx in "$@"; do printf ' %s s | %s MB |' "$cxx" "$cxx"; done; echo
printf '|---|'; for _ in "$@"; do printf -- '---|---|'; done; echo
for h in "${headers[@]}"; do
  printf '#include <plovis/%s.hpp>\nint main() { return 0; }\n' "$h" > "$work/$h.cpp"
  printf '| `%s.hpp` |' "$h"
  for cxx in "$@"; do
    best=; peak=0
    for _ in $(seq "$repeats"); do
      /usr/bin/time -v "$cxx" -std=c++17 -O2 -I "$root/include" -isystem "$eigen" -c "$work/$h.cpp" \
        -o "$work/$h.o" 2> "$work/time.log"
      wall=$(awk -F': ' '/Elapsed \(wall clock\)/ {n = split($2, t, ":"); s = 0; for (i = 1; i <= n; ++i) s = s * 60 + t[i]; print s}' "$work/time.log")
      kb=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$work/time.log")
      if [ -z "$best" ] || awk -v a="$wall" -v b="$best" 'BEGIN {exit !(a < b)}'; then best=$wall; fi
      [ "$kb" -le "$peak" ] || peak=$kb
    done
    printf ' %.1f | %.0f |' "$best" "$(awk -v k="$peak" 'BEGIN {print k * 1024 / 1e6}')"
  done
  echo
done
