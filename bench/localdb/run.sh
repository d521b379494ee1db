#!/usr/bin/env bash
# Prints the LocalDb figures and the batch ratio against raw SQLite.  Usage: run.sh BUILD_DIR
set -euo pipefail
build="${1:?usage: run.sh BUILD_DIR}"
bin="$build/bench/localdb_bench"
csv="$(mktemp)"
trap 'rm -f "$csv"' EXIT
"$bin" --benchmark_format=csv --benchmark_repetitions=3 --benchmark_report_aggregates_only=true \
  2>/dev/null >"$csv"
# name,iterations,real_time,cpu_time,time_unit,...  (medians only)
awk -F, '
  $1 ~ /_median"?$/ {
    name = $1; gsub(/"/, "", name); sub(/_median$/, "", name)
    printf "%-32s %10.3f %s\n", name, $3, $5
    t[name] = $3; u[name] = $5
  }
  END {
    raw = t["BM_RawSqliteInsertBatch/real_time"]; clear = t["BM_LocalDbUpsertBatch/0/real_time"]; sealed = t["BM_LocalDbUpsertBatch/1/real_time"]
    if (raw > 0) {
      printf "batch of 10000, LocalDb / raw SQLite: %.2fx clear, %.2fx sealed (goal: within 1.5x)\n", clear / raw, sealed / raw
    }
    p = t["BM_LocalDbNewestPage/0/real_time"]; ps = t["BM_LocalDbNewestPage/1/real_time"]
    o = t["BM_LocalDbOpenLarge/real_time"]
    if (o > 0) printf "open of a 100000-message file (with quick_check): %.1f ms\n", o
    if (p > 0) printf "newest page of 50 of 100000: %.3f ms clear, %.3f ms sealed (goal: under 2 ms)\n", p / 1000, ps / 1000
  }' "$csv"
