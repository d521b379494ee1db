'use strict';
// GET /api/admin/background-jobs: the server's timed jobs, schedulers and the assistant's
// pet-health writes with their last and recent runs (admins only; 403 for anyone else). Dev hooks:
// POST /api/dev/background-jobs {jobs} replaces the list, {fail: true|false} answers 500,
// {reset: true} brings the demo back; GET /api/dev/background-jobs counts the requests.

module.exports = function (app, ctx) {
  const { auth } = ctx;
  const ago = (minutes) => new Date(Date.now() - minutes * 60000).toISOString();
  const run = (id, minutes, status, summary, detail) => ({
    id, startedAt: ago(minutes), finishedAt: ago(minutes - 1), status, summary, detail, triggeredBy: 'schedule',
  });
  function demo() {
    return [
      { jobKey: 'weather_usage_reset', displayName: 'Weather usage reset', category: 'cron', schedule: 'Daily at 00:00 UTC',
        lastRun: run('r1', 80, 'success', 'Counters reset for 14 users'),
        recentRuns: [run('r1', 80, 'success', 'Counters reset for 14 users'), run('r0', 1520, 'success', 'Counters reset for 13 users')] },
      { jobKey: 'session_cleanup', displayName: 'Expired session cleanup', category: 'cron', schedule: 'Every hour',
        lastRun: run('s3', 25, 'partial', 'Removed 31 sessions', '2 sessions were locked and kept'),
        recentRuns: [run('s3', 25, 'partial', 'Removed 31 sessions'), run('s2', 85, 'success', 'Removed 12 sessions'),
          run('s1', 145, 'error', 'Database busy')] },
      { jobKey: 'vetrane_sync', displayName: 'Vetrane tracker sync', category: 'scheduler', schedule: 'Every 5 minutes',
        lastRun: run('v9', 3, 'running', 'Fetching positions for 3 pets'), recentRuns: [run('v9', 3, 'running', 'Fetching positions for 3 pets')] },
      { jobKey: 'orlaine_walks', displayName: 'Walk distance', category: 'orlaine', schedule: null,
        lastRun: run('o2', 300, 'success', 'Mici walked 2.4 km'), recentRuns: [run('o2', 300, 'success', 'Mici walked 2.4 km')] },
      { jobKey: 'orlaine_blood', displayName: 'Blood test interpretation', category: 'orlaine', schedule: 'About an hour after a new test',
        lastRun: null, recentRuns: [] },
    ];
  }
  let jobs = demo();
  let fail = false;
  let requests = 0;

  app.get('/api/admin/background-jobs', auth.required, (req, res) => {
    requests += 1;
    if (req.user.role !== 'admin') return res.status(403).json({ error: 'Administrators only.' });
    if (fail) return res.status(500).json({ error: 'Job history unavailable' });
    res.json({ jobs });
  });

  app.post('/api/dev/background-jobs', (req, res) => {
    const b = req.body || {};
    if (b.reset === true) { jobs = demo(); fail = false; requests = 0; }
    if ('jobs' in b) jobs = b.jobs;
    if (typeof b.fail === 'boolean') fail = b.fail;
    res.json({ ok: true });
  });
  app.get('/api/dev/background-jobs', (req, res) => res.json({ requests }));
};
