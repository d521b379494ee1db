'use strict';
// The same measurements as socketio_bench.cpp with the official JavaScript client, printed as
// JSON: {roundTripUs: [per repetition], batchMs: [per repetition], batch}.
// Usage: node js_client_bench.js ORIGIN TOKEN REPETITIONS
const path = require('path');
const { io } = require(path.join(__dirname, '../../devserver/node_modules/socket.io-client'));

const [origin, token, repsText] = process.argv.slice(2);
const reps = Number.parseInt(repsText || '5', 10);
const BATCH = 500;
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

// Runs `once` repeatedly for at least `minMs`, like Google Benchmark's MinTime; answers the mean.
async function measure(once, minMs) {
  let n = 0;
  const start = process.hrtime.bigint();
  let elapsed = 0;
  while (elapsed < minMs * 1e6) {
    await once();
    n += 1;
    elapsed = Number(process.hrtime.bigint() - start);
  }
  return elapsed / n; // ns per iteration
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
  const roundTripUs = [];
  const batchMs = [];
  await measure(() => ack(socket), 300); // warm-up
  for (let r = 0; r < reps; r += 1) roundTripUs.push((await measure(() => ack(socket), 1000)) / 1e3);
  const batch = () => Promise.all(Array.from({ length: BATCH }, () => ack(socket)));
  for (let r = 0; r < reps; r += 1) batchMs.push((await measure(batch, 1000)) / 1e6);
  socket.disconnect();
  process.stdout.write(JSON.stringify({ roundTripUs, batchMs, batch: BATCH }) + '\n');
}

main().catch((e) => {
  process.stderr.write(`js bench failed: ${e && e.message}\n`);
  process.exit(1);
});
