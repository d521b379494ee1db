'use strict';
// /api/dev/raw-answers: hostile or broken answers for the client's robustness tests (never part of
// the product protocol). The file name sorts first, so its middleware sees every route's requests.
module.exports = function (app) {
  // [{method, parts, times, status, contentType, body, repeat, chunkBytes, chunkMs, location}]
  let rules = [];

  function pathMatches(parts, path) {
    const got = path.split('/');
    return got.length === parts.length && parts.every((p, i) => p === '*' || p === got[i]);
  }

  function answer(rule, res) {
    const chunk = Buffer.from(rule.body, 'utf8');
    const total = chunk.length * rule.repeat;
    res.status(rule.status);
    res.setHeader('Content-Type', rule.contentType);
    if (rule.location) res.setHeader('Location', rule.location);
    if (!rule.chunkMs) {
      res.setHeader('Content-Length', String(total));
      for (let i = 0; i < rule.repeat; i++) res.write(chunk);
      return res.end();
    }
    // Trickles the body (chunked, no length announced): chunkBytes every chunkMs, until the
    // client goes away.
    const whole = Buffer.concat(Array(rule.repeat).fill(chunk));
    let at = 0;
    const timer = setInterval(() => {
      if (at >= whole.length) {
        clearInterval(timer);
        return res.end();
      }
      res.write(whole.subarray(at, at + rule.chunkBytes));
      at += rule.chunkBytes;
    }, rule.chunkMs);
    res.on('close', () => clearInterval(timer));
    return undefined;
  }

  app.use((req, res, next) => {
    if (req.path.startsWith('/api/dev/')) return next();
    const rule = rules.find((r) => r.times > 0 && (r.method === '*' || r.method === req.method) && pathMatches(r.parts, req.path));
    if (!rule) return next();
    rule.times -= 1;
    return answer(rule, res);
  });

  // {method, path ("*" is one segment), times, status, contentType, body, repeat, chunkBytes,
  // chunkMs, location}; {clear: true} removes every rule first.
  app.post('/api/dev/raw-answers', (req, res) => {
    const b = req.body || {};
    if (b.clear === true) rules = [];
    if (typeof b.path === 'string') {
      rules.push({
        method: typeof b.method === 'string' ? b.method.toUpperCase() : '*',
        parts: b.path.split('/'),
        times: Number.isInteger(b.times) && b.times > 0 ? b.times : 1,
        status: Number.isInteger(b.status) ? b.status : 200,
        contentType: typeof b.contentType === 'string' ? b.contentType : 'application/json',
        body: typeof b.body === 'string' ? b.body : '',
        repeat: Number.isInteger(b.repeat) && b.repeat > 0 ? b.repeat : 1,
        chunkBytes: Number.isInteger(b.chunkBytes) && b.chunkBytes > 0 ? b.chunkBytes : 1,
        chunkMs: Number.isInteger(b.chunkMs) && b.chunkMs > 0 ? b.chunkMs : 0,
        location: typeof b.location === 'string' ? b.location : null,
      });
    }
    res.json({ pending: rules.reduce((n, r) => n + r.times, 0) });
  });
};
