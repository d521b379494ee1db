#!/usr/bin/env bash
# Usage: bench/gallery/run_open.sh BUILD_DIR [ROUNDS]   (a release tree: scripts/build release)
# Opening a 1 MB camera JPEG in the media gallery against a bare gdk-pixbuf decode to the size the
# gallery holds, and against one straight to the size drawn (gallery_open_bench.cpp). The two programs alternate, ROUNDS processes each (default 7),
# pinned to BENCH_CPUS (default 11,12), in one private D-Bus session and Xvfb display, each process
# with its own HOME. Prints both programs' medians and the ratios' median and spread.
# With BENCH_GALLERY_B=OTHER_BUILD_DIR the gallery of both builds alternates instead (before/after).
set -euo pipefail
build="$(cd "${1:?usage: run_open.sh BUILD_DIR [ROUNDS]}" && pwd)"
rounds="${2:-7}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
bench="$build/bench/gallery_open_bench"
[ -x "$bench" ] || { echo "gallery_open_bench not built in $build" >&2; exit 1; }
other=""
if [ -n "${BENCH_GALLERY_B:-}" ]; then
  other="$(cd "$BENCH_GALLERY_B" && pwd)/bench/gallery_open_bench"
  [ -x "$other" ] || { echo "gallery_open_bench not built in $BENCH_GALLERY_B" >&2; exit 1; }
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$bench" make "$work/pictures"
export BENCH_WORK="$work" BENCH_A="$bench" BENCH_B="$other" BENCH_ROUNDS="$rounds" BENCH_CPUS="${BENCH_CPUS:-11,12}"
dbus-run-session -- xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" bash -c '
  run_one() {  # label program mode
    local home="$BENCH_WORK/home-$1"
    mkdir -p "$home"
    HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache" XDG_DATA_HOME="$home/.local/share" \
      LD_LIBRARY_PATH="$(dirname "$2")/../out/lib" NO_AT_BRIDGE=1 taskset -c "$BENCH_CPUS" "$2" "$3" "$BENCH_WORK/pictures" | sed "s/^{/{\"label\": \"$1\", /" \
      >>"$BENCH_WORK/results" || true
    rm -rf "$home"
  }
  for i in $(seq "$BENCH_ROUNDS"); do
    if [ -n "$BENCH_B" ]; then
      run_one a "$BENCH_A" gallery
      run_one b "$BENCH_B" gallery
    else
      run_one a "$BENCH_A" gallery
      run_one b "$BENCH_A" anchor
      run_one c "$BENCH_A" anchor-page
    fi
  done'
python3 - "$work/results" "${BENCH_GALLERY_B:+before/after}" <<'PY'
import json, statistics, sys
rows = [json.loads(l) for l in open(sys.argv[1]) if l.startswith("{")]
a = [r for r in rows if r["label"] == "a"]
b = [r for r in rows if r["label"] == "b"]
if not a or not b:
    sys.exit("no complete rounds")
c = [r for r in rows if r["label"] == "c"]
keys = [("first_ms", "first open to sharp frame (ms)"), ("open_ms", "later opens to sharp frame, median (ms)"),
        ("first_cpu_ms", "first open, CPU of all threads (ms)"), ("open_cpu_ms", "later opens, CPU of all threads (ms)"),
        ("open_hold_kb", "memory an open page holds (KiB)"), ("peak_rss_kb", "peak RSS (KiB)")]
def table(a, b, names):
    n = min(len(a), len(b))
    print(f"| figure ({n} rounds, alternating) | {names[0]} | {names[1]} | {names[0]} / {names[1]} (spread) |")
    print("|---|---|---|---|")
    for k, title in keys:
        ratios = [a[i][k] / b[i][k] for i in range(n) if b[i][k] > 0]
        ratio = f"{statistics.median(ratios):.2f}x ({min(ratios):.2f}..{max(ratios):.2f})" if ratios else "-"
        print(f"| {title} | {statistics.median(r[k] for r in a[:n]):.1f} | {statistics.median(r[k] for r in b[:n]):.1f} | {ratio} |")
if sys.argv[2]:
    table(a, b, ("this build", "other build"))
else:
    table(a, b, ("gallery", "anchor, decoded to the gallery's size"))
    print()
    table(a, c, ("gallery", "anchor, decoded to the drawn size"))
PY
