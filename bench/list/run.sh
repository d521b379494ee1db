#!/usr/bin/env bash
# Usage: bench/list/run.sh BUILD_DIR [STEP_PX] [MIN_FRAMES]   (a release tree: scripts/build release)
# The recycling list with 100, 1,000 and 10,000 plain text rows: time to the first frame, frame
# cost while scrolling from the newest to the oldest row (median, p99), most rows bound, peak
# memory, and the ratios of 10,000 to 100 (goal: within 1.2x) and to 1,000. 100 rows fit within
# the viewport and the cache extent, so once open that list never binds a row again; from 1,000
# on, rows are bound and shaped as they come into range.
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
for rows in 100 1000 10000; do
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
      f"({by[100][0]['sweeps']} sweeps), 1,000 rows {by[1000][0]['frames']} ({by[1000][0]['sweeps']} sweeps), "
      f"10,000 rows {by[10000][0]['frames']}")
print(f"{'':38}{'100':>12}{'1,000':>12}{'10,000':>12}{'10k/100':>9}{'10k/1k':>8}")
for k, name in keys:
    a, m, b = med(100, k), med(1000, k), med(10000, k)
    print(f"{name:38}{a:12.3f}{m:12.3f}{b:12.3f}{(b / a if a else float('nan')):9.2f}{(b / m if m else float('nan')):8.2f}")
PY
rm -f "$out"
