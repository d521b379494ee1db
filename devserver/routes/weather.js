'use strict';
// GET /api/weather/forecast?lat=&lon=[&include15min=true][&manual=true]: a fixed forecast (the
// same numbers for every place; times follow the clock). Dev hooks:
//   POST /api/dev/weather {temperatureF, feelsLikeF, weatherCode, source, failures: [status...]}
//     sets the numbers; each listed status answers one forecast call before the normal answer.
//   GET /api/dev/weather: {calls: [{lat, lon, include15min, manual}]}.
// Stand-ins for the outside services whose base URLs the client takes from settings:
//   GET /api/dev/ipgeo/json/ {latitude, longitude}; GET /api/dev/geo/v1/reverse (Open-Meteo
//   form); GET /api/dev/nominatim/reverse (Nominatim form).
module.exports = function (app, ctx) {
  const { auth } = ctx;
  const fixed = () => ({ temperatureF: 71.5, feelsLikeF: 69.4, weatherCode: 0, source: 'openmeteo', failures: [] });
  let weather = fixed();
  let calls = [];

  app.post('/api/dev/weather', (req, res) => {
    const b = req.body || {};
    weather = Object.assign(fixed(), b);
    if (!Array.isArray(weather.failures)) weather.failures = [];
    calls = [];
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
        windSpeed: 7.5,
        pressure: 1014,
        isDay: true,
      },
      source: weather.source,
      manualRefreshAllowedAt: new Date(now.getTime() + 5 * 60000).toISOString(),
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
  app.get('/api/dev/nominatim/reverse', (req, res) => {
    res.json({ name: 'Budapest', address: { city: 'Budapest', country_code: 'hu' } });
  });
};
