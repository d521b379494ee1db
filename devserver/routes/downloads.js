'use strict';
// /downloads: the release manifests (releases.json, version.json) and the release archives, with
// HEAD and single byte ranges for resuming. Each archive is a gzip-compressed tar holding a
// stand-in updater that records the arguments it was started with and installs nothing.
// Dev hooks (/api/dev/downloads) cut a body short, reset the connection, hold it at a byte, send
// a wrong checksum, ignore ranges, slow the body down or publish a newer build.
const crypto = require('crypto');
const fs = require('fs');
const os = require('os');
const path = require('path');
const zlib = require('zlib');

const INSTALLED = [2, 8, 2]; // the client this server is developed with

// Records the updater's arguments, one per line, where a test or a developer can read them.
// Written with Windows line ends on purpose: the client must strip them before it runs it.
const FAKE_UPDATER = [
  '#!/bin/bash',
  '# Development stand-in for the updater: records how it was called, installs nothing.',
  'log="${VANTREL_FAKE_UPDATER_LOG:-${XDG_CACHE_HOME:-$HOME/.cache}/vantrel/fake_updater_args.txt}"',
  'mkdir -p "$(dirname "$log")"',
  '{ for a in "$@"; do printf \'%s\\n\' "$a"; done; } > "$log.tmp" && mv "$log.tmp" "$log"',
  '',
].join('\r\n');

function tarEntry(name, body, mode) {
  const h = Buffer.alloc(512, 0);
  h.write(name, 0, 100, 'utf8');
  h.write(mode.toString(8).padStart(7, '0') + '\0', 100, 8, 'ascii');
  h.write('0000000\0', 108, 8, 'ascii');
  h.write('0000000\0', 116, 8, 'ascii');
  h.write(body.length.toString(8).padStart(11, '0') + '\0', 124, 12, 'ascii');
  h.write('14000000000\0', 136, 12, 'ascii');
  h.write('        ', 148, 8, 'ascii');
  h.write('0', 156, 1, 'ascii');
  h.write('ustar\0', 257, 6, 'ascii');
  h.write('00', 263, 2, 'ascii');
  let sum = 0;
  for (const b of h) sum += b;
  h.write(sum.toString(8).padStart(6, '0') + '\0 ', 148, 8, 'ascii');
  const pad = Buffer.alloc((512 - (body.length % 512)) % 512, 0);
  return Buffer.concat([h, body, pad]);
}

// Incompressible filler so the archive is large enough to show progress (the same bytes every run).
function filler(bytes, seed) {
  const out = Buffer.alloc(bytes);
  let block = crypto.createHash('sha256').update(seed).digest();
  for (let at = 0; at < bytes; at += block.length) {
    block.copy(out, at);
    block = crypto.createHash('sha256').update(block).digest();
  }
  return out;
}

function buildArchive(version, platform, payloadBytes) {
  const dir = `vantrel-${version}-${platform}/`;
  const tar = Buffer.concat([
    tarEntry(dir + 'vantrel', Buffer.from(`#!/bin/sh\necho "Vantrel ${version}"\n`), 0o755),
    tarEntry(dir + 'data/payload.bin', filler(payloadBytes, version + platform), 0o644),
    tarEntry(dir + 'tools/vantrel_updater.sh', Buffer.from(FAKE_UPDATER), 0o755),
    Buffer.alloc(1024, 0),
  ]);
  return zlib.gzipSync(tar, { level: 1 });
}

// The archives are the same bytes every run, and making one (megabytes of hashing and
// compression) was a large part of a short test's server: each is made once per machine and kept
// in the temporary folder, under a name that changes with the code that makes it.
const ARCHIVE_RECIPE = crypto.createHash('sha256')
  .update(buildArchive.toString()).update(tarEntry.toString()).update(filler.toString()).update(FAKE_UPDATER).digest('hex').slice(0, 16);
function keptArchive(version, platform, payloadBytes) {
  const dir = path.join(os.tmpdir(), 'vantrel-devserver-archives');
  const file = path.join(dir, `${ARCHIVE_RECIPE}-${version}-${platform}-${payloadBytes}.tar.gz`);
  try {
    return fs.readFileSync(file);
  } catch (_) {
    // not made yet here
  }
  const body = buildArchive(version, platform, payloadBytes);
  try {
    fs.mkdirSync(dir, { recursive: true });
    const part = `${file}.${process.pid}.part`;
    fs.writeFileSync(part, body);
    fs.renameSync(part, file); // whole or not at all: other servers read it meanwhile
  } catch (_) {
    // kept in memory only
  }
  return body;
}

module.exports = function (app, ctx) {
  const testMode = process.env.NODE_ENV === 'test';
  const hooks = {};
  function resetHooks() {
    Object.assign(hooks, {
      // A build newer than this client is published, except under test, where a test asks for it.
      offer: !testMode,
      cutAfterBytes: null, // the body ends (cleanly) at this offset of the file
      resetAtBytes: null, // the connection is torn down at this offset
      holdAtBytes: null, // the body waits at this offset until released
      wrongChecksum: false,
      noRanges: false,
      chunkDelayMs: 0,
      payloadBytes: 3 * 1024 * 1024, // the filler inside each archive (benchmarks ask for more)
      releasesStatus: null, // releases.json answers with this status
      versionStatus: null, // version.json answers with this status
    });
  }
  resetHooks();
  const hits = [];
  let held = [];
  const archives = new Map();

  const changelogs = {
    20801: ['[bugfix] Voice notes no longer stop after a minute', 'Smaller start-up work'],
    20802: ['[feature] Journal tickets on the home screen', '[improvement] Faster chat list scrolling',
      '[bugfix] Fixed a crash when a picture was shared twice', 'Hungarian texts polished'],
    20803: ['[feature] Self-update with resume and a verified download', '[feature] Changelog on the update screen',
      '[improvement] Smoother map panning', '[bugfix] Read receipts no longer arrive twice', 'Smaller downloads'],
  };

  function archiveFor(build, platform) {
    const key = `${build}-${platform}`;
    if (!archives.has(key)) {
      const v = `${Math.floor(build / 10000)}.${Math.floor(build / 100) % 100}.${build % 100}`;
      const body = keptArchive(v, platform, hooks.payloadBytes);
      archives.set(key, { body, sha256: crypto.createHash('sha256').update(body).digest('hex') });
    }
    return archives.get(key);
  }

  function release(build, platform, publishedAt) {
    const v = `${Math.floor(build / 10000)}.${Math.floor(build / 100) % 100}.${build % 100}`;
    const file = `vantrel-v${v}-${platform === 'ubuntuTouch' ? 'ubuntu-touch' : 'linux'}.tar.gz`;
    const a = archiveFor(build, platform);
    return {
      platform, version: v, buildNumber: build, label: `v${v}-${publishedAt.replace(/-/g, '').slice(2)}`, file,
      sizeBytes: a.body.length,
      sha256: hooks.wrongChecksum ? crypto.createHash('sha256').update('not the archive').digest('hex') : a.sha256,
      changelog: changelogs[build] || [], publishedAt,
    };
  }

  function releases() {
    const installed = INSTALLED[0] * 10000 + INSTALLED[1] * 100 + INSTALLED[2];
    const out = [];
    for (const platform of ['linux', 'ubuntuTouch']) {
      out.push(release(installed - 1, platform, '2026-11-02'));
      out.push(release(installed, platform, '2026-12-01'));
      if (hooks.offer) out.push(release(installed + 1, platform, '2026-12-20'));
    }
    return out;
  }

  function byFile(name) {
    return releases().find((r) => r.file === name) || null;
  }

  app.get('/downloads/releases.json', (req, res) => {
    if (hooks.releasesStatus) return res.status(hooks.releasesStatus).json({ error: 'releases unavailable' });
    res.type('application/json').send(JSON.stringify(releases(), null, 2));
  });

  app.get('/downloads/version.json', (req, res) => {
    if (hooks.versionStatus) return res.status(hooks.versionStatus).json({ error: 'version unavailable' });
    const out = {};
    for (const r of releases()) if (!out[r.platform] || out[r.platform].buildNumber < r.buildNumber) out[r.platform] = r;
    res.type('application/json').send(JSON.stringify(out, null, 2));
  });

  function sendArchive(req, res, headOnly) {
    const r = byFile(req.params.file);
    const range = req.get('range') || null;
    const hit = { method: req.method, file: req.params.file, range, status: 0, hasAuthorization: !!req.get('authorization') };
    hits.push(hit);
    if (hits.length > 500) hits.splice(0, 250);
    if (!r) {
      hit.status = 404;
      return res.status(404).json({ error: 'Not found' });
    }
    const body = archiveFor(r.buildNumber, r.platform).body;
    const size = body.length;
    res.set('Content-Type', 'application/gzip');
    res.set('Accept-Ranges', hooks.noRanges ? 'none' : 'bytes');
    let start = 0;
    let status = 200;
    const m = range && !hooks.noRanges ? /^bytes=(\d+)-(\d*)$/.exec(range.trim()) : null;
    if (m) {
      start = Number(m[1]);
      if (start >= size) {
        hit.status = 416;
        res.set('Content-Range', `bytes */${size}`);
        return res.status(416).end();
      }
      status = 206;
      res.set('Content-Range', `bytes ${start}-${size - 1}/${size}`);
    }
    hit.status = status;
    res.status(status);
    const cut = Number.isInteger(hooks.cutAfterBytes) ? Math.min(hooks.cutAfterBytes, size) : null;
    // A cut body is sent chunked: it ends cleanly, short of what the range or manifest promised.
    if (cut === null) res.set('Content-Length', String(size - start));
    if (headOnly) return res.end();
    const end = cut === null ? size : Math.max(start, cut);
    let at = start;
    const step = 64 * 1024;
    const pump = () => {
      if (res.destroyed) return;
      if (Number.isInteger(hooks.holdAtBytes) && at >= hooks.holdAtBytes && at < end) {
        held.push(pump);
        return;
      }
      if (Number.isInteger(hooks.resetAtBytes) && at >= hooks.resetAtBytes && at < end) {
        res.socket && res.socket.destroy();
        return;
      }
      if (at >= end) return res.end();
      let next = Math.min(end, at + step);
      for (const limit of [hooks.holdAtBytes, hooks.resetAtBytes]) if (Number.isInteger(limit) && at < limit) next = Math.min(next, limit);
      const chunk = body.subarray(at, next);
      at = next;
      const ok = res.write(chunk);
      const go = () => (hooks.chunkDelayMs > 0 ? setTimeout(pump, hooks.chunkDelayMs) : setImmediate(pump));
      if (ok) go();
      else res.once('drain', go);
    };
    pump();
  }

  app.head('/downloads/:file', (req, res) => sendArchive(req, res, true));
  app.get('/downloads/:file', (req, res) => sendArchive(req, res, false));

  // {offer, cutAfterBytes, resetAtBytes, holdAtBytes, wrongChecksum, noRanges, chunkDelayMs,
  //  releasesStatus, versionStatus, payloadBytes}, {reset: true} for the defaults, {release: true} lets held bodies go on.
  app.post('/api/dev/downloads', (req, res) => {
    const b = req.body || {};
    if (b.reset === true) {
      const bigger = hooks.payloadBytes !== 3 * 1024 * 1024;
      resetHooks();
      hits.splice(0);
      if (bigger) archives.clear();
    }
    for (const k of ['offer', 'wrongChecksum', 'noRanges']) if (typeof b[k] === 'boolean') hooks[k] = b[k];
    for (const k of ['cutAfterBytes', 'resetAtBytes', 'holdAtBytes', 'releasesStatus', 'versionStatus']) {
      if (k in b) hooks[k] = Number.isInteger(b[k]) ? b[k] : null;
    }
    if (Number.isInteger(b.chunkDelayMs)) hooks.chunkDelayMs = Math.max(0, b.chunkDelayMs);
    if (Number.isInteger(b.payloadBytes) && b.payloadBytes >= 0 && b.payloadBytes <= 512 * 1024 * 1024) {
      hooks.payloadBytes = b.payloadBytes;
      archives.clear();
    }
    if (b.release === true || ('holdAtBytes' in b && hooks.holdAtBytes === null)) {
      const go = held.splice(0);
      go.forEach((fn) => setImmediate(fn));
    }
    res.json({ hooks, releases: releases() });
  });

  app.get('/api/dev/downloads', (req, res) => res.json({ hooks, hits, releases: releases(), heldBodies: held.length }));
};
