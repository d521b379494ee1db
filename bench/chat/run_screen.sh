#!/usr/bin/env bash
# Usage: bench/chat/run_screen.sh BUILD_DIR [STEP_PX] [MIN_FRAMES]   (a release tree: scripts/build release)
# The chat page's message list with plain text rows, 100 and 10,000 messages: time to the first
# frame, frame cost while scrolling from the newest to the oldest message (median, p99), most
# rows bound, peak memory, and the ratios of 10,000 to 100 (goal: within 1.2x).
set -euo pipefail
build="${1:?usage: run_screen.sh BUILD_DIR}"
bench="$build/bench/chat_screen_bench"
[ -x "$bench" ] || { echo "chat_screen_bench not built in $build" >&2; exit 1; }
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache" NO_AT_BRIDGE=1
step="${2:-58}"
frames="${3:-2000}"
runs=5
out="$(mktemp)"
for n in 100 10000; do
  for _ in $(seq $runs); do
    xvfb-run -a -s "-screen 0 1920x1080x24" "$bench" "$n" "$step" "$frames" >>"$out"
  done
done
python3 - "$out" <<'PY'
import json, statistics, sys
runs = [json.loads(l) for l in open(sys.argv[1]) if l.startswith("{")]
by = {}
for r in runs:
    by.setdefault(r["messages"], []).append(r)
def med(n, key):
    return statistics.median(r[key] for r in by[n])
keys = [("first_frame_ms", "first frame (ms)"), ("frame_median_ms", "frame median (ms)"),
        ("frame_p99_ms", "frame p99 (ms)"), ("max_rows_bound", "max rows bound"),
        ("row_widgets", "row widgets made"), ("peak_rss_kb", "peak RSS (KiB)"),
        ("rss_over_window_kb", "peak RSS over the bare window (KiB)")]
print(f"median of {len(by[100])} runs per size; frames per run: 100 messages {by[100][0]['frames']} "
      f"({by[100][0]['sweeps']} sweeps), 10,000 messages {by[10000][0]['frames']}")
print(f"{'':38}{'100':>12}{'10,000':>12}{'10k/100':>9}")
for k, name in keys:
    a, b = med(100, k), med(10000, k)
    print(f"{name:38}{a:12.3f}{b:12.3f}{(b / a if a else float('nan')):9.2f}")
PY
rm -f "$out"
