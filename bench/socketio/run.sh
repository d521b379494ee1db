#!/usr/bin/env bash
# Acknowledged emits of our socket client next to the official JavaScript socket.io-client on
# the same devserver: sequential round trips (median and p99; ours with the next emit made from
# the callback and awaited as the app awaits), throughput with 500 and 20,000 in flight, and
# system calls per sequential acknowledgement. The server and the clients run on
# CPUs of their own; the two clients take turns, the first of each round alternating.
# Usage: run.sh BUILD_DIR   (a release tree: scripts/build release)
# VANTREL_BENCH_ROUNDS (6), VANTREL_BENCH_ROUND_TRIPS (20000 per run), VANTREL_BENCH_SERVER_CPU
# and VANTREL_BENCH_CLIENT_CPU (the last two CPUs).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="${1:?usage: run.sh BUILD_DIR}"
bench="$build/out/socketio_bench"
rounds="${VANTREL_BENCH_ROUNDS:-6}"
cpus="$(nproc)"
server_cpu="${VANTREL_BENCH_SERVER_CPU:-$((cpus > 2 ? cpus - 2 : 0))}"
client_cpu="${VANTREL_BENCH_CLIENT_CPU:-$((cpus - 1))}"
[ -x "$bench" ] || { echo "socketio_bench not built in $build" >&2; exit 1; }

source "$root/bench/lib/devserver.sh" "$root" vantrel_socketio_bench
taskset -a -cp "$server_cpu" "$server_pid" >/dev/null

# Commands, not functions, so strace can run them too.
ours=(env VANTREL_BENCH_ORIGIN="$origin" VANTREL_BENCH_TOKEN="$token" taskset -c "$client_cpu" "$bench")
js=(taskset -c "$client_cpu" node "$here/js_client_bench.js" "$origin" "$token")

for r in $(seq 1 "$rounds"); do
  if (( r % 2 )); then
    "${ours[@]}" >"$work/ours-$r.json"
    "${js[@]}" >"$work/js-$r.json"
  else
    "${js[@]}" >"$work/js-$r.json"
    "${ours[@]}" >"$work/ours-$r.json"
  fi
done

# System calls per sequential acknowledgement, counted by strace over every thread: the
# difference between a run of 12,000 and one of 2,000 round trips, so start-up and connection
# cancel out. (/proc/self/io would count read and write calls only, not poll, recv or send.)
if command -v strace >/dev/null 2>&1; then
  for n in 2000 12000; do
    strace -f -c -o "$work/sys-ours-$n" "${ours[@]}" --count "$n" callbacks
    strace -f -c -o "$work/sys-tasks-$n" "${ours[@]}" --count "$n" tasks
    strace -f -c -o "$work/sys-js-$n" "${js[@]}" --count "$n"
  done
fi

node - "$work" "$rounds" "$server_cpu" "$client_cpu" <<'JS'
const fs = require('fs');
const path = require('path');
const [dir, roundsText, serverCpu, clientCpu] = process.argv.slice(2);
const rounds = Number(roundsText);
const read = (name) => JSON.parse(fs.readFileSync(path.join(dir, name), 'utf8'));
const ours = [], js = [];
for (let r = 1; r <= rounds; r += 1) {
  ours.push(read(`ours-${r}.json`));
  js.push(read(`js-${r}.json`));
}
const fmtUs = (us) => (us >= 1000 ? `${(us / 1000).toFixed(2)} ms` : `${us.toFixed(1)} us`);
const fmtRate = (v) => `${(v / 1000).toFixed(1)}k/s`;
// The JavaScript client awaits each acknowledgement (a promise with a time limit); ours is
// measured both with the next emit made from the callback and awaited as the app awaits.
const rows = [
  ['round trip, median', (o) => o.callbacks.medianUs, fmtUs, false],
  ['round trip, p99', (o) => o.callbacks.p99Us, fmtUs, false],
  ['awaited as the app, median', (o) => (o.tasks || o.callbacks).medianUs, fmtUs, false],
  ['awaited as the app, p99', (o) => (o.tasks || o.callbacks).p99Us, fmtUs, false],
  ['throughput, 500 in flight', (o) => o.throughput['500'], fmtRate, true],
  ['throughput, 20,000 in flight', (o) => o.throughput['20000'], fmtRate, true],
];
console.log(`socket.io acknowledged emits; devserver on CPU ${serverCpu}, clients on CPU ${clientCpu}; ` +
            `${rounds} rounds, the first client alternating`);
console.log('ratio: above 1 means ours is faster; per round, then min-max over the rounds');
const pad = (s, n) => String(s).padStart(n);
console.log(`${''.padEnd(30)}${pad('ours', 11)}${pad('JS client', 11)}   ratio per round`);
for (const [label, get, fmt, higherIsBetter] of rows) {
  const ratios = ours.map((o, i) => (higherIsBetter ? get(o) / get(js[i]) : get(js[i]) / get(o)));
  const median = (a) => { const s = [...a].sort((x, y) => x - y); const m = s.length >> 1; return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2; };
  const perRound = ratios.map((x) => x.toFixed(2)).join(' ');
  console.log(`${label.padEnd(30)}${pad(fmt(median(ours.map(get))), 11)}${pad(fmt(median(js.map(get))), 11)}   ` +
              `${perRound}   (${Math.min(...ratios).toFixed(2)}-${Math.max(...ratios).toFixed(2)})`);
}
const mean = (a) => a.reduce((x, y) => x + y, 0) / a.length;
const per = (list, key) => mean(list.map((o) => o.callbacks[key]));
console.log(`per sequential round trip, the client's own CPU time: ours ${per(ours, 'cpuUs').toFixed(1)} us, ` +
            `JS client ${per(js, 'cpuUs').toFixed(1)} us; its sleeps in poll (voluntary context switches): ` +
            `ours ${per(ours, 'sleeps').toFixed(2)}, JS client ${per(js, 'sleeps').toFixed(2)}`);
console.log(`the same, awaited as the app does (Completer + withTimeout): CPU time ${mean(ours.map((o) => o.tasks.cpuUs)).toFixed(1)} us, ` +
            `sleeps ${mean(ours.map((o) => o.tasks.sleeps)).toFixed(2)}`);

// strace -c: "% time  seconds  usecs/call  calls  [errors]  syscall"
const counts = (file) => {
  const calls = {};
  for (const line of fs.readFileSync(file, 'utf8').split('\n')) {
    const f = line.trim().split(/\s+/);
    if (f.length < 5 || !/^\d/.test(f[0]) || f[f.length - 1] === 'total') continue;
    calls[f[f.length - 1]] = Number(f[3]);
  }
  return calls;
};
if (fs.existsSync(path.join(dir, 'sys-ours-2000'))) {
  console.log('system calls per sequential ack (strace -f -c, all threads, 12,000 minus 2,000 round trips):');
  for (const [label, key] of [['ours', 'ours'], ['ours, awaited as the app does', 'tasks'], ['JS client', 'js']]) {
    const a = counts(path.join(dir, `sys-${key}-2000`)), b = counts(path.join(dir, `sys-${key}-12000`));
    const per = {};
    for (const name of new Set([...Object.keys(a), ...Object.keys(b)])) per[name] = ((b[name] || 0) - (a[name] || 0)) / 10000;
    const total = Object.values(per).reduce((x, y) => x + y, 0);
    const parts = Object.entries(per).filter(([, v]) => v >= 0.05).sort((x, y) => y[1] - x[1])
      .map(([k, v]) => `${k} ${v.toFixed(2)}`).join(', ');
    console.log(`  ${label.padEnd(30)}${total.toFixed(2).padStart(6)}   (${parts})`);
  }
} else {
  console.log('system calls per ack: strace is not installed');
}
JS
