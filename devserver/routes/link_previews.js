'use strict';
// Link previews from fixtures: GET /api/link-preview?url=&kind=, /api/youtube/:id, /api/imdb/:id,
// and the sibling image service's GET /api/images/:id/meta (public, as it lives at its own origin).
// Dev hooks: POST /api/dev/link-previews {links, youtube, imdb, zorvik, clear, delayMs} adds
// fixtures (delayMs holds every preview answer back that long, for tests that act mid-fetch);
// GET /api/dev/link-previews/hits counts the preview requests per path.
module.exports = function (app, ctx) {
  const { auth } = ctx;

  // A fixture picture given as a path lives at this server: the answer names it in full, as a
  // preview's picture is always an absolute address.
  function withAbsolutePicture(preview, req) {
    if (typeof preview.imageUrl !== 'string' || !preview.imageUrl.startsWith('/')) return preview;
    return { ...preview, imageUrl: `${req.protocol}://${req.get('host')}${preview.imageUrl}` };
  }

  // The client's canonical key, so "http://www.Example.com/a/" finds the fixture of "https://example.com/a".
  function canonical(raw) {
    try {
      const u = new URL(String(raw).trim());
      let host = u.hostname.toLowerCase();
      if (host.startsWith('www.')) host = host.slice(4);
      let path = u.pathname;
      if (path.length > 1 && path.endsWith('/')) path = path.slice(0, -1);
      if (path === '/') path = '';
      const port = u.port && u.port !== '80' && u.port !== '443' ? ':' + u.port : '';
      return 'https://' + host + port + path + u.search;
    } catch (e) {
      return String(raw).trim();
    }
  }

  const fixtures = { links: new Map(), youtube: new Map(), imdb: new Map(), zorvik: new Map() };
  const hits = new Map();
  let delayMs = 0;
  function hit(key) {
    hits.set(key, (hits.get(key) || 0) + 1);
  }
  function later(fn) {
    if (delayMs > 0) setTimeout(fn, delayMs);
    else fn();
  }

  function seed() {
    fixtures.links.clear();
    fixtures.youtube.clear();
    fixtures.imdb.clear();
    fixtures.zorvik.clear();
    const article = {
      url: 'https://news.example.org/world/quiet-harbour-reopens', kind: 'link', title: 'Quiet harbour reopens',
      description: 'After two years of work the old harbour is open to boats again.',
      imageUrl: '/api/dev/link-previews/pictures/harbour.png?w=600&h=315', siteName: 'Example News', width: 1200, height: 630,
    };
    fixtures.links.set(canonical(article.url), article);
    fixtures.youtube.set('dQw4w9WgXcQ', {
      videoId: 'dQw4w9WgXcQ', title: 'A song about never giving up', thumbnail: 'https://i.ytimg.com/vi/dQw4w9WgXcQ/hqdefault.jpg',
      viewCount: '1500000000', likeCount: '17000000',
    });
    fixtures.imdb.set('tt0111161', {
      imdbId: 'tt0111161', title: 'The Shawshank Redemption', year: '1994', released: '14 Oct 1994', runtime: '142 min',
      genre: 'Drama', actors: 'Tim Robbins, Morgan Freeman', plot: 'Two imprisoned men bond over a number of years.',
      country: 'United States', poster: null, imdbRating: '9.3',
    });
    fixtures.zorvik.set('Ab3dE9x', { status: 'ok' });
    hits.clear();
    delayMs = 0;
  }
  seed();

  app.get('/api/link-preview', auth.required, (req, res) => {
    hit('/api/link-preview');
    const url = typeof req.query.url === 'string' ? req.query.url : '';
    if (!url) return res.status(400).json({ error: 'url is required' });
    const preview = fixtures.links.get(canonical(url));
    later(() => {
      if (!preview) return res.status(404).json({ error: 'No preview for this link' });
      res.json({ preview: withAbsolutePicture(preview, req) });
    });
  });

  app.get('/api/youtube/:id', auth.required, (req, res) => {
    hit('/api/youtube');
    const preview = fixtures.youtube.get(req.params.id);
    later(() => {
      if (!preview) return res.status(404).json({ error: 'Video not found' });
      res.json({ preview });
    });
  });

  app.get('/api/imdb/:id', auth.required, (req, res) => {
    hit('/api/imdb');
    const preview = fixtures.imdb.get(String(req.params.id).toLowerCase());
    later(() => {
      if (!preview) return res.status(404).json({ error: 'Title not found' });
      res.json({ preview });
    });
  });

  app.get('/api/images/:id/meta', (req, res) => {
    hit('/api/images/meta');
    const meta = fixtures.zorvik.get(req.params.id);
    if (!meta) return res.status(404).json({ status: 'missing' });
    res.json(meta);
  });

  app.post('/api/dev/link-previews', (req, res) => {
    const b = req.body || {};
    if (b.clear === true) seed();
    if (Number.isFinite(b.delayMs)) delayMs = Math.max(0, Math.min(30000, b.delayMs));
    for (const p of Array.isArray(b.links) ? b.links : []) {
      if (p && typeof p.url === 'string') fixtures.links.set(canonical(p.url), p);
    }
    for (const p of Array.isArray(b.youtube) ? b.youtube : []) {
      if (p && typeof p.videoId === 'string') fixtures.youtube.set(p.videoId, p);
    }
    for (const p of Array.isArray(b.imdb) ? b.imdb : []) {
      if (p && typeof p.imdbId === 'string') fixtures.imdb.set(p.imdbId.toLowerCase(), p);
    }
    for (const [id, meta] of Object.entries(b.zorvik && typeof b.zorvik === 'object' ? b.zorvik : {})) {
      fixtures.zorvik.set(id, meta);
    }
    res.json({ ok: true });
  });

  app.get('/api/dev/link-previews/hits', (req, res) => {
    res.json(Object.fromEntries(hits));
  });
};
