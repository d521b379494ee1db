#!/usr/bin/env bash
# Usage: bench/state/run.sh BUILD_DIR   (a release tree: scripts/build release)
# Time per `conversation:updated` event merged into a 2,000-conversation list: in memory, and with
# each event's stored write awaited (pinned to cores 13 and 14).
set -euo pipefail
build="${1:?usage: run.sh BUILD_DIR}"
taskset -c "${BENCH_CPUS:-11,12}" "$build/bench/state_bench" --benchmark_counters_tabular=true "${@:2}"
