'use strict';
// Script time of building a busy round's scene layers (10 players, 2,000 shots, 150 grenades) and of
// the overlay's frame (gathering its input and drawing it) at 1920×1080, in headless Chromium.
// Targets: layer build under 10 ms; overlay under 0.5 ms per frame.
const { startServer } = require('../../tests/page/support/server');
const { launch, WALL_INIT } = require('../../tests/page/support/browser');
const { openBenchPage } = require('./page');
const F = require('../../tests/page/support/fixtures');
const { wander: wanderPath } = require('./wander');

const SAMPLES = 230;
const SHOTS = 2000;
const GRENADES = 150;
const BUILDS = 60;
const FRAMES = 600;

const wander = (seed) => wanderPath(seed, SAMPLES);

function busyScene() {
  const paths = Array.from({ length: 10 }, (_, i) => wander(i + 1));
  const pl = paths.map((p, i) => ({ p: F.pathText(p), i0: 0, n: SAMPLES, side: i < 5 ? 'T' : 'CT', d: i % 3 ? -1 : 1 }));
  const sh = Array.from({ length: SHOTS }, (_, k) => {
    const who = k % 10;
    const g = (k * (SAMPLES - 1)) / SHOTS;
    const [x, y, z] = paths[who][Math.floor(g)];
    return [g, who, x, y, z, (k * 37) % 256, ((k % 21) - 10) * 0.8];
  });
  const kinds = ['s', 'm', 'f', 'h', 's', 'f'];
  const nd = Array.from({ length: GRENADES }, (_, k) => {
    const who = k % 10;
    const t = 5 + (k * (SAMPLES - 20)) / GRENADES;
    const [x0, y0, z0] = paths[who][Math.floor(t)];
    return [kinds[k % kinds.length], who, t, x0, y0, z0, t + 3.5, x0 + 600, y0 - 300, z0];
  });
  const jp = Array.from({ length: 120 }, (_, k) => [(k * 1.9) % (SAMPLES - 1), k % 10]);
  return { pl, sh, nd, jp };
}

function data() {
  const path = wander(1);
  return F.dataSet({
    pros: [{ sid: 'busy', name: 'Busy', team: 'Bench', maps: { de_mirage: 1 } }],
    rounds: { 'busy/de_mirage': [F.round({ points: path, y: F.yawText(path.map((_, i) => i % 256)), s: 'm1/1', me: 0, d: -1 })] },
    clouds: { de_mirage: F.cloud([-2000, -2000, 0], [2000, 2000, 200], 20000) },
    scenes: { 'm1/1': busyScene() },
  });
}

const stats = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  const q = (p) => s[Math.min(s.length - 1, Math.floor(p * s.length))];
  return { median: q(0.5), p95: q(0.95), max: s[s.length - 1], mean: s.reduce((a, b) => a + b, 0) / s.length };
};
const ms = (v) => `${v.toFixed(3)} ms`;
const line = (name, s, count, what, target) =>
  `${name}: median ${ms(s.median)}, mean ${ms(s.mean)}, p95 ${ms(s.p95)}, max ${ms(s.max)} over ${count} ${what} (target < ${target} ms)`;

(async () => {
  const server = await startServer(data());
  const browser = await launch();
  try {
    const page = await openBenchPage(browser, server, {
      init: { ...WALL_INIT, v: 'all', paused: true }, viewport: { width: 1920, height: 1080 },
    });
    await page.waitForFunction(() => cur !== null && !loading);

    const build = await page.evaluate(async (runs) => {
      const times = [];
      for (let i = 0; i < runs; i++) {
        const t0 = performance.now();
        buildRoundLayers();
        times.push(performance.now() - t0);
        await new Promise((r) => setTimeout(r, 0));
      }
      const count = (o) => o.geometry.attributes.position.count;
      return { times, counts: { others: count(layers.others), tracerVertices: count(tracers), sprites: count(utility) } };
    }, BUILDS);

    // One render and one overlay frame per task, as the frame loop makes them; only the overlay is timed.
    const hud = await page.evaluate(async (frames) => {
      const times = [];
      for (let i = 0; i < frames; i++) {
        head = cur.g0 + (i % 200);
        ang += 0.002;
        cam.position.set(Math.cos(ang) * 1380, 880, Math.sin(ang) * 1380);
        cam.lookAt(0, -40, 0);
        renderer.render(scene, cam);
        const t0 = performance.now();
        drawHud();
        times.push(performance.now() - t0);
        await new Promise((r) => setTimeout(r, 0));
      }
      // Back-to-back calls give an accurate mean below the timer's 0.1 ms resolution.
      const t0 = performance.now();
      for (let i = 0; i < frames; i++) {
        head = cur.g0 + (i % 200);
        drawHud();
      }
      return { times, batch: (performance.now() - t0) / frames };
    }, FRAMES);

    console.log(`scene: ${JSON.stringify(build.counts)}`);
    console.log(line('buildRoundLayers', stats(build.times.slice(10)), BUILDS - 10, 'builds', 10));
    console.log(line('drawHud + overlay frame, 1920x1080, one per task', stats(hud.times.slice(60)), FRAMES - 60, 'frames', 0.5));
    console.log(`drawHud + overlay frame, 1920x1080, back to back: ${ms(hud.batch)} per call over ${FRAMES} calls`);
    if (page.errors.length) console.log('page errors:', page.errors.map(String));
  } finally {
    await browser.close();
    server.close();
  }
})();
