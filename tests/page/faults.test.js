'use strict';
// What the page shows after a choice without rounds, after a buffer reset while paused, after weeks of
// uptime, when the host refuses a registration, on keyboard focus and with odd performance values.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { harness } = require('./support/harness');
const { SETTINGS_INIT, WALL_INIT } = require('./support/browser');
const F = require('./support/fixtures');
const { stepFrames, drawCount, screenshot } = require('./support/frames');
const { decodePng } = require('./support/png');

const player = (points, i0, side, d) => ({ p: F.pathText(points), i0, n: points.length, side, d });
// Everything a round can put on screen: other players, a shot and a smoke.
const SCENE = {
  pl: [player(F.walk(20), 0, 'T', 1), player(F.walk(40, -500, 300), -2, 'CT', 0)],
  sh: [[3, 1, 0, 200, 20, 64, 0]],
  nd: [['s', 0, 2, -400, 0, 0, 4, 200, 100, 16]],
  jp: [[3, 0]],
};
const PROS = [
  { sid: 'full', name: 'Full', team: 'Test', maps: { de_nuke: 2 } },
  { sid: 'empty', name: 'Empty', team: 'Test', maps: { de_mirage: 0 } },
  { sid: 'broken', name: 'Broken', team: 'Test', maps: { de_train: 1 } },
];
const h = harness(F.dataSet({
  pros: PROS,
  rounds: {
    'full/de_nuke': [F.round({ rnd: 1, s: 'm1/r1' }), F.round({ rnd: 2, s: 'm1/r1' })],
    'empty/de_mirage': [],
    'broken/de_train': [F.round({ p: '!not a path!' })],
  },
  scenes: { 'm1/r1': SCENE },
}));

const INK = [8, 11, 16];
const settled = (page) => page.waitForFunction(() => cur !== null && !loading);

// Pixels of a screenshot brighter than the page's ink colour (a reset drawing buffer shows black).
async function litPixels(page) {
  const img = decodePng(await screenshot(page));
  let lit = 0;
  for (let y = 0; y < img.height; y++) {
    for (let x = 0; x < img.width; x++) {
      const px = img.at(x, y);
      if (Math.max(px[0] - INK[0], px[1] - INK[1], px[2] - INK[2]) > 6) lit++;
    }
  }
  return lit;
}

test('a choice that deals no round leaves only the point cloud and names the new choice', async () => {
  const page = await h.open({ init: { ...WALL_INIT, paused: true, v: 'all', p: 'full' } });
  await settled(page);
  for (const [sid, name, mapItem] of [['empty', 'Empty', 'Mirage'], ['broken', 'Broken', 'Train']]) {
    const got = await page.evaluate(async ([s]) => {
      await choose('full', 'de_nuke', true);
      await nextRound(); // some dust as well
      head = cur.g0 + 6;
      const count = (o) => (o.geometry.attributes.position ? o.geometry.attributes.position.count : 0);
      const drawn = () => ({
        path: count(layers.path), ev: count(layers.ev), others: count(layers.others), hist: count(layers.hist),
        tracers: count(tracers), utility: count(utility),
      });
      const before = drawn();
      await choose(s, undefined, true).catch(() => {});
      advance(0.1, 1000);
      return {
        before, after: drawn(), cloud: count(layers.cloud), head, cur,
        plate: [ev.textContent, pname.textContent, [...pline.children].map((x) => x.textContent)],
      };
    }, [sid]);
    for (const [layer, n] of Object.entries(got.before)) assert.ok(n > 0, `${sid}: ${layer} drawn before`);
    assert.deepEqual(got.after, { path: 0, ev: 0, others: 0, hist: 0, tracers: 0, utility: 0 }, `${sid}: round layers`);
    assert.ok(got.cloud > 0, `${sid}: the cloud stays`);
    assert.deepEqual([got.head, got.cur], [0, null], `${sid}: head`);
    assert.deepEqual(got.plate, ['', name, [mapItem]], `${sid}: plate`);
  }
});

test('a paused wallpaper keeps its picture when its drawing buffer is reset', async () => {
  // Overlay, clock and plate off: only the replay canvas can light a pixel. WebGL draws for real here.
  const page = await h.open({ init: { ...WALL_INIT, p: 'full', h: false, x: ['clock', 'plate'] }, viewport: { width: 640, height: 400 } });
  await settled(page);
  await page.evaluate(() => { __draws.live = true; });
  await stepFrames(page, 60);
  await page.evaluate(() => __vt.emit('wall:pause', true));
  await stepFrames(page, 6);
  assert.equal(await page.evaluate(() => running), false);
  assert.ok(await litPixels(page) > 500, 'the paused picture');
  // the window's resize event comes with the browser's next rendering step; the host's events act at once
  const resets = [
    ['a resize', () => page.setViewportSize({ width: 560, height: 360 }), () => renderer.domElement.width === 560],
    ['a pixel ratio change', () => page.evaluate(() => __vt.emit('wall:set', { sid: 'full', map: 'de_nuke', q: { quality: 'low' } }))],
    ['battery saver', () => page.evaluate(() => __vt.emit('wall:power', true))],
  ];
  const blank = [];
  for (const [name, reset, done] of resets) {
    const orbit = await page.evaluate(() => ang);
    await reset();
    if (done) await page.waitForFunction(done);
    if (await litPixels(page) < 500) blank.push(name);
    assert.deepEqual(await page.evaluate(() => [running, ang]), [false, orbit], `${name}: time stands`);
  }
  assert.deepEqual(blank, [], 'blank after');
});

test('after weeks of uptime the flicker time reaching the shader keeps its precision', async () => {
  const page = await h.open({ init: { ...WALL_INIT, p: 'full' } });
  await settled(page);
  let up = 0;
  for (const days of [7, 30, 90]) {
    await page.evaluate((ms) => __frames.skip(ms), (days - up) * 86400 * 1000);
    up = days;
    await page.evaluate(() => {
      window.__seen = [];
      drawHud = () => window.__seen.push([U.uTime.value, pageTime()]);
    });
    await stepFrames(page, 18);
    const seen = await page.evaluate(() => window.__seen);
    assert.ok(seen.length >= 5, `${days} days: frames drawn`);
    for (const [u, now] of seen) {
      // the shader holds the value in single precision; the flicker is sin(9 t + 0.07 x)
      const f = Math.fround(u);
      assert.ok(f < 1000, `${days} days: shader time ${f} stays small`);
      for (const x of [-700, 0, 700]) {
        const err = Math.abs(Math.sin(9 * f + 0.07 * x) - Math.sin(9 * now + 0.07 * x));
        assert.ok(err < 1e-3, `${days} days: flicker off by ${err}`);
      }
    }
  }
});

test('a refused event registration raises no page error and the page plays on', async () => {
  const page = await h.open({ init: { ...WALL_INIT, p: 'full' }, listenFail: ['wall:power', 'wall:pause', 'wall:set'] });
  await settled(page);
  await page.waitForFunction(() => running);
  const before = await page.evaluate(() => head);
  await stepFrames(page, 30);
  assert.ok((await page.evaluate(() => head)) > before, 'the head runs');
  assert.deepEqual(await page.evaluate(() => __vt.listening()), []);
});

test('keyboard focus rounds the outline without squaring the buttons', async () => {
  const page = await h.open({ init: { ...SETTINGS_INIT, p: 'full' } });
  await settled(page);
  // links keep the small rounding
  const link = await page.evaluate(() => {
    const a = document.querySelector('#picker a[href]');
    a.focus();
    return [a.matches(':focus-visible'), getComputedStyle(a).borderTopLeftRadius];
  });
  assert.deepEqual(link, [true, '2px']);
  for (const id of ['pkHide', 'apply', 'pkShow']) {
    if (id === 'pkShow') await page.evaluate(() => setUi(false));
    await page.focus('#' + id);
    const got = await page.evaluate((i) => {
      const el = document.getElementById(i);
      const s = getComputedStyle(el);
      return { visible: el.matches(':focus-visible'), radius: s.borderTopLeftRadius, outline: [s.outlineStyle, s.outlineWidth, s.outlineOffset, s.outlineColor] };
    }, id);
    assert.deepEqual(got, { visible: true, radius: '6px', outline: ['solid', '2px', '3px', 'rgb(233, 162, 59)'] }, id);
  }
});

test('performance values of wall:set fall back like the start-up object\'s', async () => {
  const page = await h.open({
    init: { ...WALL_INIT, p: 'full', q: { fps: 60, quality: 'high', battery: 'same', full: false } }
  });
  await settled(page);
  const cases = [
    ['nothing asked keeps all', {}, { fps: 60, quality: 'high', battery: 'same', full: false }],
    ['only the named ones change', { quality: 'low' }, { fps: 60, quality: 'low', battery: 'same', full: false }],
    ['fps as text', { fps: '15' }, { fps: 15, quality: 'low', battery: 'same', full: false }],
    ['unknown values take the defaults', { fps: 45, quality: 'ultra', battery: '', full: null }, { fps: 30, quality: 'mid', battery: 'save', full: true }],
    ['fps 0', { fps: 0, full: false }, { fps: 30, quality: 'mid', battery: 'save', full: false }],
  ];
  for (const [name, q, want] of cases) {
    const got = await page.evaluate((qq) => {
      __vt.emit('wall:set', { sid: 'full', map: 'de_nuke', q: qq });
      return { ...S.perf };
    }, q);
    assert.deepEqual(got, want, name);
  }
  // after the fps 0 case the wallpaper still draws at its 30 fps
  await stepFrames(page, 18);
  const before = await drawCount(page);
  await stepFrames(page, 60);
  assert.equal((await drawCount(page)) - before, 30, 'frames drawn in 1 s of 60 Hz refresh');
});
