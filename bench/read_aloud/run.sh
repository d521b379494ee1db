#!/usr/bin/env bash
# Speech text and accent restoration for a 2,000-message chat against a plain lower-casing pass
# over the same texts, alternated, as ratios with their spread.
# Usage: run.sh BUILD_DIR [RUNS]  (pin it: taskset -c 11,12)
set -euo pipefail
build="${1:?usage: run.sh BUILD_DIR [RUNS]}"
runs="${2:-7}"
bin="$build/bench/read_aloud_bench"
for i in $(seq 1 "$runs"); do
  "$bin" speech
  "$bin" anchor
done | awk '
  { split($2, a, "="); split($3, p, "="); t[$1, ++n[$1]] = a[2]; m[$1, n[$1]] = p[2] }
  END {
    lo = 1e9; hi = 0; sum = 0
    for (i = 1; i <= n["speech"]; i++) {
      r = t["speech", i] / t["anchor", i]; sum += r; if (r < lo) lo = r; if (r > hi) hi = r
      printf "run %d: speech %.1f us/msg, anchor %.2f us/msg, ratio %.1f\n", i, m["speech", i], m["anchor", i], r
    }
    printf "speech / anchor: mean %.1fx, spread %.1fx..%.1fx over %d runs\n", sum / n["speech"], lo, hi, n["speech"]
  }'
