#!/usr/bin/env bash
# Usage: bench/upload/run.sh BUILD_DIR [ROUNDS]   (a release tree: scripts/build release)
# A 100 MB file uploaded to a devserver on loopback, alternating: the client's media service
# (resumable sessions, 4 MiB chunks) and curl posting the same file to /api/media/upload.
# Prints throughput and peak memory of each.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="${1:?usage: run.sh BUILD_DIR [ROUNDS]}"
rounds="${2:-3}"
bench="$build/out/upload_bench"
[ -x "$bench" ] || bench="$build/bench/upload_bench"
[ -x "$bench" ] || { echo "upload_bench not built in $build" >&2; exit 1; }

source "$root/bench/lib/devserver.sh" "$root" vantrel_upload_bench
file="$work/upload.bin"
head -c 100000000 /dev/urandom > "$file"

for i in $(seq 1 "$rounds"); do
  echo "== round $i: client"
  HOME="$work" XDG_DATA_HOME="$work/data" VANTREL_BENCH_ORIGIN="$origin" VANTREL_BENCH_TOKEN="$token" \
    VANTREL_BENCH_FILE="$file" "$bench" --benchmark_counters_tabular=true 2> >(grep -v '^\*\* Message' >&2)
  echo "== round $i: curl"
  /usr/bin/time -f "curl peak RSS: %M KiB" curl -s -o /dev/null -w "curl: %{time_total} s, %{speed_upload} B/s\n" \
    -H "Authorization: Bearer $token" -F "file=@$file;type=application/octet-stream" "$origin/api/media/upload"
  curl -s -o /dev/null -X POST "$origin/api/dev/media-clear"
done
