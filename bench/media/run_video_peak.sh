#!/usr/bin/env bash
# Usage: bench/media/run_video_peak.sh BUILD_DIR [ROUNDS] [SECONDS...]   (a release tree)
# Peak memory above the process's own once GStreamer is up, while a 1920x1080 30 fps video is
# trimmed (all but its first second) and while it is transcoded for sending (720p edge limit),
# each in a process of its own (video_peak_bench.cpp), ROUNDS times (default 7) for each length
# (default 20 and 120 s), pinned to BENCH_CPUS (default 9,10). With BENCH_LIBS_B=OTHER_OUT_LIB the
# same bench runs alternately against another build's libraries (before/after).
# Quality of an output against its source: VIDEO_PEAK_KEEP=OUT.mp4 keeps one job's file, and
# `video_peak_bench compare SOURCE OUT.mp4 SKIP` prints its luma PSNR and SSIM (SKIP: 30 for a trim).
set -euo pipefail
build="$(cd "${1:?usage: run_video_peak.sh BUILD_DIR [ROUNDS] [SECONDS...]}" && pwd)"
rounds="${2:-7}"
shift $(( $# > 1 ? 2 : 1 ))
lengths=("$@")
[ ${#lengths[@]} -gt 0 ] || lengths=(20 120)
bench="$build/bench/video_peak_bench"
[ -x "$bench" ] || { echo "video_peak_bench not built in $build" >&2; exit 1; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cpus="${BENCH_CPUS:-9,10}"
for s in "${lengths[@]}"; do
  taskset -c "$cpus" "$bench" make "$work/clip$s.mp4" "$s" 2>/dev/null
  for i in $(seq "$rounds"); do
    for m in trim transcode; do
      LD_LIBRARY_PATH="$build/out/lib" taskset -c "$cpus" "$bench" "$m" "$work/clip$s.mp4" 2>/dev/null |
        sed "s/^{/{\"label\": \"a\", /" >>"$work/results" || true
      if [ -n "${BENCH_LIBS_B:-}" ]; then
        LD_LIBRARY_PATH="$BENCH_LIBS_B" taskset -c "$cpus" "$bench" "$m" "$work/clip$s.mp4" 2>/dev/null |
          sed "s/^{/{\"label\": \"b\", /" >>"$work/results" || true
      fi
    done
  done
done
python3 - "$work/results" <<'PY'
import json, statistics, sys
rows = [json.loads(l) for l in open(sys.argv[1]) if l.startswith("{")]
print("| job | video (s) | build | peak above base, median (range) MiB | time, median (s) | rounds |")
print("|---|---|---|---|---|---|")
for key in sorted({(r["program"], round(r["video_s"]), r["label"]) for r in rows}):
    sel = [r for r in rows if (r["program"], round(r["video_s"]), r["label"]) == key and r["ok"]]
    if not sel:
        continue
    peaks = [r["peak_over_base_kb"] / 1024 for r in sel]
    print(f"| {key[0]} | {key[1]} | {'this' if key[2] == 'a' else 'other'} | {statistics.median(peaks):.0f} "
          f"({min(peaks):.0f}-{max(peaks):.0f}) | {statistics.median(r['seconds'] for r in sel):.1f} | {len(sel)} |")
PY
