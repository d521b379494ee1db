'use strict';
// multipart/form-data bodies (a raw Buffer) split into their parts.

function parseMultipart(buf, contentType) {
  const m = /boundary=(?:"([^"]+)"|([^;]+))/i.exec(contentType || '');
  if (!m) return [];
  const boundary = Buffer.from(`--${m[1] || m[2]}`);
  const parts = [];
  let pos = buf.indexOf(boundary);
  while (pos >= 0) {
    const start = pos + boundary.length;
    if (buf.slice(start, start + 2).toString() === '--') break;
    const headEnd = buf.indexOf('\r\n\r\n', start);
    if (headEnd < 0) break;
    const next = buf.indexOf(boundary, headEnd + 4);
    if (next < 0) break;
    const head = buf.slice(start + 2, headEnd).toString('utf8');
    const data = buf.slice(headEnd + 4, next - 2); // drop the CRLF before the boundary
    const name = /name="([^"]*)"/i.exec(head);
    const filename = /filename="([^"]*)"/i.exec(head);
    const type = /content-type:\s*([^\r\n]+)/i.exec(head);
    parts.push({ name: name ? name[1] : '', filename: filename ? filename[1] : null, contentType: type ? type[1].trim() : 'application/octet-stream', data });
    pos = next;
  }
  return parts;
}

module.exports = { parseMultipart };
