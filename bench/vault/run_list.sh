#!/usr/bin/env bash
# A sync of COUNT vault items of one change time into an empty device against the plain-rows
# anchor, alternated, as ratios with their spread.
#   Usage: run_list.sh BUILD_DIR [RUNS] [COUNT]   (pin it: taskset -c 11,12)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${1:?usage: run_list.sh BUILD_DIR [RUNS] [COUNT]}"
runs="${2:-5}"
count="${3:-100000}"
bin="$build/bench/vault_list_bench"
source "$root/bench/lib/devserver.sh" "$root" vantrel_vault_list_bench
"$bin" "$origin" "$token" seed "$count"
for i in $(seq 1 "$runs"); do
  "$bin" "$origin" "$token" sync
  "$bin" "$origin" "$token" anchor
done | awk '
  { split($2, a, "="); split($3, p, "="); t[$1, ++n[$1]] = a[2]; m[$1, n[$1]] = p[2] }
  END {
    lo = 1e9; hi = 0; sum = 0
    for (i = 1; i <= n["sync"]; i++) {
      r = t["sync", i] / t["anchor", i]; sum += r; if (r < lo) lo = r; if (r > hi) hi = r
      printf "run %d: sync %.0f ms (peak +%d kB), anchor %.0f ms (peak +%d kB), ratio %.2f\n", i, t["sync", i], m["sync", i], t["anchor", i], m["anchor", i], r
    }
    printf "sync / anchor: mean %.2fx, spread %.2fx..%.2fx over %d runs\n", sum / n["sync"], lo, hi, n["sync"]
  }'
