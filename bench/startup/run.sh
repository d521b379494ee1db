#!/usr/bin/env bash
# Time from exec to the first frame: vantrel against a bare GTK window built the same way.
# Both quit right after their first frame; hyperfine runs them under one Xvfb display.
set -euo pipefail
build="${1:?usage: run.sh BUILD_DIR}"
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache" XDG_DATA_HOME="$home/.local/share"
export VANTREL_EXIT_AFTER_FIRST_FRAME=1 NO_AT_BRIDGE=1
out="$(mktemp)"
xvfb-run -a -s "-screen 0 1920x1080x24" hyperfine --warmup 3 --runs 30 -N --export-json "$out" \
  -n vantrel "$build/out/vantrel" -n bare-gtk "$build/bench/bench_bare_window" >/dev/null
python3 - "$out" <<'PY'
import json, sys
r = {x["command"]: x for x in json.load(open(sys.argv[1]))["results"]}
v, b = r["vantrel"], r["bare-gtk"]
print(f"exec to first frame, median of {len(v['times'])} runs:")
print(f"  vantrel   {v['median']*1000:7.1f} ms  (mean {v['mean']*1000:.1f} ± {v['stddev']*1000:.1f})")
print(f"  bare GTK  {b['median']*1000:7.1f} ms  (mean {b['mean']*1000:.1f} ± {b['stddev']*1000:.1f})")
print(f"  ratio     {v['median']/b['median']:.2f}x")
PY
rm -f "$out"
