#!/usr/bin/env bash
# Every header of include/plovis compiles on its own, twice in one unit (its
# include guard), without a warning under -Wall -Wextra -pedantic -Werror, with
# each compiler named: tests/cpp/compile_headers.sh g++ clang++. Eigen comes
# from EIGEN_INCLUDE (default Debian's /usr/include/eigen3).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
eigen=${EIGEN_INCLUDE:-/usr/include/eigen3}
[ -f "$eigen/Eigen/Core" ] || { echo "no Eigen under $eigen (set EIGEN_INCLUDE)"; exit 1; }
[ "$#" -gt 0 ] || { echo "usage: $0 compiler..."; exit 2; }
mapfile -t headers < <(cd "$root/include" && find plovis -name '*.hpp' | sort)
[ "${#headers[@]}" -gt 0 ] || { echo "no headers under $root/include/plovis"; exit 1; }
for cxx in "$@"; do
  for h in "${headers[@]}"; do printf '%s\0%s\0' "$cxx" "$h"; done
done | xargs -0 -n 2 -P "$(nproc)" sh -c '
  printf "#include <%s>\n#include <%s>\n" "$4" "$4" |
    "$3" -x c++ -std=c++17 -fsyntax-only -Wall -Wextra -pedantic -Werror -I "$1/include" -isystem "$2" - ||
    { echo "FAIL: $3 $4"; exit 1; }' sh "$root" "$eigen"
echo "${#headers[@]} headers compile cleanly with: $*"
