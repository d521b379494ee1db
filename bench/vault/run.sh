#!/usr/bin/env bash
# Usage: bench/vault/run.sh [BUILD_DIR] [--mb 1024] [--rounds 5] [--dir DIR]
# A 1 GiB file through the vault's PVL2 encryption and decryption beside raw OpenSSL AES-256-GCM
# over the same bytes in memory, pinned to cores 13 and 14. Without a release tree that built
# vault_bench, the bench is compiled on its own (it needs only the vault's cipher and OpenSSL).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
bin=""
if [ $# -gt 0 ] && [ -d "$1" ]; then
  bin="$1/bench/vault_bench"; shift
fi
if [ -z "$bin" ] || [ ! -x "$bin" ]; then
  out="$(mktemp -d)"; trap 'rm -rf "$out"' EXIT
  bin="$out/vault_bench"
  nice g++ -std=c++20 -O2 -g -I"$here" "$here/bench/vault/vault_bench.cpp" "$here/application/core/vault/vault_cipher.cpp" \
    "$here/application/core/common/base64.cpp" "$here/application/core/common/posix_file.cpp" -lcrypto -o "$bin"
fi
exec taskset -c "${BENCH_CPUS:-11,12}" "$bin" "$@"
