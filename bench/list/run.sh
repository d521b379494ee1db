#!/usr/bin/env bash
# Usage: bench/list/run.sh BUILD_DIR [STEP_PX] [MIN_FRAMES]   (a release tree: scripts/build release)
# The recycling list with 100 and with 10,000 plain text rows: time to the first frame, frame cost
# while scrolling from the newest to the oldest row (median, p99), most rows bound, peak memory,
# and the ratios of the two (goal: 10,000 within 1.2x of 100).
set -euo pipefail
build="${1:?usage: run.sh BUILD_DIR}"
bench="$build/bench/list_bench"
[ -x "$bench" ] || { echo "list_bench not built in $build" >&2; exit 1; }
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache" NO_AT_BRIDGE=1
step="${2:-58}"
frames="${3:-2000}"
runs=5
out="$(mktemp)"
for rows in 100 10000; do
  for _ in $(seq $runs); do
    xvfb-run -a -s "-screen 0 1920x1080x24" "$bench" "$rows" "$step" "$frames" >>"$out"
  done
done
python3 - "$out" <<'PY'
import json, statistics, sys
runs = [json.loads(l) for l in open(sys.argv[1]) if l.startswith("{")]
by = {}
for r in runs:
    by.setdefault(r["rows"], []).append(r)
def med(rows, key):
    return statistics.median(r[key] for r in by[rows])
keys = [("first_frame_ms", "first frame (ms)"), ("frame_median_ms", "frame median (ms)"),
        ("frame_p99_ms", "frame p99 (ms)"), ("max_rows_bound", "max rows bound"),
        ("row_widgets", "row widgets made"), ("peak_rss_kb", "peak RSS (KiB)"),
        ("rss_over_window_kb", "peak RSS over the bare window (KiB)")]
print(f"median of {len(by[100])} runs per size; frames per run: 100 rows {by[100][0]['frames']} "
      f"({by[100][0]['sweeps']} sweeps), 10,000 rows {by[10000][0]['frames']}")
print(f"{'':38}{'100':>12}{'10,000':>12}{'ratio':>8}")
for k, name in keys:
    a, b = med(100, k), med(10000, k)
    print(f"{name:38}{a:12.3f}{b:12.3f}{(b / a if a else float('nan')):8.2f}")
PY
rm -f "$out"
