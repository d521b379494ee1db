#!/usr/bin/env bash
# A 2,000-stroke board: first frame after the join and frame time while drawing, against the same
# strokes drawn with bare cairo, alternated, as ratios with their spread.
#   Usage: run.sh BUILD_DIR [RUNS]  (pin it: taskset -c 11,12)
set -euo pipefail
build="${1:?usage: run.sh BUILD_DIR [RUNS]}"
runs="${2:-5}"
bin="$build/bench/whiteboard_bench"
for i in $(seq 1 "$runs"); do
  "$bin" board
  "$bin" anchor
done | awk '
  { split($2, a, "="); split($3, b, "="); first[$1, ++n[$1]] = a[2]; frame[$1, n[$1]] = b[2] }
  END {
    for (i = 1; i <= n["board"]; i++) {
      rf = first["board", i] / first["anchor", i]; rd = frame["board", i] / frame["anchor", i]
      sf += rf; sd += rd
      printf "run %d: first frame %.1f ms vs %.1f ms (%.2fx), drawing %d us vs %d us per frame (%.3gx)\n", i, first["board", i], first["anchor", i], rf, frame["board", i], frame["anchor", i], rd
    }
    printf "board / bare cairo: first frame %.2fx, frame while drawing %.3gx (mean of %d runs)\n", sf / n["board"], sd / n["board"], n["board"]
  }'
