#!/usr/bin/env bash
# Usage: bench/e2e/run.sh BUILD_DIR [BENCHMARK ARGS]   (a release tree: scripts/build release)
# One text message sealed into its envelope and opened again; a 100 MB file through the
# chunked AES-256-GCM stream beside one raw OpenSSL GCM pass over the same buffer (throughput,
# and the peak resident memory each adds).
set -euo pipefail
build="${1:?usage: run.sh BUILD_DIR}"
bench="$build/out/e2e_bench"
[ -x "$bench" ] || bench="$build/bench/e2e_bench"
[ -x "$bench" ] || { echo "e2e_bench not built in $build" >&2; exit 1; }
exec "$bench" --benchmark_counters_tabular=true "${@:2}"
