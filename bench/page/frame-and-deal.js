'use strict';
// Script time of the page's frame step with a heavy scene (60,000-point cloud, 40 rounds of dust,
// a full round on screen, the overlay drawn) and of one deal. Targets: frame step under 1 ms, deal under
// 10 ms. The frame step is split into three.js's render and the page's own script (the overlay apart).
//
// Run: node bench/page/frame-and-deal.js [--before DIR]
// With --before, the page files found in DIR (an older dist/, vendored files may be left out) are measured
// too, alternating with the current ones in the same run, and the two pictures of one moment are compared.
// FRAMES and PASSES in the environment change the counts; SHOTS=DIR skips the timing and writes the two
// pictures there.
const fs = require('node:fs');
const path = require('node:path');
const { startServer } = require('../../tests/page/support/server');
const { launch, WALL_INIT } = require('../../tests/page/support/browser');
const { openBenchPage } = require('./page');
const F = require('../../tests/page/support/fixtures');
const { decodePng } = require('../../tests/page/support/png');
const { wander: wanderPath } = require('./wander');

const SAMPLES = 230; // a round of 1:55, freeze time ended to bomb or time
const FRAMES = Number(process.env.FRAMES) || 600;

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
const PASSES = Number(process.env.PASSES) || 2;

const beforeArg = process.argv.indexOf('--before');
const BEFORE = beforeArg > 0 ? path.resolve(process.argv[beforeArg + 1]) : null;

function open(browser, server, dir, extra = {}) {
  return openBenchPage(browser, server, { init: { ...WALL_INIT, paused: true, q: { ...WALL_INIT.q, fps: 60 } }, dir, ...extra });
}

// Deals through the deck once (fetching every scene), then times the deals of a second pass and
// FRAMES frame steps, each frame in a task of its own as the frame loop makes them.
async function measure(page) {
  await page.waitForFunction(() => cur !== null && !loading);
  const isolated = await page.evaluate(() => crossOriginIsolated);
  const deals = await page.evaluate(async () => {
    for (let i = 0; i < 47; i++) await nextRound();
    const times = [];
    for (let i = 0; i < 48; i++) {
      const t0 = performance.now();
      await nextRound();
      times.push(performance.now() - t0);
    }
    return times;
  });
  const frames = await page.evaluate(async (count) => {
    const counts = { cloud: layers.cloud.geometry.attributes.position.count, dust: layers.hist.geometry.attributes.position.count,
      path: layers.path.geometry.attributes.position.count, rounds: history.length };
    const render = renderer.render.bind(renderer);
    const overlay = drawHud;
    let inRender = 0;
    let inOverlay = 0;
    renderer.render = (s, c) => {
      const t0 = performance.now();
      render(s, c);
      inRender += performance.now() - t0;
    };
    drawHud = () => {
      const t0 = performance.now();
      overlay();
      inOverlay += performance.now() - t0;
    };
    window.requestAnimationFrame = () => 0; // the loop is driven from here, one step per task
    paused = false;
    running = true;
    const out = { total: [], render: [], script: [], overlay: [] };
    for (let i = 0; i < count; i++) {
      head = cur.g0 + (i % 200); // keep the round playing, never in its hold
      lastDraw = 0;
      inRender = 0;
      inOverlay = 0;
      const t0 = performance.now();
      frame();
      const total = performance.now() - t0;
      out.total.push(total);
      out.render.push(inRender);
      out.script.push(total - inRender);
      out.overlay.push(inOverlay);
      await new Promise((r) => setTimeout(r, 0));
    }
    return { counts, ...out };
  }, FRAMES);
  return { isolated, deals, frames, errors: page.errors.map(String) };
}

// The same moment drawn by each variant: the same deals, a fake clock stopped at the same instant, a
// half-second of frames so the overlay's tracker has come in, then one frame at a fixed head.
async function picture(browser, server, dir) {
  const page = await open(browser, server, dir, { clock: new Date('2024-12-16T10:00:00Z') });
  await page.waitForFunction(() => cur !== null && !loading);
  await page.evaluate(() => document.fonts.ready);
  // three.js draws on the random source for object ids, so each variant's deck would differ: deal one
  // round by hand, with no dust
  await page.evaluate(async () => {
    history = [];
    cur = null;
    deck = [7];
    await nextRound();
    setPaused(false);
  });
  await page.clock.runFor(500);
  await page.evaluate(() => {
    paused = true;
    head = cur.g0 + 37.5;
    lastDraw = 0;
    last = pageTime(); // no time passes in this frame
    paused = false;
    running = true;
    frame();
    paused = true;
  });
  const png = await page.screenshot();
  await page.context().close();
  return png;
}

// Pixels that differ by more than `tolerance` in some channel, and the largest difference.
function compare(a, b, tolerance) {
  const [x, y] = [decodePng(a), decodePng(b)];
  let differ = 0;
  let most = 0;
  for (let j = 0; j < x.height; j++) {
    for (let i = 0; i < x.width; i++) {
      const [p, q] = [x.at(i, j), y.at(i, j)];
      const d = Math.max(Math.abs(p[0] - q[0]), Math.abs(p[1] - q[1]), Math.abs(p[2] - q[2]));
      most = Math.max(most, d);
      if (d > tolerance) differ++;
    }
  }
  return { differ, most, total: x.width * x.height };
}

function report(label, runs) {
  const all = (pick) => runs.flatMap((r) => pick(r).slice(60));
  const f = (key) => stats(all((r) => r.frames[key]));
  const total = f('total');
  const d = stats(runs.flatMap((r) => r.deals));
  console.log(`${label}: frame step median ${ms(total.median)} (mean ${ms(total.mean)}, p95 ${ms(total.p95)}) over ${runs.length * (FRAMES - 60)} frames `
    + `(target < 1 ms); three.js render ${ms(f('render').median)}, page script ${ms(f('script').median)} of which overlay ${ms(f('overlay').median)}`);
  console.log(`${label}: deal median ${ms(d.median)}, mean ${ms(d.mean)}, p95 ${ms(d.p95)}, max ${ms(d.max)} over ${runs.length * 48} deals (target < 10 ms)`);
  const errors = runs.flatMap((r) => r.errors);
  if (errors.length) console.log(`${label}: page errors:`, errors);
}

(async () => {
  const server = await startServer(heavyData());
  const browser = await launch();
  try {
    const variants = BEFORE ? [['before', BEFORE], ['after', null]] : [['current', null]];
    const runs = new Map(variants.map(([label]) => [label, []]));
    let shown = false;
    for (let pass = 0; pass < (process.env.SHOTS ? 0 : PASSES); pass++) {
      for (const [label, dir] of variants) {
        const page = await open(browser, server, dir);
        page.on('crash', () => console.log(`${label}: the page crashed`));
        const run = await measure(page);
        await page.context().close();
        if (!shown) {
          console.log(`scene: ${JSON.stringify(run.frames.counts)}; timer ${run.isolated ? '5 µs' : '100 µs'} steps`);
          shown = true;
        }
        runs.get(label).push(run);
        console.error(`${new Date().toISOString()} ${label} pass ${pass + 1} measured`);
      }
    }
    for (const [label] of variants) if (runs.get(label).length) report(label, runs.get(label));
    if (BEFORE) {
      const [a, b] = [await picture(browser, server, BEFORE), await picture(browser, server, null)];
      if (process.env.SHOTS) {
        fs.writeFileSync(path.join(process.env.SHOTS, 'before.png'), a);
        fs.writeFileSync(path.join(process.env.SHOTS, 'after.png'), b);
      }
      const same = compare(a, b, 8);
      console.log(`picture: ${same.differ} of ${same.total} pixels differ by more than 8 of 255 between before and after `
        + `(largest difference ${same.most})`);
    }
  } finally {
    await browser.close();
    server.close();
  }
})();
