#!/usr/bin/env bash
# Usage: bench/journal/run_screen.sh BUILD_DIR [RUNS] [STEP_PX] [MIN_FRAMES] [OPENS]
# (a release tree: scripts/build release)
# The journal screen with 100 and with 5,000 notes: first frame (the process's first open, which
# loads the rows, and the median of the later opens), frame times while scrolling the notes grid
# (median, p99), tiles built, memory; RUNS processes per size (default 5), the sizes alternating,
# pinned to cores 13 and 14, each with its own HOME, D-Bus session and Xvfb display; medians with
# the spread, and the ratio of 5,000 to 100 per run pair.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="$(cd "${1:?usage: run_screen.sh BUILD_DIR [RUNS]}" && pwd)"
runs="${2:-5}"
# One sweep of 5,000 notes is some 570,000 px: the default step keeps a run near a minute.
step="${3:-290}"
frames="${4:-300}"
opens="${5:-4}"
bin="$build/bench/journal_screen_bench"
[ -x "$bin" ] || { echo "journal_screen_bench not built in $build" >&2; exit 1; }
source "$root/bench/lib/devserver.sh" "$root" vantrel_journal_screen_bench
out="$work/runs.jsonl"
echo "load before: $(uptime)"
for _ in $(seq "$runs"); do
  for n in 100 5000; do
    home="$(mktemp -d "$work/home.XXXXXX")"
    HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache" XDG_DATA_HOME="$home/.local/share" \
      NO_AT_BRIDGE=1 VANTREL_SERVER_URL="$origin" \
      dbus-run-session -- xvfb-run -a -s "-screen 0 1920x1080x24" taskset -c "${BENCH_CPUS:-11,12}" "$bin" demo1@example.com vantrel-demo "$n" "$step" "$frames" "$opens" \
      >>"$out" 2>"$home/stderr" || { echo "run with $n notes failed:" >&2; tail -5 "$home/stderr" >&2; }
  done
done
echo "load after:  $(uptime)"
python3 - "$out" <<'PY'
import json, statistics, sys
runs = [json.loads(l) for l in open(sys.argv[1]) if l.startswith("{")]
small = [r for r in runs if r["notes"] == 100]
large = [r for r in runs if r["notes"] == 5000]
print(f"{len(small)} + {len(large)} runs; frames per run: 100 notes {small[0]['frames']} ({small[0]['sweeps']} sweeps), "
      f"5,000 notes {large[0]['frames']} ({large[0]['sweeps']} sweeps)")
print("| | 100 notes | 5,000 notes | 5,000 / 100 (spread over run pairs) |")
print("|---|---|---|---|")
for key, label in [("cold_first_frame_ms", "first frame, first open (ms)"), ("first_frame_ms", "first frame, later opens (ms)"),
                   ("frame_median_ms", "scroll frame median (ms)"), ("frame_p99_ms", "scroll frame p99 (ms)"),
                   ("layout_median_ms", "of which layout, median (ms)"), ("teardown_ms", "closing the screen, median (ms)"), ("rss_kb", "RSS after opening (KiB)"),
                   ("peak_rss_kb", "peak RSS (KiB)")]:
    a = [r[key] for r in small]; b = [r[key] for r in large]
    ratios = [y / x for x, y in zip(a, b) if x]
    cell = lambda v: f"{statistics.median(v):.2f} ({min(v):.2f}-{max(v):.2f})"
    print(f"| {label} | {cell(a)} | {cell(b)} | {statistics.median(ratios):.2f}x ({min(ratios):.2f}-{max(ratios):.2f}) |")
print(f"| tiles built | {small[0]['tiles']} | {large[0]['tiles']} | |")
PY
