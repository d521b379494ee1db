#!/usr/bin/env bash
# Usage: bench/visual_code/run.sh BUILD_DIR [RUNS]   (a release tree: scripts/build release visual_code_bench)
# Each case in a process of its own (so its peak memory is its own), pinned to cores 13 and 14,
# the cases taking turns over RUNS rounds (default 5); prints per case the median time and its
# spread (min..max) over the rounds, with the peak memory.
set -euo pipefail
build="${1:?usage: run.sh BUILD_DIR [RUNS]}"
runs="${2:-5}"
bench="$build/out/visual_code_bench"
[ -x "$bench" ] || { echo "visual_code_bench not built in $build" >&2; exit 1; }
cases=(EncodeAndRaster1024 DecodeRaster1024 DecodePhoto12mp/with_code DecodePhoto12mp/without_code)
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
for ((r = 0; r < runs; r++)); do
  for c in "${cases[@]}"; do
    taskset -c "${BENCH_CPUS:-11,12}" "$bench" --benchmark_filter="^${c}\$" --benchmark_format=json --benchmark_min_time=0.5 \
      >"$out/${c//\//_}.$r.json"
  done
done
python3 - "$out" "${cases[@]}" <<'PY'
import json, statistics, sys, glob
out = sys.argv[1]
print(f"{'case':32} {'median ms':>10} {'min..max ms':>18} {'peak MB':>8} {'added MB':>9}")
for c in sys.argv[2:]:
    rows = [json.load(open(f))["benchmarks"][0] for f in sorted(glob.glob(f"{out}/{c.replace('/', '_')}.*.json"))]
    t = [r["real_time"] for r in rows]
    print(f"{c:32} {statistics.median(t):10.2f} {min(t):8.2f}..{max(t):<8.2f} {max(r['peak_MB'] for r in rows):8.1f} "
          f"{max(r['added_MB'] for r in rows):9.1f}")
PY
