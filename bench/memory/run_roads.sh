#!/usr/bin/env bash
# Resident memory after a newcomer's roads (chats with pictures, stickers, a video poster and file
# cards opened and scrolled through, the gallery, a PDF's pages) once the work has settled,
# against the same program idle as long: roads_bench's two modes alternate, ROUNDS pairs (default
# 7), each in its own D-Bus session and Xvfb display, pinned to BENCH_CPUS (default 10,11).
# VANTREL_BUILD_B=DIR runs a second build the same way after each (DIR/bench/roads_bench, its
# library from DIR/out/lib), for a before/after in one run. ROADS_CHATS (default 6) and
# ROADS_SETTLE (seconds, default 8) change the chats opened and the wait. The roads end with a
# video sent (cut, poster frame, prepared for the upload) from a 1080p clip of ROADS_VIDEO_S
# seconds (default 10) made once here with video_peak_bench; ROADS_VIDEO_S=0 leaves it out.
# Usage: run_roads.sh BUILD_DIR [ROUNDS]   (a release tree: scripts/build release)
set -euo pipefail
build="$(cd "${1:?usage: run_roads.sh BUILD_DIR [ROUNDS]}" && pwd)"
rounds="${2:-7}"
builds=("$build")
[ -n "${VANTREL_BUILD_B:-}" ] && builds+=("$(cd "$VANTREL_BUILD_B" && pwd)")
for b in "${builds[@]}"; do
  [ -x "$b/bench/roads_bench" ] || { echo "roads_bench not built in $b" >&2; exit 1; }
done
home="$(mktemp -d)"
out="$(mktemp)"
trap 'rm -rf "$home" "$out"' EXIT
export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache" XDG_DATA_HOME="$home/.local/share" \
  NO_AT_BRIDGE=1
if [ "${ROADS_VIDEO_S:-10}" != 0 ]; then
  [ -x "$build/bench/video_peak_bench" ] || { echo "video_peak_bench not built in $build" >&2; exit 1; }
  LD_LIBRARY_PATH="$build/out/lib" taskset -c "${BENCH_CPUS:-10,11}" "$build/bench/video_peak_bench" make \
    "$home/roads.mp4" "${ROADS_VIDEO_S:-10}" pattern=smpte 2>/dev/null
  export ROADS_VIDEO="$home/roads.mp4"
fi
for _ in $(seq "$rounds"); do
  for b in "${builds[@]}"; do
    for mode in idle roads; do
      LD_LIBRARY_PATH="$b/out/lib" dbus-run-session -- xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" \
        taskset -c "${BENCH_CPUS:-10,11}" "$b/bench/roads_bench" "$mode" "${ROADS_CHATS:-6}" "${ROADS_SETTLE:-8}" \
        2>/dev/null | sed "s|^{|{\"build\": \"$b\", |" >>"$out"
    done
  done
done
python3 - "$out" <<'PY'
import json, statistics, sys
rows = [json.loads(l) for l in open(sys.argv[1]) if l.startswith("{")]
mib = lambda kb: kb / 1024
spread = lambda v: f"{statistics.median(v):.1f} ({min(v):.1f}-{max(v):.1f})"
print("resident memory after the roads, once settled, vs the same program idle as long (MiB, median (min-max)):")
for b in dict.fromkeys(r["build"] for r in rows):
    idle = [r for r in rows if r["build"] == b and r["mode"] == "idle"]
    roads = [r for r in rows if r["build"] == b and r["mode"] == "roads"]
    n = min(len(idle), len(roads))
    print(f"  {b}: {n} pairs, {roads[0]['chats'] if roads else 0} chats, video {roads[0].get('video', False) if roads else False}")
    print(f"    idle settled {spread([mib(r['settled_kb']) for r in idle])}")
    print(f"    roads: right after the work {spread([mib(r['after_work_kb']) for r in roads])}, "
          f"settled {spread([mib(r['settled_kb']) for r in roads])}, peak {spread([mib(r['peak_kb']) for r in roads])}")
    held = [mib(r["settled_kb"] - i["settled_kb"]) for r, i in zip(roads, idle)]
    ratios = [r["settled_kb"] / i["settled_kb"] for r, i in zip(roads, idle)]
    print(f"    held after the roads: +{spread(held)} MiB; roads/idle {statistics.median(ratios):.2f}x "
          f"({min(ratios):.2f}-{max(ratios):.2f})")
PY
