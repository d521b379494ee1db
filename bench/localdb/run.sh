#!/usr/bin/env bash
# Prints the LocalDb figures and the batch ratio against raw SQLite.  Usage: run.sh BUILD_DIR [REPETITIONS]
# The repetitions of all benchmarks run interleaved in random order, so a slow stretch of the
# machine falls on the anchor as often as on LocalDb. Run it pinned, e.g. `taskset -c 13,14`.
set -euo pipefail
build="${1:?usage: run.sh BUILD_DIR [REPETITIONS]}"
reps="${2:-7}"
bin="$build/bench/localdb_bench"
csv="$(mktemp)"
trap 'rm -f "$csv"' EXIT
"$bin" --benchmark_format=csv --benchmark_repetitions="$reps" --benchmark_enable_random_interleaving=true \
  2>/dev/null >"$csv"
# name,iterations,real_time,cpu_time,time_unit,...  (every repetition, then the aggregates)
awk -F, '
  $1 ~ /_median"?$/ {
    name = $1; gsub(/"/, "", name); sub(/_median$/, "", name)
    printf "%-32s %10.3f %s\n", name, $3, $5
    t[name] = $3; u[name] = $5
  }
  $1 !~ /_(mean|median|stddev|cv)"?$/ && NR > 1 {
    name = $1; gsub(/"/, "", name)
    n[name]++; rep[name, n[name]] = $3
  }
  END {
    raw = t["BM_RawSqliteInsertBatch/real_time"]; clear = t["BM_LocalDbUpsertBatch/0/real_time"]; sealed = t["BM_LocalDbUpsertBatch/1/real_time"]
    if (raw > 0) {
      printf "batch of 10000, LocalDb / raw SQLite: %.2fx clear, %.2fx sealed (goal: within 1.5x)\n", clear / raw, sealed / raw
      # The spread: each repetition of LocalDb against the raw repetition of the same index.
      split("0 1", which, " ")
      for (w = 1; w <= 2; w++) {
        b = "BM_LocalDbUpsertBatch/" which[w] "/real_time"; lo = 1e9; hi = 0
        for (k = 1; k <= n[b] && k <= n["BM_RawSqliteInsertBatch/real_time"]; k++) {
          r = rep[b, k] / rep["BM_RawSqliteInsertBatch/real_time", k]
          if (r < lo) lo = r; if (r > hi) hi = r
        }
        if (hi > 0) printf "  %s: spread %.2fx..%.2fx over %d paired repetitions\n", which[w] == "0" ? "clear" : "sealed", lo, hi, k - 1
      }
    }
    p = t["BM_LocalDbNewestPage/0/real_time"]; ps = t["BM_LocalDbNewestPage/1/real_time"]
    o = t["BM_LocalDbOpenLarge/real_time"]
    if (o > 0) printf "open of a 100000-message file (with quick_check): %.1f ms\n", o
    if (p > 0) printf "newest page of 50 of 100000: %.3f ms clear, %.3f ms sealed (goal: under 2 ms)\n", p / 1000, ps / 1000
  }' "$csv"
