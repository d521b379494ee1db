#!/usr/bin/env bash
# Usage: bench/media/run.sh BUILD_DIR [ROUNDS]   (a release tree: scripts/build release)
# The media cache on a devserver: a cache hit, and a 50 MB download into the cache, in rounds
# alternating with curl fetching the same file with the same token (throughput and peak memory).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="${1:?usage: run.sh BUILD_DIR [ROUNDS]}"
rounds="${2:-3}"
bench="$build/out/media_bench"
[ -x "$bench" ] || bench="$build/bench/media_bench"
[ -x "$bench" ] || { echo "media_bench not built in $build" >&2; exit 1; }

source "$root/bench/lib/devserver.sh" "$root" vantrel_media_bench
seed() { curl -fsS -X POST -H 'content-type: application/json' -d "{\"size\": $1}" "$origin/api/dev/media-file" | node -e 'let s="";process.stdin.on("data",d=>s+=d).on("end",()=>process.stdout.write(JSON.parse(s).url))'; }
big="$(seed 52428800)"
small="$(seed 20000)"

for i in $(seq 1 "$rounds"); do
  echo "== round $i: media cache"
  HOME="$work" XDG_DATA_HOME="$work/data" VANTREL_BENCH_ORIGIN="$origin" VANTREL_BENCH_TOKEN="$token" \
    VANTREL_BENCH_MEDIA_URL="$big" VANTREL_BENCH_SMALL_URL="$small" \
    "$bench" --benchmark_counters_tabular=true 2> >(grep -v '^\*\* Message' >&2)
  echo "== round $i: curl"
  if [ -x /usr/bin/time ]; then
    /usr/bin/time -f 'curl peak RSS %M KB' curl -fsS -o "$work/curl.out" -H "Authorization: Bearer $token" \
      -w 'curl %{size_download} bytes in %{time_total} s (%{speed_download} B/s)\n' "$origin$big"
  else
    curl -fsS -o "$work/curl.out" -H "Authorization: Bearer $token" \
      -w 'curl %{size_download} bytes in %{time_total} s (%{speed_download} B/s)\n' "$origin$big"
  fi
done
