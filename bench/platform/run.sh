#!/usr/bin/env bash
# Usage: bench/platform/run.sh BUILD_DIR   (a release tree: scripts/build release)
set -euo pipefail
build="${1:?usage: run.sh BUILD_DIR}"
"$build/bench/platform_bench" --benchmark_min_time=0.3 --benchmark_counters_tabular=true
