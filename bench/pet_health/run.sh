#!/usr/bin/env bash
# Usage: bench/pet_health/run.sh BUILD_DIR [RUNS] [OPENS]   (a release tree: scripts/build release)
# A cat's health page opened offline from the cache, with a year of weekly weights in its chart
# and without the weights (so without the chart): time to the first frame that shows the page
# (the first open, and the median of the later opens); RUNS processes per form (default 5), the
# two forms alternating, pinned to two cores, each with its own HOME, D-Bus session and Xvfb
# display; medians with the spread, and the ratio chart / bare per run pair.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="$(cd "${1:?usage: run.sh BUILD_DIR [RUNS] [OPENS]}" && pwd)"
runs="${2:-5}"
opens="${3:-7}"
bin="$build/bench/pet_health_detail_bench"
[ -x "$bin" ] || { echo "pet_health_detail_bench not built in $build" >&2; exit 1; }
source "$root/bench/lib/devserver.sh" "$root" vantrel_pet_health_bench
out="$work/runs.jsonl"
echo "load before: $(uptime)"
for _ in $(seq "$runs"); do
  for mode in bare chart; do
    home="$(mktemp -d "$work/home.XXXXXX")"
    HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache" XDG_DATA_HOME="$home/.local/share" \
      NO_AT_BRIDGE=1 VANTREL_SERVER_URL="$origin" \
      dbus-run-session -- xvfb-run -a -s "-screen 0 1920x1080x24" taskset -c "${BENCH_CPUS:-11,12}" "$bin" demo1@example.com vantrel-demo "$mode" "$opens" \
      >>"$out" 2>"$home/stderr" || { echo "run ($mode) failed:" >&2; tail -5 "$home/stderr" >&2; }
  done
done
echo "load after:  $(uptime)"
python3 - "$out" <<'PY'
import json, statistics, sys
runs = [json.loads(l) for l in open(sys.argv[1]) if l.startswith("{")]
bare = [r for r in runs if r["mode"] == "bare"]
chart = [r for r in runs if r["mode"] == "chart"]
print(f"{len(bare)} + {len(chart)} runs; the chart draws {chart[0]['weights']} weights")
print("| | bare page | page with the chart | chart / bare (spread over run pairs) |")
print("|---|---|---|---|")
for key, label in [("cold_first_frame_ms", "first frame, first open (ms)"), ("first_frame_ms", "first frame, later opens (ms)")]:
    a = [r[key] for r in bare]; b = [r[key] for r in chart]
    ratios = [y / x for x, y in zip(a, b) if x]
    cell = lambda v: f"{statistics.median(v):.2f} ({min(v):.2f}-{max(v):.2f})"
    print(f"| {label} | {cell(a)} | {cell(b)} | {statistics.median(ratios):.2f}x ({min(ratios):.2f}-{max(ratios):.2f}) |")
PY
