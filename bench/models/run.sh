#!/usr/bin/env bash
# Parse speed of 10,000 server messages, and of a conversation list refresh. Usage: bench/models/run.sh BUILD_DIR [benchmark flags]
set -euo pipefail
build="${1:?usage: run.sh BUILD_DIR}"
shift
exec "$build/bench/vantrel_models_bench" --benchmark_min_time=1 "$@"
