#!/usr/bin/env bash
# Usage: bench/capture/run.sh BUILD_DIR [RUNS]   (a release tree: scripts/build release)
# A 24-megapixel photo turned, cropped and drawn on through the capture editors' workers against
# the anchor (the same with gdk-pixbuf on the main thread): wall time, the longest frame (how long
# the main loop was blocked at most), frame times and peak memory. The two programs alternate,
# RUNS processes each (default 5), pinned to cores 13 and 14, each with its own HOME and Xvfb
# display; prints the medians of both and the ratios with their spread.
set -euo pipefail
build="$(cd "${1:?usage: run.sh BUILD_DIR [RUNS]}" && pwd)"
runs="${2:-5}"
bench="$build/bench/capture_edit_bench"
[ -x "$bench" ] || { echo "capture_edit_bench not built in $build" >&2; exit 1; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
out="$work/results"
"$bench" make "$work/pictures"
run_one() {
  local home="$work/home-$1-$2"
  mkdir -p "$home"
  HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache" XDG_DATA_HOME="$home/.local/share" \
    NO_AT_BRIDGE=1 dbus-run-session -- xvfb-run -a -s "-screen 0 1920x1080x24" \
    taskset -c "${BENCH_CPUS:-11,12}" "$bench" "$1" "$work/pictures" >>"$out" 2>/dev/null || true
  rm -rf "$home"
}
for i in $(seq "$runs"); do
  run_one editors "$i"
  run_one anchor "$i"
done
python3 - "$out" <<'PY'
import json, statistics, sys
rows = [json.loads(l) for l in open(sys.argv[1]) if l.startswith("{")]
e = [r for r in rows if r["program"] == "editors"]
a = [r for r in rows if r["program"] == "anchor"]
n = min(len(e), len(a))
if n == 0:
    sys.exit("no complete runs")
keys = [("wall_ms", "turn, crop and flatten, wall (ms)"), ("longest_frame_ms", "longest frame (ms)"),
        ("frame_median_ms", "frame, median (ms)"), ("frame_p99_ms", "frame, p99 (ms)"), ("peak_rss_kb", "peak RSS (KiB)")]
print(f"| figure ({n} runs each, alternating) | editors | anchor | editors / anchor (spread) |")
print("|---|---|---|---|")
for k, title in keys:
    ratios = [e[i][k] / a[i][k] for i in range(n) if a[i][k]]
    print(f"| {title} | {statistics.median(r[k] for r in e[:n]):.1f} | {statistics.median(r[k] for r in a[:n]):.1f} | "
          f"{statistics.median(ratios):.2f}x ({min(ratios):.2f}..{max(ratios):.2f}) |")
PY
