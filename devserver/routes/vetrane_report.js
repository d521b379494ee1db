'use strict';
// GET /api/vetrane/kittens/:id/health-report.pdf?locale=hu|en: the server's own health report of a
// cat, a one-page PDF naming the cat. Dev hook POST /api/dev/vetrane/report { email, mode,
// delayMs }: "pdf" (the default), "empty" (200 with no body), "fail" (500) or "truncated" (the
// connection ends half-way through the announced body), answered after delayMs; GET
// /api/dev/vetrane/report?email= gives { calls: [{ id, locale }] }.

// A minimal PDF of one A4 page with a few lines of Helvetica (ASCII only).
function onePagePdf(lines) {
  const esc = (s) => s.replace(/[^\x20-\x7e]/g, '?').replace(/([\\()])/g, '\\$1');
  const text = lines.map((l, i) => `BT /F1 ${i === 0 ? 20 : 11} Tf 56 ${780 - i * 28} Td (${esc(l)}) Tj ET`).join('\n');
  const objects = [
    '<< /Type /Catalog /Pages 2 0 R >>',
    '<< /Type /Pages /Kids [3 0 R] /Count 1 >>',
    '<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595.28 841.89] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>',
    `<< /Length ${Buffer.byteLength(text)} >>\nstream\n${text}\nendstream`,
    '<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>',
  ];
  let body = '%PDF-1.4\n';
  const offsets = [];
  objects.forEach((o, i) => {
    offsets.push(Buffer.byteLength(body));
    body += `${i + 1} 0 obj\n${o}\nendobj\n`;
  });
  const xref = Buffer.byteLength(body);
  body += `xref\n0 ${objects.length + 1}\n0000000000 65535 f \n`;
  for (const off of offsets) body += `${String(off).padStart(10, '0')} 00000 n \n`;
  body += `trailer\n<< /Size ${objects.length + 1} /Root 1 0 R >>\nstartxref\n${xref}\n%%EOF\n`;
  return Buffer.from(body, 'latin1');
}

module.exports = function (app, ctx) {
  const { store, auth } = ctx;
  const reports = new Map(); // userId -> { mode, calls }
  const reportOf = (userId) => {
    if (!reports.has(userId)) reports.set(userId, { mode: 'pdf', delayMs: 0, calls: [] });
    return reports.get(userId);
  };

  app.get('/api/vetrane/kittens/:id/health-report.pdf', auth.required, async (req, res) => {
    const h = ctx.vetrane && ctx.vetrane.open(req, res);
    if (!h) return;
    const cat = h.cats.find((c) => c.id === req.params.id);
    if (!cat) return res.status(404).json({ error: 'No such kitten.' });
    const r = reportOf(req.user.id);
    const locale = req.query.locale === 'hu' ? 'hu' : 'en';
    r.calls.push({ id: req.params.id, locale });
    if (r.delayMs > 0) await new Promise((done) => setTimeout(done, r.delayMs));
    if (r.mode === 'fail') return res.status(500).json({ error: 'The report could not be made.' });
    res.setHeader('Content-Type', 'application/pdf');
    if (r.mode === 'empty') return res.status(200).end();
    const title = locale === 'hu' ? 'Egeszsegugyi jelentes' : 'Health report';
    const pdf = onePagePdf([`${cat.name} - ${title}`, `${cat.weightRecords.length} weigh-ins`, 'Brennic Vetrane']);
    if (r.mode === 'truncated') {
      res.setHeader('Content-Length', pdf.length);
      res.write(pdf.subarray(0, pdf.length >> 1));
      return res.socket.destroy();
    }
    res.end(pdf);
  });

  app.post('/api/dev/vetrane/report', (req, res) => {
    const b = req.body || {};
    const user = typeof b.email === 'string' ? store.userByEmail(b.email) : null;
    if (!user) return res.status(404).json({ error: 'No such user.' });
    if (!['pdf', 'empty', 'fail', 'truncated'].includes(b.mode)) {
      return res.status(400).json({ error: 'mode is pdf, empty, fail or truncated.' });
    }
    reportOf(user.id).mode = b.mode;
    if (Number.isInteger(b.delayMs) && b.delayMs >= 0) reportOf(user.id).delayMs = b.delayMs;
    res.json({ ok: true });
  });
  app.get('/api/dev/vetrane/report', (req, res) => {
    const user = typeof req.query.email === 'string' ? store.userByEmail(req.query.email) : null;
    if (!user) return res.status(404).json({ error: 'No such user.' });
    res.json({ calls: reportOf(user.id).calls });
  });
};
