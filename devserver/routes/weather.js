'use strict';
// GET /api/weather/forecast?lat=&lon=[&include15min=true][&manual=true]: a fixed forecast (the
// same numbers for every place; times follow the clock). A manual refresh is allowed once per
// 5 minutes: `manualRefreshAllowedAt` says when the next one is, and a manual call before then gets
// 429. Dev hooks:
//   POST /api/dev/weather {temperatureF, feelsLikeF, weatherCode, source, failures: [status...]}
//     sets the numbers; each listed status answers one forecast call before the normal answer.
//   GET /api/dev/weather: {calls: [{lat, lon, include15min, manual}]}.
// Stand-ins for the outside services whose base URLs the client takes from settings:
//   GET /api/dev/ipgeo/json/ {latitude, longitude}; GET /api/dev/geo/v1/reverse (Open-Meteo
//   form); GET /api/dev/nominatim/reverse (Nominatim form); GET /api/dev/geo/v1/search?name=&count=
//   &language=&format= (Open-Meteo form over a few fixed places, matched by name prefix, any case).
//   Dev hooks of the search: GET /api/dev/geo/searches {calls: [{query, userAgent, answered}]};
//   POST /api/dev/geo/search-mode {mode: "normal"|"error"|"no-results"|"broken", delays: {name: ms}}
//   (500, an answer without `results`, or one whose entries lack a name or coordinates; a search
//   for a listed name answers that much later); clears the call log.
module.exports = function (app, ctx) {
  const { auth } = ctx;
  const fixed = () => ({ temperatureF: 71.5, feelsLikeF: 69.4, weatherCode: 0, source: 'openmeteo', failures: [] });
  let weather = fixed();
  let calls = [];
  let manualAllowedAt = 0;

  app.post('/api/dev/weather', (req, res) => {
    const b = req.body || {};
    weather = Object.assign(fixed(), b);
    if (!Array.isArray(weather.failures)) weather.failures = [];
    calls = [];
    manualAllowedAt = 0;
    res.json({ ok: true });
  });
  app.get('/api/dev/weather', (req, res) => res.json({ calls }));

  app.get('/api/weather/forecast', auth.required, (req, res) => {
    const lat = Number(req.query.lat);
    const lon = Number(req.query.lon);
    calls.push({ lat: req.query.lat, lon: req.query.lon, include15min: req.query.include15min === 'true', manual: req.query.manual === 'true' });
    if (weather.failures.length > 0) return res.status(weather.failures.shift()).json({ error: 'Weather upstream busy.' });
    if (!Number.isFinite(lat) || !Number.isFinite(lon) || Math.abs(lat) > 90 || Math.abs(lon) > 180) {
      return res.status(400).json({ error: 'lat and lon are required.' });
    }
    const now = new Date();
    if (req.query.manual === 'true') {
      if (now.getTime() < manualAllowedAt) {
        return res.status(429).json({ error: 'Manual refresh not allowed yet.', manualRefreshAllowedAt: new Date(manualAllowedAt).toISOString() });
      }
      manualAllowedAt = now.getTime() + 5 * 60000;
    }
    const hourStart = new Date(now);
    hourStart.setUTCMinutes(0, 0, 0);
    const step = (i, minutes) => {
      const t = new Date(hourStart.getTime() + i * minutes * 60000);
      return { time: t.toISOString(), temperatureF: weather.temperatureF + i * 0.5, feelsLikeF: weather.feelsLikeF + i * 0.5, weatherCode: weather.weatherCode, isDay: true };
    };
    const hourly = (n) => Array.from({ length: n }, (_, i) => step(i + 1, 60));
    const daily = Array.from({ length: 7 }, (_, i) => {
      const d = new Date(hourStart.getTime() + i * 86400000);
      return { date: d.toISOString().slice(0, 10), highF: weather.temperatureF + 5 + i, lowF: weather.temperatureF - 10 + i, weatherCode: weather.weatherCode, precipitationProbability: 10 * i };
    });
    const body = {
      snapshot: {
        temperatureF: weather.temperatureF,
        feelsLikeF: weather.feelsLikeF,
        fetchedAt: now.toISOString(),
        weatherCode: weather.weatherCode,
        humidity: 55,
        windSpeed: weather.windSpeed === undefined ? 7.5 : weather.windSpeed,
        pressure: 1014,
        isDay: true,
      },
      source: weather.source,
      manualRefreshAllowedAt: new Date(Math.max(manualAllowedAt, now.getTime())).toISOString(),
      hourlyRestOfToday: hourly(14),
      hourlyNext24: hourly(24),
      dailyForecast: daily,
    };
    if (req.query.include15min === 'true') body.quarterHourly = Array.from({ length: 8 }, (_, i) => step(i + 1, 15));
    res.json(body);
  });

  app.get('/api/dev/ipgeo/json/', (req, res) => res.json({ latitude: 47.4979, longitude: 19.0402, city: 'Budapest' }));
  app.get('/api/dev/geo/v1/reverse', (req, res) => {
    res.json({ results: [{ name: 'Pest County', feature_code: 'ADM1', country_code: 'hu' }, { name: 'Budapest', feature_code: 'PPLC', country_code: 'hu' }] });
  });
  const places = [
    { name: 'Budapest', latitude: 47.49801, longitude: 19.03991, admin1: 'Budapest', country_code: 'HU', feature_code: 'PPLC' },
    { name: 'Budaörs', latitude: 47.46181, longitude: 18.95845, admin1: 'Pest', country_code: 'HU', feature_code: 'PPL' },
    { name: 'Budakeszi', latitude: 47.51136, longitude: 18.92930, admin1: 'Pest', country_code: 'hu', feature_code: 'PPL' },
    { name: 'Debrecen', latitude: 47.53333, longitude: 21.63333, admin1: 'Hajdú-Bihar', country_code: 'HU', feature_code: 'PPLA' },
    { name: 'Vienna', latitude: 48.20849, longitude: 16.37208, admin1: 'Vienna', country_code: 'AT', feature_code: 'PPLC' },
  ];
  let searchMode = 'normal';
  let searchDelays = {};
  let searches = [];
  app.post('/api/dev/geo/search-mode', (req, res) => {
    const b = req.body || {};
    searchMode = String(b.mode || 'normal');
    searchDelays = b.delays && typeof b.delays === 'object' ? b.delays : {};
    searches = [];
    res.json({ ok: true });
  });
  app.get('/api/dev/geo/searches', (req, res) => res.json({ calls: searches }));
  app.get('/api/dev/geo/v1/search', (req, res, next) => {
    const call = { query: req.query, userAgent: req.get('User-Agent') || '', answered: false };
    searches.push(call);
    res.on('finish', () => { call.answered = true; });
    const wait = Number(searchDelays[String(req.query.name || '')]) || 0;
    if (wait > 0) return setTimeout(next, Math.min(wait, 10000));
    next();
  }, (req, res) => {
    if (searchMode === 'error') return res.status(500).json({ error: 'Geocoding upstream down.' });
    if (searchMode === 'no-results') return res.json({ generationtime_ms: 0.2 });
    if (searchMode === 'broken') {
      return res.json({ results: [{ name: '  ', latitude: 1, longitude: 2 }, { name: 'Nowhere', longitude: 2 }, 'Budapest',
        { name: ' Szeged ', latitude: 46.253, longitude: 20.14824, admin1: ' ', country_code: 'hu' }] });
    }
    const name = String(req.query.name || '').toLocaleLowerCase();
    const count = Math.max(1, Math.min(100, Number(req.query.count) || 10));
    const results = places.filter((p) => p.name.toLocaleLowerCase().startsWith(name)).slice(0, count);
    // The service leaves `results` out when nothing matches.
    res.json(results.length ? { results, generationtime_ms: 0.4 } : { generationtime_ms: 0.3 });
  });
  app.get('/api/dev/nominatim/reverse', (req, res) => {
    res.json({ name: 'Budapest', address: { city: 'Budapest', country_code: 'hu' } });
  });
};
