#!/usr/bin/env bash
# Usage: bench/bubbles/run.sh BUILD_DIR   (a release tree: scripts/build release)
# Binding 1,000 mixed messages to 24 recycled bubble rows: one bind with its plan cached, one
# plan of a row (Pango shaping), one bind of a message not planned yet, one paint of a row.
set -euo pipefail
build="${1:?usage: run.sh BUILD_DIR}"
bench="$build/bench/bubbles_bench"
[ -x "$bench" ] || { echo "bubbles_bench not built in $build" >&2; exit 1; }
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache" NO_AT_BRIDGE=1
xvfb-run -a -s "-screen 0 1920x1080x24" "$bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
