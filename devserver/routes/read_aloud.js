'use strict';
// Read aloud's server side.
//
// Voice packs, a stand-in for the speech engine's public model releases (the app's
// "read_aloud_voice_pack_base_url" setting points here): GET /dev/voice-packs/:variant/:file
// serves a generated bzip2 tar for any of the four catalog archives, holding
// <pack>/<pack>.onnx (6 MiB of fixed pseudo-random bytes), tokens.txt and espeak-ng-data/.
// Variants: "ok"; "small" (a valid archive under the app's 5 MiB floor); "hostile" (the ok
// pack plus entries "../x" and "/etc/x"); "nomodel" (no .onnx file); "slow" (the ok pack
// trickled over about 3 s); "fail500" (500). GET /dev/voice-packs/checksums.json gives the
// SHA-256 of every ok archive by pack id (for the "read_aloud_voice_pack_sha256" setting),
// GET /dev/voice-packs/:variant/checksums.json those of a variant. Each request is logged with
// whether it carried an Authorization header: GET /api/dev/voice-packs/requests.
//
// Accent restoration: POST /api/text/restore-hu-accents/batch {texts: [...]} answers
// {results: [{text, mappings: [{folded, accented}]}]} from a small word list. Every call's texts
// are logged: GET /api/dev/accent-restore {calls: [{texts}]}; POST /api/dev/accent-restore
// {mode: "normal"|"short"|"503"} answers normally, with one result too few, or 503 (and clears
// the log).
const crypto = require('crypto');
const { execFileSync } = require('child_process');

const PACKS = [
  'vits-piper-hu_HU-berta-medium', 'vits-piper-hu_HU-imre-medium',
  'vits-piper-en_US-amy-medium', 'vits-piper-en_US-lessac-medium',
];

function tarHeader(name, size, type) {
  const h = Buffer.alloc(512, 0);
  h.write(name.slice(0, 100), 0, 'utf8');
  h.write(type === '5' ? '0000755\0' : '0000644\0', 100);
  h.write('0000000\0', 108);
  h.write('0000000\0', 116);
  h.write(size.toString(8).padStart(11, '0') + '\0', 124);
  h.write('00000000000\0', 136);
  h.write('        ', 148);
  h.write(type, 156);
  h.write('ustar\0', 257);
  h.write('00', 263);
  let sum = 0;
  for (const b of h) sum += b;
  h.write(sum.toString(8).padStart(6, '0') + '\0 ', 148);
  return h;
}

function tar(entries) {
  const parts = [];
  for (const e of entries) {
    const data = e.data || Buffer.alloc(0);
    parts.push(tarHeader(e.name, e.dir ? 0 : data.length, e.dir ? '5' : '0'));
    if (!e.dir) {
      parts.push(data);
      const pad = (512 - (data.length % 512)) % 512;
      if (pad) parts.push(Buffer.alloc(pad, 0));
    }
  }
  parts.push(Buffer.alloc(1024, 0));
  return Buffer.concat(parts);
}

function noise(bytes, seed) {
  const out = Buffer.alloc(bytes);
  let x = seed >>> 0 || 1;
  for (let i = 0; i < bytes; i += 4) {
    x ^= x << 13; x >>>= 0; x ^= x >>> 17; x ^= x << 5; x >>>= 0;
    out.writeUInt32LE(x >>> 0, i);
  }
  return out;
}

function packEntries(pack, variant) {
  const modelBytes = variant === 'small' ? 64 * 1024 : 6 * 1024 * 1024;
  const entries = [{ name: `${pack}/`, dir: true }];
  if (variant !== 'nomodel') entries.push({ name: `${pack}/${pack}.onnx`, data: noise(modelBytes, pack.length * 7919) });
  else entries.push({ name: `${pack}/readme.bin`, data: noise(modelBytes, 17) });
  entries.push({ name: `${pack}/tokens.txt`, data: Buffer.from('_ 0\na 1\nb 2\n') });
  entries.push({ name: `${pack}/espeak-ng-data/`, dir: true });
  entries.push({ name: `${pack}/espeak-ng-data/phontab`, data: Buffer.from('phonemes') });
  if (variant === 'hostile') {
    entries.push({ name: '../x', data: Buffer.from('escaped') });
    entries.push({ name: '/etc/x', data: Buffer.from('absolute') });
    entries.push({ name: `${pack}/../../y`, data: Buffer.from('climbed') });
  }
  return entries;
}

module.exports = function (app, ctx) {
  const cache = new Map();
  ctx.voicePackRequests = [];
  const archive = (pack, variant) => {
    const key = `${variant}/${pack}`;
    if (!cache.has(key)) {
      const bytes = execFileSync('bzip2', ['-c', '-1'], { input: tar(packEntries(pack, variant)), maxBuffer: 64 << 20 });
      cache.set(key, { bytes, sha256: crypto.createHash('sha256').update(bytes).digest('hex') });
    }
    return cache.get(key);
  };
  const variantOf = (v) => (v === 'slow' || v === 'fail500' ? 'ok' : v);
  const checksums = (variant) => Object.fromEntries(PACKS.map((p) => [p, archive(p, variantOf(variant)).sha256]));

  app.get('/dev/voice-packs/checksums.json', (req, res) => res.json(checksums('ok')));
  app.get('/dev/voice-packs/:variant/checksums.json', (req, res) => res.json(checksums(req.params.variant)));
  app.get('/dev/voice-packs/:variant/:file', (req, res) => {
    const { variant, file } = req.params;
    ctx.voicePackRequests.push({ variant, file, authorization: Boolean(req.get('authorization')) });
    if (ctx.voicePackRequests.length > 200) ctx.voicePackRequests.shift();
    const pack = PACKS.find((p) => `${p}.tar.bz2` === file);
    if (!pack || !['ok', 'small', 'hostile', 'nomodel', 'slow', 'fail500'].includes(variant)) return res.status(404).end();
    if (variant === 'fail500') return res.status(500).end();
    const { bytes } = archive(pack, variantOf(variant));
    res.set('Content-Type', 'application/x-bzip2');
    res.set('Content-Length', String(bytes.length));
    if (variant !== 'slow') return res.end(bytes);
    const step = Math.ceil(bytes.length / 30);
    let at = 0;
    const timer = setInterval(() => {
      if (res.destroyed) return clearInterval(timer);
      res.write(bytes.subarray(at, at + step));
      at += step;
      if (at >= bytes.length) {
        clearInterval(timer);
        res.end();
      }
    }, 100);
    req.on('close', () => clearInterval(timer));
  });
  app.get('/api/dev/voice-packs/requests', (req, res) => res.json({ requests: ctx.voicePackRequests }));

  // Accent restoration over a small word list, for the demo and the tests.
  const WORDS = {
    kerdes: 'kérdés', szep: 'szép', hazaert: 'hazaért', koszonom: 'köszönöm', udvozlet: 'üdvözlet',
    holnap: 'holnap', megyunk: 'megyünk', talalkozunk: 'találkozunk', jo: 'jó', ejszakat: 'éjszakát',
  };
  const fold = (w) => w.toLowerCase().normalize('NFD').replace(/[\u0300-\u036f]/g, '');
  let mode = 'normal';
  let calls = [];
  app.post('/api/dev/accent-restore', (req, res) => {
    const m = (req.body || {}).mode;
    mode = ['normal', 'short', '503'].includes(m) ? m : 'normal';
    calls = [];
    res.json({ ok: true });
  });
  app.get('/api/dev/accent-restore', (req, res) => res.json({ calls }));
  app.post('/api/text/restore-hu-accents/batch', ctx.auth.required, (req, res) => {
    const texts = Array.isArray((req.body || {}).texts) ? req.body.texts.filter((t) => typeof t === 'string') : [];
    calls.push({ texts });
    if (mode === '503') return res.status(503).json({ error: 'Restore unavailable' });
    const results = texts.map((text) => {
      const mappings = [];
      const out = text.replace(/[\p{L}\p{M}]+/gu, (word) => {
        const hit = WORDS[fold(word)];
        if (!hit || fold(word) !== word.toLowerCase() || hit === word.toLowerCase()) return word;
        mappings.push({ folded: fold(word), accented: hit });
        return word[0] === word[0].toUpperCase() ? hit[0].toUpperCase() + hit.slice(1) : hit;
      });
      return { text: out, mappings };
    });
    if (mode === 'short') results.pop();
    res.json({ results });
  });
};
