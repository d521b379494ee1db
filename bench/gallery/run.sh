#!/usr/bin/env bash
# Usage: bench/gallery/run.sh BUILD_DIR [RUNS]   (a release tree: scripts/build release)
# The media gallery against the anchor viewer (the whole JPEG decoded on the main thread) on ten
# 24-megapixel JPEGs: time to the first sharp frame, peak memory, each step's time to its sharp
# frame and the frame times while stepping. The two programs alternate, RUNS processes each
# (default 5), pinned to cores 13 and 14, each with its own HOME and Xvfb display; prints the
# medians of both and the ratios with their spread.
set -euo pipefail
build="$(cd "${1:?usage: run.sh BUILD_DIR [RUNS]}" && pwd)"
runs="${2:-5}"
bench="$build/bench/gallery_bench"
[ -x "$bench" ] || { echo "gallery_bench not built in $build" >&2; exit 1; }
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
  run_one gallery "$i"
  run_one anchor "$i"
done
python3 - "$out" <<'PY'
import json, statistics, sys
rows = [json.loads(l) for l in open(sys.argv[1]) if l.startswith("{")]
g = [r for r in rows if r["program"] == "gallery"]
a = [r for r in rows if r["program"] == "anchor"]
n = min(len(g), len(a))
if n == 0:
    sys.exit("no complete runs")
keys = [("first_sharp_ms", "first sharp frame (ms)"), ("open_rss_over_window_kb", "memory to open, over the window (KiB)"),
        ("peak_rss_kb", "peak RSS (KiB)"), ("step_median_ms", "step to sharp, median (ms)"),
        ("step_p99_ms", "step to sharp, p99 (ms)"), ("frame_median_ms", "frame while stepping, median (ms)"),
        ("frame_p99_ms", "frame while stepping, p99 (ms)")]
print(f"| figure ({n} runs each, alternating) | gallery | anchor | gallery / anchor (spread) |")
print("|---|---|---|---|")
for k, title in keys:
    ratios = [g[i][k] / a[i][k] for i in range(n) if a[i][k]]
    print(f"| {title} | {statistics.median(r[k] for r in g[:n]):.1f} | {statistics.median(r[k] for r in a[:n]):.1f} | "
          f"{statistics.median(ratios):.2f}x ({min(ratios):.2f}..{max(ratios):.2f}) |")
PY
