'use strict';
// The measurements of socketio_bench.cpp with the official JavaScript client, printed as the
// same JSON: sequential round trips (median, p99, CPU time and sleeps per round trip),
// acknowledgements per second with 500 and 20,000 in flight. Each emit carries a 30 s time limit, as the app's awaited acks do.
// Usage: node js_client_bench.js ORIGIN TOKEN [--count N]   (--count: N round trips only)
const path = require('path');
const { io } = require(path.join(__dirname, '../../devserver/node_modules/socket.io-client'));

const [origin, token, flag, countText] = process.argv.slice(2);
const roundTrips = Number.parseInt(process.env.VANTREL_BENCH_ROUND_TRIPS || '20000', 10);
const payload = {
  reply: { ok: true },
  conversationId: 'c_bench',
  text: 'The quick brown fox jumps over the lazy dog, twice over for good measure.',
  clientSendId: 'bench-00000000-0000-0000-0000-000000000000',
};

function ack(socket) {
  return new Promise((resolve, reject) => {
    socket.timeout(30000).emit('dev:ack', payload, (err, answer) => (err ? reject(err) : resolve(answer)));
  });
}

const nowUs = () => Number(process.hrtime.bigint()) / 1e3;

async function sequential(socket, n) {
  const samples = [];
  for (let i = 0; i < n; i += 1) {
    const start = nowUs();
    await ack(socket);
    samples.push(nowUs() - start);
  }
  return samples;
}

async function throughput(socket, inFlight, minSeconds) {
  const batch = () => Promise.all(Array.from({ length: inFlight }, () => ack(socket)));
  await batch(); // warm-up
  let acks = 0;
  let batches = 0;
  const start = nowUs();
  while (batches < 3 || nowUs() - start < minSeconds * 1e6) {
    await batch();
    acks += inFlight;
    batches += 1;
  }
  return acks / ((nowUs() - start) / 1e6);
}

// CPU time and voluntary context switches (sleeps something had to wake) of the process.
function usage() {
  const u = process.resourceUsage();
  return { cpuUs: u.userCPUTime + u.systemCPUTime, sleeps: u.voluntaryContextSwitches };
}

function summary(samples, before, after) {
  const s = [...samples].sort((a, b) => a - b);
  const at = (q) => s[Math.min(s.length - 1, Math.floor(q * s.length))];
  const n = s.length;
  return {
    medianUs: at(0.5), p99Us: at(0.99), n,
    cpuUs: (after.cpuUs - before.cpuUs) / n, sleeps: (after.sleeps - before.sleeps) / n,
  };
}

async function main() {
  const socket = io(origin, {
    transports: ['websocket'],
    auth: { token, clientLabel: 'bench-js' },
    reconnection: false,
    forceNew: true,
  });
  await new Promise((resolve, reject) => {
    socket.once('connect', resolve);
    socket.once('connect_error', reject);
  });
  if (flag === '--count') {
    await sequential(socket, Number.parseInt(countText, 10));
  } else {
    await sequential(socket, Math.floor(roundTrips / 10)); // warm-up
    const before = usage();
    const samples = await sequential(socket, roundTrips);
    const rt = summary(samples, before, usage());
    const t500 = await throughput(socket, 500, 1.5);
    const t20000 = await throughput(socket, 20000, 1.5);
    process.stdout.write(JSON.stringify({ callbacks: rt, throughput: { 500: t500, 20000: t20000 } }) + '\n');
  }
  socket.disconnect();
}

main().catch((e) => {
  process.stderr.write(`js bench failed: ${e && e.message}\n`);
  process.exit(1);
});
