'use strict';
// Script time of the page's frame step with a heavy scene (60,000-point cloud, 40 rounds of dust,
// a full round on screen) and of one deal. Targets: frame step under 1 ms, deal under 10 ms.
const { startServer } = require('../../tests/page/support/server');
const { launch, openPage, WALL_INIT } = require('../../tests/page/support/browser');
const F = require('../../tests/page/support/fixtures');
const { wander: wanderPath } = require('./wander');

const SAMPLES = 230; // a round of 1:55, freeze time ended to bomb or time
const FRAMES = 600;

const wander = (seed) => wanderPath(seed, SAMPLES);

function heavyData() {
  const cloudPts = [];
  for (let i = 0; i < 60000; i++) cloudPts.push(Math.sin(i) * 2000, Math.cos(i * 1.3) * 2000, (i % 50) * 4);
  const player = (i, r) => ({ p: F.pathText(wander(100 * r + i)), i0: 0, n: SAMPLES, side: i < 5 ? 'T' : 'CT', d: -1 });
  const scenes = {};
  const rounds = Array.from({ length: 48 }, (_, r) => {
    scenes[`m1/${r}`] = { pl: Array.from({ length: 10 }, (_, i) => player(i, r)), sh: [], nd: [] };
    const path = wander(100 * r);
    return F.round({ points: path, y: F.yawText(path.map((_, i) => i % 256)), s: `m1/${r}`, k: [[40, ...path[40]], [90, ...path[90]]], rnd: r + 1 });
  });
  return F.dataSet({
    pros: [{ sid: 'heavy', name: 'Heavy', team: 'Bench', maps: { de_mirage: rounds.length } }],
    rounds: { 'heavy/de_mirage': rounds },
    clouds: { de_mirage: { lo: [-2000, -2000, 0], hi: [2000, 2000, 200], pts: cloudPts } },
    scenes,
  });
}

const stats = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  const q = (p) => s[Math.min(s.length - 1, Math.floor(p * s.length))];
  return { median: q(0.5), p95: q(0.95), max: s[s.length - 1], mean: s.reduce((a, b) => a + b, 0) / s.length };
};
const ms = (v) => `${v.toFixed(3)} ms`;

(async () => {
  const server = await startServer(heavyData());
  const browser = await launch();
  try {
    const page = await openPage(browser, server, { init: { ...WALL_INIT, paused: true, q: { ...WALL_INIT.q, fps: 60 } } });
    await page.waitForFunction(() => cur !== null && !loading);

    // First pass through the deck fetches every scene; time the deals of the second pass.
    const dealTimes = await page.evaluate(async () => {
      for (let i = 0; i < 47; i++) await nextRound();
      const times = [];
      for (let i = 0; i < 48; i++) {
        const t0 = performance.now();
        await nextRound();
        times.push(performance.now() - t0);
      }
      return times;
    });

    const frameTimes = await page.evaluate(async (frames) => {
      const counts = { cloud: layers.cloud.geometry.attributes.position.count, dust: layers.hist.geometry.attributes.position.count,
        path: layers.path.geometry.attributes.position.count, rounds: history.length };
      window.requestAnimationFrame = () => 0; // the loop is driven from here, one step per task
      paused = false;
      running = true;
      const times = [];
      for (let i = 0; i < frames; i++) {
        head = cur.g0 + (i % 200); // keep the round playing, never in its hold
        lastDraw = 0;
        const t0 = performance.now();
        frame();
        times.push(performance.now() - t0);
        await new Promise((r) => setTimeout(r, 0));
      }
      return { counts, times };
    }, FRAMES);

    const f = stats(frameTimes.times.slice(60));
    const d = stats(dealTimes);
    console.log(`scene: ${JSON.stringify(frameTimes.counts)}`);
    console.log(`frame step: median ${ms(f.median)}, mean ${ms(f.mean)}, p95 ${ms(f.p95)}, max ${ms(f.max)} over ${FRAMES - 60} frames (target < 1 ms)`);
    console.log(`deal: median ${ms(d.median)}, mean ${ms(d.mean)}, p95 ${ms(d.p95)}, max ${ms(d.max)} over ${dealTimes.length} deals (target < 10 ms)`);
    if (page.errors.length) console.log('page errors:', page.errors.map(String));
  } finally {
    await browser.close();
    server.close();
  }
})();
