#!/usr/bin/env bash
# Usage: bench/state/run.sh BUILD_DIR   (a release tree: scripts/build release)
# Time per `conversation:updated` event merged into a 2,000-conversation list (1,000 events).
set -euo pipefail
build="${1:?usage: run.sh BUILD_DIR}"
"$build/bench/state_bench" --benchmark_counters_tabular=true
