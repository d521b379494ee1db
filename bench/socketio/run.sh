#!/usr/bin/env bash
# Round trips and throughput of emitWithAck: our client next to the official JavaScript
# socket.io-client, on the same devserver in the same run.  Usage: run.sh BUILD_DIR
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="${1:?usage: run.sh BUILD_DIR}"
bench="$build/out/socketio_bench"
reps="${VANTREL_BENCH_REPETITIONS:-5}"
[ -x "$bench" ] || { echo "socketio_bench not built in $build" >&2; exit 1; }

source "$root/bench/lib/devserver.sh" "$root" vantrel_socketio_bench

# Alternate the two clients, one repetition each, so machine load hits both alike.
for r in $(seq 1 "$reps"); do
  VANTREL_BENCH_ORIGIN="$origin" VANTREL_BENCH_TOKEN="$token" "$bench" \
    --benchmark_out="$work/ours-$r.json" --benchmark_out_format=json >/dev/null 2>&1
  node "$here/js_client_bench.js" "$origin" "$token" 1 >"$work/js-$r.json"
done

node - "$work" "$reps" <<'JS'
const fs = require('fs');
const path = require('path');
const [dir, repsText] = process.argv.slice(2);
const reps = Number(repsText);
const median = (a) => { const s = [...a].sort((x, y) => x - y); const m = s.length >> 1; return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2; };
const ourRt = [], ourBatch = [], jsRt = [], jsBatch = [];
let batchSize = 0;
for (let r = 1; r <= reps; r += 1) {
  const ours = JSON.parse(fs.readFileSync(path.join(dir, `ours-${r}.json`), 'utf8')).benchmarks;
  ourRt.push(ours.find((b) => b.name.startsWith('BM_EmitWithAckRoundTrip')).real_time);  // us
  ourBatch.push(ours.find((b) => b.name.startsWith('BM_EmitWithAckBatch')).real_time);   // ms
  const js = JSON.parse(fs.readFileSync(path.join(dir, `js-${r}.json`), 'utf8'));
  jsRt.push(...js.roundTripUs);
  jsBatch.push(...js.batchMs);
  batchSize = js.batch;
}
const perSec = (ms) => batchSize / (ms / 1000);
const row = (label, a, b, unit, ratio) =>
  console.log(`${label.padEnd(30)} ${a.toFixed(1).padStart(10)} ${b.toFixed(1).padStart(10)}  ${unit.padEnd(7)} ${ratio.toFixed(2).padStart(6)}`);
console.log(`socket.io acknowledged emits on one devserver; medians of ${reps} alternating runs`);
console.log(`${''.padEnd(30)} ${'ours'.padStart(10)} ${'JS client'.padStart(10)}  ${''.padEnd(7)} ${'JS/ours'.padStart(6)}`);
const [oRt, jRt, oB, jB] = [median(ourRt), median(jsRt), median(ourBatch), median(jsBatch)];
row('emitWithAck round trip', oRt, jRt, 'us', jRt / oRt);
row(`${batchSize} emitWithAck in flight`, oB, jB, 'ms', jB / oB);
row('throughput', perSec(oB), perSec(jB), 'acks/s', perSec(oB) / perSec(jB));
console.log('(a ratio above 1 means ours is faster)');
JS
