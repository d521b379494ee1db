#!/usr/bin/env bash
# Usage: bench/map/run.sh BUILD_DIR   (a release tree: scripts/build release map_bench)
# A pan and a zoom of the pet map over tiles from the warm disk cache, against the same pan of
# one plain picture of the view's size (the drawing floor), in alternating rounds; the medians
# of the rounds and the ratios to the floor; and the pan again under an overlay layer (the garden).
set -euo pipefail
build="${1:?usage: run.sh BUILD_DIR}"
bench="$build/bench/map_bench"
[ -x "$bench" ] || { echo "map_bench not built in $build" >&2; exit 1; }
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache" XDG_DATA_HOME="$home/.local/share" NO_AT_BRIDGE=1
out="$home/rounds.txt"
xvfb-run -a -s "-screen 0 1920x1080x24" "$bench" | tee "$out"
python3 - "$out" <<'PY'
import statistics, sys
rows = [l.split() for l in open(sys.argv[1]) if l[:1].isdigit()]
col = lambda i: statistics.median(float(r[i]) for r in rows)
pan, pan99, zoom, zoom99, floor, floor99 = (col(i) for i in range(1, 7))
garden, garden99 = col(8), col(9)
print(f"pan  median {pan:.2f} ms p99 {pan99:.2f} ms ({pan / floor:.1f}x the floor's median)")
print(f"zoom median {zoom:.2f} ms p99 {zoom99:.2f} ms ({zoom / floor:.1f}x)")
print(f"pan under the overlay median {garden:.2f} ms p99 {garden99:.2f} ms ({garden / floor:.1f}x, {garden / pan:.2f}x the bare pan)")
print(f"floor (plain picture) median {floor:.2f} ms p99 {floor99:.2f} ms")
PY
