// Survey labels, axis gizmo, timecode strip, options, canvas sizing and clearing.
'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const h = require('./harness');

h.checkPageErrors();

const DIM = 'rgba(135, 148, 168, 0.45)';
const NUMBER = 'rgba(231, 236, 243, 0.95)';
const TRACK = 'rgba(150, 170, 200, 0.18)';
const near = (a, b) => Math.abs(a - b) < 1e-6;

let browser;
let page;
before(async () => {
  browser = await h.launch();
  page = await h.openOverlay(browser, { width: 1920, height: 1080 });
});
after(() => browser.close());

// Screen = game x, y: corners land exactly where the table puts them.
const FLAT = { o: [0, 0], x: [1, 0], y: [0, 1], z: [0, 0] };

const SURVEY = [
  { what: 'corners exactly 8 px inside the edges are drawn', lo: [8, 8], hi: [1912, 1072],
    want: [['8, 8', 'left', 16], ['1912, 8', 'right', 1904], ['1912, 1072', 'right', 1904], ['8, 1072', 'left', 16]] },
  { what: 'a label passing the right margin (not yet the edge) ends left of its point', lo: [1000, 100], hi: [1855, 500],
    want: [['1000, 100', 'left', 1008], ['1855, 100', 'right', 1847], ['1855, 500', 'right', 1847], ['1000, 500', 'left', 1008]] },
  { what: 'corners closer than 8 px to an edge are skipped', lo: [7.9, 7.9], hi: [1912.1, 1072.1],
    want: [] },
  { what: 'corners outside the canvas are skipped', lo: [-50, -50], hi: [2000, 500],
    want: [] },
];

test('survey labels', async (t) => {
  for (const c of SURVEY) {
    await t.test(c.what, async () => {
      const input = { ...h.sampleInput(), project: FLAT, lo: [...c.lo, 0], hi: [...c.hi, 0] };
      delete input.focus;
      const ops = await h.drawSettled(page, input, { gizmo: '' });
      const labels = h.texts(ops).filter((o) => o.colour === DIM);
      assert.deepEqual(labels.map((o) => o.s), c.want.map((w) => w[0]));
      labels.forEach((o, k) => {
        const edge = c.want[k][1] === 'left' ? o.left : o.right;
        assert.ok(near(edge, c.want[k][2]), `${o.s} at ${edge}`);
        assert.equal(o.font.startsWith('500 10px'), true);
      });
      const crosses = h.strokesIn(ops, DIM);
      assert.equal(crosses.length, c.want.length);
      for (const cross of crosses) {
        const [[a, b], [d, e]] = cross.subpaths;
        assert.deepEqual([b[0] - a[0], a[1] - b[1], e[1] - d[1], d[0] - e[0]], [12, 0, 12, 0], 'two 12 px lines');
      }
    });
  }
});

test('axis gizmo: 26 px axes from its origin, letters beyond them, the camera row under it', async () => {
  const input = h.sampleInput();
  delete input.focus;
  // x to the right, y up the screen, z up the screen at half the scale
  input.project = { o: [960, 540], x: [0.3, 0], y: [0, -0.3], z: [0, -0.15] };
  const ops = await h.drawSettled(page, input, { survey: false });
  const gx = 1920 - 70;
  const gy = 1080 - 64.8 - 86;
  const axes = ops.filter((o) => o.op === 'stroke' && o.lineWidth === 1.5);
  assert.deepEqual(axes.map((o) => [o.colour, o.alpha, o.subpaths[0]]), [
    ['#e9a23b', 0.85, [[gx, gy], [gx + 26, gy]]],
    ['#6f9df5', 0.85, [[gx, gy], [gx, gy - 26]]],
    ['#e7ecf3', 0.85, [[gx, gy], [gx, gy - 26]]],
  ]);
  const letters = h.texts(ops).filter((o) => o.align === 'center');
  assert.deepEqual(letters.map((o) => [o.s, o.x, o.y]), [['X', gx + 35.1, gy + 4], ['Y', gx, gy - 35.1 + 4], ['Z', gx, gy - 35.1 + 4]]);
  const az = h.texts(ops).find((o) => o.s === 'AZ');
  assert.equal(az.y, gy + 50);
  assert.ok(near(h.texts(ops).find((o) => o.s === '1650u').right, 1920 - 18));
});

test('axis gizmo is left out when the map centre cannot be projected', async () => {
  const input = { ...h.sampleInput(), project: null };
  delete input.focus;
  const drawn = h.strings(await h.drawSettled(page, input));
  assert.ok(!drawn.includes('AZ') && !drawn.includes('X'));
  assert.ok(drawn.includes('RATE'));
});

const STRIP = [
  { what: 'a quarter through a two-minute round', g: 60, end: 240, progress: 0.25, ticks: [0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120] },
  { what: 'before the round start', g: -4, end: 240, progress: 0, ticks: 13 },
  { what: 'held past the round end', g: 260, end: 240, progress: 1, ticks: 13 },
  { what: 'a round end off the ten-second grid', g: 61, end: 61, progress: 1, ticks: [0, 10, 20, 30] },
  { what: 'a round end under one sample', g: 0.25, end: 0.5, progress: 0.25, ticks: [0] },
];

test('timecode strip: track, progress and ten-second ticks', async (t) => {
  const right = 1920 - 18;
  const top = 1080 - 64.8 + 10;
  for (const c of STRIP) {
    await t.test(c.what, async () => {
      const input = { ...h.sampleInput(), g: c.g, end: c.end };
      const rects = (await h.drawSettled(page, input)).filter((o) => o.op === 'rect');
      const [track, progress, ...ticks] = rects;
      assert.deepEqual([track.x, track.y, track.w, track.h, track.colour], [right - 220, top, 220, 2, TRACK]);
      assert.deepEqual([progress.x, progress.y, progress.h, progress.colour], [right - 220, top, 2, NUMBER]);
      assert.ok(near(progress.w, 220 * c.progress), `progress ${progress.w}`);
      const secs = Array.isArray(c.ticks) ? c.ticks : Array.from({ length: c.ticks }, (_, k) => k * 10);
      assert.equal(ticks.length, secs.length);
      ticks.forEach((o, k) => {
        assert.ok(near(o.x, right - 220 + (220 * secs[k] * 2) / Math.max(1, c.end)), `tick ${secs[k]} s`);
        assert.deepEqual([o.y, o.w, o.h, o.colour], [top - 3, 1, secs[k] % 30 === 0 ? 5 : 3, DIM]);
      });
    });
  }
});

test('options and inputs that leave layers out', async (t) => {
  const cases = [
    { what: 'defaults draw everything', options: undefined, want: { survey: true, gizmo: true, strip: true } },
    { what: 'survey off', options: { survey: false }, want: { survey: false, gizmo: true, strip: true } },
    { what: 'gizmo unset', options: { gizmo: '' }, want: { survey: true, gizmo: false, strip: true } },
    { what: 'timecode off', options: { timecode: false }, want: { survey: true, gizmo: true, strip: false } },
    { what: 'a round end of 0', patch: (i) => { i.end = 0; }, want: { survey: true, gizmo: true, strip: false } },
    { what: 'no map box', patch: (i) => { delete i.lo; delete i.hi; }, want: { survey: false, gizmo: false, strip: true } },
  ];
  for (const c of cases) {
    await t.test(c.what, async () => {
      const input = h.sampleInput();
      delete input.focus;
      if (c.patch) c.patch(input);
      const ops = await h.drawSettled(page, input, c.options);
      const drawn = h.strings(ops);
      assert.deepEqual({
        survey: drawn.includes('-2000, -1000'),
        gizmo: drawn.includes('AZ'),
        strip: drawn.includes('RATE') && ops.some((o) => o.op === 'rect'),
      }, c.want);
    });
  }
});

test('a frame without input only clears the canvas', async () => {
  await h.drawSettled(page, h.sampleInput());
  const painted = () => page.evaluate(() => {
    const c = document.getElementById('hud2d');
    const data = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    let n = 0;
    for (let k = 3; k < data.length; k += 4) if (data[k] !== 0) n++;
    return n;
  });
  assert.ok((await painted()) > 1000);
  const ops = await h.draw(page, undefined, 102);
  assert.deepEqual(ops.map((o) => o.op), ['clear']);
  assert.equal(await painted(), 0);
});

// Backing-store sizes: [device pixel ratio, CSS width, CSS height] -> [width, height].
const SIZES = [
  [1, 640, 360, 640, 360],
  [2, 640, 360, 1280, 720],
  [3, 640, 360, 1280, 720],
  [1.25, 701, 401, 876, 501],
  [1.5, 701, 401, 1052, 602],
  [undefined, 640, 360, 640, 360],
  [0, 640, 360, 640, 360],
];

test('sizing: pixel ratio capped at 2, backing store rounded, drawing in CSS pixels', async (t) => {
  for (const [dpr, w, hgt, bw, bh] of SIZES) {
    await t.test(`ratio ${dpr} at ${w}×${hgt}`, async () => {
      const got = await page.evaluate(([ratio, width, height]) => {
        Object.defineProperty(window, 'devicePixelRatio', { configurable: true, get: () => ratio });
        const c = document.getElementById('hud2d');
        c.style.width = `${width}px`;
        c.style.height = `${height}px`;
        window.makeOverlay();
        const ops = window.drawFrame(null);
        return [c.width, c.height, ops[0].scale, ops[0].w, ops[0].h];
      }, [dpr, w, hgt]);
      const ratio = Math.min(2, dpr || 1);
      assert.deepEqual(got, [bw, bh, ratio, w, hgt]);
    });
  }
  await page.evaluate(() => {
    delete window.devicePixelRatio;
    const c = document.getElementById('hud2d');
    c.style.width = '';
    c.style.height = '';
  });
});

test('the backing store is reallocated only when the displayed size changes', async () => {
  const steps = await page.evaluate(() => {
    const c = document.getElementById('hud2d');
    let writes = 0;
    for (const dim of ['width', 'height']) {
      const d = Object.getOwnPropertyDescriptor(HTMLCanvasElement.prototype, dim);
      Object.defineProperty(c, dim, { configurable: true, get() { return d.get.call(this); }, set(v) { writes++; d.set.call(this, v); } });
    }
    const ratio = (r) => Object.defineProperty(window, 'devicePixelRatio', { configurable: true, get: () => r });
    const log = [];
    const step = (what) => { window.drawFrame(null); log.push([what, writes, c.width]); };
    ratio(1);
    c.style.width = '800px';
    window.makeOverlay();
    writes = 0;
    step('same size');
    step('again');
    ratio(2);
    step('ratio changed, size not');
    c.style.width = '900px';
    step('size changed');
    window.hud.resize();
    step('explicit resize, nothing changed');
    for (const dim of ['width', 'height']) delete c[dim];
    delete window.devicePixelRatio;
    c.style.width = '';
    return log;
  });
  assert.deepEqual(steps, [
    ['same size', 0, 800],
    ['again', 0, 800],
    ['ratio changed, size not', 0, 800],
    ['size changed', 2, 1800],
    ['explicit resize, nothing changed', 2, 1800],
  ]);
});

test('clear wipes the whole backing store whatever the scaling', async () => {
  await page.evaluate(() => {
    Object.defineProperty(window, 'devicePixelRatio', { configurable: true, get: () => 2 });
    window.makeOverlay();
  });
  await h.drawSettled(page, h.sampleInput());
  const got = await page.evaluate(() => {
    window.hud.clear();
    delete window.devicePixelRatio;
    const c = document.getElementById('hud2d');
    const data = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    return [c.width, c.height, data.every((v) => v === 0)];
  });
  assert.deepEqual(got, [3840, 2160, true]);
});
