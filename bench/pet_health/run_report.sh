#!/usr/bin/env bash
# Usage: bench/pet_health/run_report.sh BUILD_DIR [RUNS] [BUILDS]   (a release tree: scripts/build release)
# The device-built health report of a cat with a year of records against the same records' text
# alone on cairo's PDF surface, filling the report's page count: RUNS processes per form (default
# 5), the two alternating, pinned to two cores (BENCH_CPUS, default 0,1); each process builds
# BUILDS times (default 8) and gives the median of the builds after its first, and its peak memory
# above its start. Prints medians with the spread and the ratio report / anchor per run pair.
set -euo pipefail
build="$(cd "${1:?usage: run_report.sh BUILD_DIR [RUNS] [BUILDS]}" && pwd)"
runs="${2:-5}"
builds="${3:-8}"
bin="$build/bench/pet_health_report_bench"
[ -x "$bin" ] || { echo "pet_health_report_bench not built in $build" >&2; exit 1; }
cpus="${BENCH_CPUS:-0,1}"
work="$(mktemp -d "${TMPDIR:-/tmp}/vantrel_report_bench.XXXXXX")"
trap 'rm -rf "$work"' EXIT
out="$work/runs.jsonl"
# The report's page count, so the anchor writes as many pages.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
pages="$(taskset -c "$cpus" "$bin" report 1 | python3 -c 'import json,sys; print(json.loads(sys.stdin.read())["pages"])')"
echo "load before: $(uptime)"
for _ in $(seq "$runs"); do
  for mode in anchor report; do
    BENCH_REPORT_PAGES="$pages" taskset -c "$cpus" "$bin" "$mode" "$builds" >>"$out"
  done
done
echo "load after:  $(uptime)"
python3 - "$out" <<'PY'
import json, statistics, sys
runs = [json.loads(l) for l in open(sys.argv[1]) if l.startswith("{")]
a = [r for r in runs if r["mode"] == "anchor"]
b = [r for r in runs if r["mode"] == "report"]
print(f"{len(b)} + {len(a)} runs; the report has {b[0]['pages']} pages ({b[0]['bytes']} bytes), the anchor {a[0]['pages']} pages of {a[0]['lines']} lines")
print("| | text alone | health report | report / text alone (spread over run pairs) |")
print("|---|---|---|---|")
for key, label in [("median_ms", "one build (ms)"), ("first_ms", "first build of a process (ms)"), ("peak_above_start_kb", "peak memory above start (KB)")]:
    x = [r[key] for r in a]; y = [r[key] for r in b]
    ratios = [q / p for p, q in zip(x, y) if p]
    cell = lambda v: f"{statistics.median(v):.1f} ({min(v):.1f}-{max(v):.1f})"
    rcell = f"{statistics.median(ratios):.2f}x ({min(ratios):.2f}-{max(ratios):.2f})" if ratios else "-"
    print(f"| {label} | {cell(x)} | {cell(y)} | {rcell} |")
PY
