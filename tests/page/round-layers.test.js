'use strict';
// Other players, tracers, grenades and jump rings built from a round's scene file.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { harness } = require('./support/harness');
const { WALL_INIT } = require('./support/browser');
const F = require('./support/fixtures');

const player = (points, i0, side, d) => ({ p: F.pathText(points), i0, n: points.length, side, d });
// The pro is player 0 (T); player 1 is a CT who outlives him; player 2 a T who falls at sample 7.
const SCENE = {
  pl: [player(F.walk(20), 0, 'T', 1), player(F.walk(40, -500, 300), -2, 'CT', -1), player(F.walk(8, 0, -300), 1, 'T', 0)],
  sh: [
    [50, 0, 100, 0, 0, 0, 0], // the pro, level along +x
    [51, 1, 0, 200, 20, 64, 90], // the CT, straight down
    [52, 9, 0, 0, 0, 128, 0], // a shooter the scene does not list
  ],
  nd: [
    ['s', 0, 20, -400, 0, 0, 24, 200, 100, 16], // q 0: smoke thrown at 20, popping at 24
    ['f', 1, 28, -400, 300, 0, 30, 100, 300, 80],
    ['m', 1, -1, 0, 0, 0, 40, 300, 300, 0], // no throw recorded: flames only
    ['d', 0, 10, 0, 0, 0, 12, 100, 0, 0], // a decoy: its arc only
    ['h', 1, 5, 0, 0, 0, 5, 0, 300, 0], // went off in the hand: no arc
  ],
  jp: [[3, 0], [5.5, 1], [200, 0], [4, 9]],
};
const NO_JUMPS = { ...SCENE, jp: undefined };
const PROS = [
  { sid: 'pro', name: 'Pro', team: 'Test', maps: { de_nuke: 1 } },
  { sid: 'old', name: 'Older', team: 'Test', maps: { de_train: 1 } },
];
// The default cloud spans 2000 units: SC = 0.7.
const h = harness(F.dataSet({
  pros: PROS,
  rounds: { 'pro/de_nuke': [F.round({ s: 'm1/r1', me: 0 })], 'old/de_train': [F.round({ s: 'm1/r2', me: 0 })] },
  scenes: { 'm1/r1': SCENE, 'm1/r2': NO_JUMPS },
}));

const open = (opts = {}) => h.open({ init: { ...WALL_INIT, paused: true }, ...opts });

// Rebuilds the round's layers with the given options and reads back every attribute.
function layersWith(page, options) {
  return page.evaluate(async ({ view, fire, util, sid }) => {
    await new Promise((r) => (function wait() { if (cur && !loading) r(); else setTimeout(wait, 10); })());
    Object.assign(S, { view, fire, util });
    if (sid && S.sid !== sid) await choose(sid, undefined, true);
    await relayer();
    const read = (object) => {
      const out = {};
      for (const [name, attr] of Object.entries(object.geometry.attributes)) out[name] = Array.from(attr.array);
      out.count = object.geometry.attributes.position ? object.geometry.attributes.position.count : 0;
      return out;
    };
    return { others: read(layers.others), tracers: read(tracers), util: read(utility), scene: !!cur.sc, SC };
  }, options);
}

// Sprites of one utility kind as [t0, t1, size] rows.
// Sprites of one utility kind as [t0, t1, size] rows, rounded off the attributes' single precision.
const sprites = (util, kind) => util.uk.map((k, i) => [k, util.t0[i], util.t1[i], util.sz[i]])
  .filter(([k]) => k === kind).map((r) => r.slice(1).map((v) => +v.toFixed(4)));
const near = (a, b, eps = 1e-4) => Math.abs(a - b) < eps;

test('grenade and jump sprites carry their spans, kinds and sizes', async () => {
  const page = await open();
  const { util } = await layersWith(page, { view: 'all', fire: true, util: true });
  const arcs = sprites(util, 4);
  assert.equal(arcs.length, 3 * 19, 'arcs of the smoke, the flash and the decoy; none without a throw or without flight');
  const smokeArc = arcs.slice(0, 19);
  assert.deepEqual(smokeArc[0], [20, 21.6, 16], 'the first arc point is lit from the throw');
  assert.deepEqual(smokeArc[18], [24, 25.6, 16], 'the last until 1.6 after it went off');
  assert.ok(smokeArc.every(([t0, t1], s) => near(t0, 20 + (4 * s) / 18) && near(t1 - t0, 1.6)));

  const cases = [
    ['smoke puffs', 0, 46, [24, 60, 120]],
    ['molotov flames', 1, 30, [40, 54, 46]],
    ['flash', 2, 1, [30, 31.4, 260]],
    ['HE blast', 3, 1, [5, 6.2, 180]],
  ];
  for (const [name, kind, count, row] of cases) {
    const got = sprites(util, kind);
    assert.equal(got.length, count, name);
    assert.ok(got.every((r) => r.every((v, i) => near(v, row[i]))), `${name}: ${JSON.stringify(got[0])}`);
  }
  // jumps: the pro at 3 and the CT at 5.5; one beyond the pro's path and one of an unknown player get none
  assert.deepEqual(sprites(util, 5), [[3, 4.4, 70], [5.5, 6.9, 70]]);
});

test('sprite positions: the hash, the arc and the jump ring', async () => {
  const page = await open();
  await layersWith(page, { view: 'all', fire: true, util: true });
  const got = await page.evaluate(() => {
    const pos = utility.geometry.attributes.position.array;
    const at = (i) => Array.from(pos.slice(3 * i, 3 * i + 3));
    const uk = Array.from(utility.geometry.attributes.uk.array);
    const firstOf = (kind) => uk.indexOf(kind);
    const rings = uk.map((k, i) => i).filter((i) => uk[i] === 5);
    return {
      hash0: hash(0), hashes: [hash(1), hash(97), hash(-3.5)],
      puff: at(firstOf(0)), puffWant: X(200, 100, 16 + 10),
      arcFirst: at(0), arcFirstWant: X(-400, 0, 58),
      arcMid: at(9), arcMidWant: X(-100, 50, 58 + (16 - 58) * 0.5 + Math.min(260, 0.18 * Math.hypot(600, 100))),
      arcLast: at(18), arcLastWant: X(200, 100, 16),
      ring: at(rings[1]), ringWant: X(-500 + 40 * 7.5, 300, 0),
    };
  });
  assert.equal(got.hash0, 0, 'hash(0) is 0');
  assert.ok(got.hashes.every((v) => v >= 0 && v < 1));
  for (const name of ['puff', 'arcFirst', 'arcMid', 'arcLast', 'ring']) {
    got[name].forEach((v, i) => assert.ok(near(v, got[name + 'Want'][i], 1e-3), `${name}: ${got[name]} vs ${got[name + 'Want']}`));
  }
});

test('utility opacity and size by kind', async () => {
  const page = await open();
  // The page compiles these expressions into its utility shader; evaluate the same text here.
  const looks = await page.evaluate(() => UTIL_LOOK.map((l) => ({ below: l.below === Infinity ? 99 : l.below, opacity: l.opacity, size: l.size })));
  const look = (uk, g, t0, t1, sz, uTime = 0, sx = 0) => {
    const entry = looks.find((l) => uk < l.below);
    const scope = { age: g - t0, left: t1 - g, k: (g - t0) / (t1 - t0), sz, uTime, sx };
    const run = (expr) => new Function(...Object.keys(scope), 'min', 'sin', `return ${expr};`)(...Object.values(scope), Math.min, Math.sin);
    return [run(entry.opacity), run(entry.size)];
  };
  const flicker = Math.PI / 18; // 9 × uTime = π/2: the flicker at its peak
  const cases = [
    ['flash 0.7 after it went off', [2, 30.7, 30, 31.4, 260], [0.5, 364]],
    ['flash at once', [2, 30, 30, 31.4, 260], [1, 156]],
    ['blast halfway', [3, 5.6, 5, 6.2, 180], [0.5, 252]],
    ['smoke 1 sample in', [0, 25, 24, 60, 120], [0.275, 87.6]],
    ['smoke full', [0, 40, 24, 60, 120], [0.55, 120]],
    ['smoke 2 samples before its end', [0, 58, 24, 60, 120], [0.275, 120]],
    ['fire at the flicker peak', [1, 45, 40, 54, 46, flicker, 0], [0.75, 46]],
    ['fire at the flicker trough', [1, 45, 40, 54, 46, 3 * flicker, 0], [0.375, 46]],
    ['fire phase from scene x', [1, 45, 40, 54, 46, 0, Math.PI / 2 / 0.07], [0.75, 46]],
    ['fire fading in', [1, 40.3, 40, 54, 46, flicker, 0], [0.375, 46]],
    ['arc point halfway', [4, 20.8, 20, 21.6, 16], [0.5, 12]],
    ['jump ring at once', [5, 3, 3, 4.4, 70], [0.8, 28]],
    ['jump ring at its end', [5, 4.4, 3, 4.4, 70], [0, 98]],
  ];
  for (const [name, args, want] of cases) {
    const got = look(...args);
    assert.ok(near(got[0], want[0]) && near(got[1], want[1]), `${name}: ${got} want ${want}`);
  }
});

// Renders one item of a layer alone, for real (the page's own frames only record what they would
// draw), with vertices from `first`, `count` of them, into a small target, seen from 800 scene units
// straight above its first vertex with uPx 100, and returns the light added over the background: its
// sum and the centre row's red.
function renderAlone(page, layer, first, count, g) {
  return page.evaluate(([name, from, many, head]) => {
    const object = { tracers, utility }[name];
    const pos = object.geometry.attributes.position.array;
    const at = [pos[3 * from], pos[3 * from + 1], pos[3 * from + 2]];
    object.geometry.setDrawRange(from, many);
    const size = 64;
    const shown = scene.children.map((o) => o.visible);
    scene.children.forEach((o) => { o.visible = o === object; });
    const keep = [U.uHead.value, U.uPx.value, U.uFade.value];
    U.uHead.value = head;
    U.uPx.value = 100;
    U.uFade.value = 1;
    const view = new THREE.PerspectiveCamera(40, 1, 10, 20000);
    view.up.set(0, 0, -1);
    view.position.set(at[0], at[1] + 800, at[2]);
    view.lookAt(at[0], at[1], at[2]);
    const rt = new THREE.WebGLRenderTarget(size, size);
    renderer.setRenderTarget(rt);
    __draws.real.call(renderer, scene, view);
    const px = new Uint8Array(size * size * 4);
    renderer.readRenderTargetPixels(rt, 0, 0, size, size, px);
    renderer.setRenderTarget(null);
    rt.dispose();
    object.geometry.setDrawRange(0, Infinity);
    scene.children.forEach((o, i) => { o.visible = shown[i]; });
    [U.uHead.value, U.uPx.value, U.uFade.value] = keep;
    let total = 0;
    for (let i = 0; i < px.length; i += 4) total += px[i] - 8 + px[i + 1] - 11 + px[i + 2] - 16;
    const row = [];
    for (let x = 0; x < size; x++) row.push(px[4 * (size * (size / 2) + x)] - 8);
    return { total, row };
  }, [layer, first, count, g]);
}

test('the shaders light each item only inside its span', async () => {
  const page = await open();
  await layersWith(page, { view: 'all', fire: true, util: true });
  const flash = await page.evaluate(() => Array.from(utility.geometry.attributes.uk.array).indexOf(2));
  const cases = [
    ['flash before it goes off', 'utility', flash, 29.95, false],
    ['flash going off', 'utility', flash, 30, true],
    ['flash after its span', 'utility', flash, 31.45, false],
    ['tracer a moment early', 'tracers', 0, 49.95, false],
    ['tracer at the shot', 'tracers', 0, 50, true],
    ['tracer a quarter sample on', 'tracers', 0, 50.25, true],
    ['tracer past 0.3 samples', 'tracers', 0, 50.31, false],
  ];
  for (const [name, layer, first, g, lit] of cases) {
    const { total } = await renderAlone(page, layer, first, layer === 'tracers' ? 2 : 1, g);
    assert.equal(total > 0, lit, `${name}: ${total}`);
  }
  // The flash 0.7 after going off: opacity 0.5 adds 0.5² of white at the centre; 364 units at depth
  // 800 and uPx 100 make a 45.5 px sprite, whose light (exp(−12 d²) squared) is half its peak 15.5 px wide.
  const { row } = await renderAlone(page, 'utility', flash, 1, 30.7);
  const peak = Math.max(...row);
  assert.ok(Math.abs(peak - 0.25 * 255) <= 3, `flash centre ${peak}`);
  const halfWidth = row.filter((v) => v >= peak / 2).length;
  assert.ok(Math.abs(halfWidth - 15.5) <= 2, `flash half width ${halfWidth}`);
});

test('tracers run 650 units from the gun along the aim, coloured by side', async () => {
  const page = await open();
  const { tracers: t, SC } = await layersWith(page, { view: 'all', fire: true, util: true });
  assert.equal(t.count, 6);
  assert.deepEqual(t.ti, [50, 50, 51, 51, 52, 52]);
  assert.deepEqual(t.tip, [0, 1, 0, 1, 0, 1]);
  assert.deepEqual(t.side, [0, 0, 1, 1, 1, 1], 'T, CT, and CT for a shooter the scene does not list');
  const v = (i) => t.position.slice(3 * i, 3 * i + 3);
  const level = v(1).map((c, i) => c - v(0)[i]);
  assert.ok(near(level[0], 650 * SC, 1e-2) && near(level[1], 0) && near(level[2], 0), `level: ${level}`);
  const down = v(3).map((c, i) => c - v(2)[i]);
  assert.ok(near(down[0], 0, 1e-2) && near(down[1], -650 * SC * 1.6, 1e-2) && near(down[2], 0, 1e-2), `pitch 90: ${down}`);
});

test('solo view builds only the pro\'s items, all view everyone\'s', async () => {
  const page = await open();
  const kinds = (util) => util.uk.reduce((m, k) => ({ ...m, [k]: (m[k] || 0) + 1 }), {});
  const cases = [
    ['all', { others: 2 * 0 + 6 * 39 + 1 + 6 * 7 + 1 + 1, shots: 3, kinds: { 0: 46, 1: 30, 2: 1, 3: 1, 4: 57, 5: 2 } }],
    ['solo', { others: 0, shots: 1, kinds: { 0: 46, 4: 38, 5: 1 } }],
  ];
  for (const [view, want] of cases) {
    const got = await layersWith(page, { view, fire: true, util: true });
    assert.equal(got.others.count, want.others, `${view}: others`);
    assert.equal(got.tracers.count, 2 * want.shots, `${view}: tracers`);
    assert.deepEqual(kinds(got.util), want.kinds, `${view}: utility`);
  }
  const others = await layersWith(page, { view: 'all', fire: false, util: false });
  const kindCount = others.others.kind.reduce((m, k) => ({ ...m, [k]: (m[k] || 0) + 1 }), {});
  assert.deepEqual(kindCount, { 5: 6 * 7 + 1, 6: 6 * 39 + 1, 7: 1 }, 'the pro is left out; only the fallen T gets a mark');
  const mark = others.others.kind.indexOf(7);
  assert.equal(others.others.ti[mark], 8, 'the mark shows from his last sample');
});

test('options and reduced motion decide what is built', async () => {
  const cases = [
    ['shots on, utility off: rings stay', { f: true, u: false }, {}, { view: 'solo', fire: true, util: false }, { scene: true, tracers: 2, util: { 5: 1 } }],
    ['utility on, scene without jumps', { f: false, u: true }, {}, { view: 'solo', fire: false, util: true, sid: 'old' }, { scene: true, tracers: 0, util: { 0: 46, 4: 38 } }],
    ['shots and utility off in solo: no scene', { f: false, u: false }, {}, { view: 'solo', fire: false, util: false }, { scene: false, tracers: 0, util: {} }],
    ['reduced motion', {}, { reducedMotion: 'reduce' }, { view: 'all', fire: true, util: true }, { scene: true, tracers: 0, util: {}, others: true }],
  ];
  for (const [name, init, opts, options, want] of cases) {
    const page = await open({ init: { ...WALL_INIT, paused: true, ...init }, ...opts });
    const got = await layersWith(page, options);
    const kinds = got.util.uk.reduce((m, k) => ({ ...m, [k]: (m[k] || 0) + 1 }), {});
    assert.equal(got.scene, want.scene, `${name}: scene`);
    assert.equal(got.tracers.count, want.tracers, `${name}: tracers`);
    assert.deepEqual(kinds, want.util, `${name}: utility`);
    if (want.others) assert.ok(got.others.count > 0, `${name}: the other players are still drawn`);
  }
});

test('a round without a scene empties every layer', async () => {
  const page = await open({ fail: ['s/m1/r1.json'] });
  const got = await layersWith(page, { view: 'all', fire: true, util: true });
  assert.deepEqual([got.scene, got.others.count, got.tracers.count, got.util.count], [false, 0, 0, 0]);
  const none = await page.evaluate(() => {
    cur = null;
    buildRoundLayers();
    return [layers.others, tracers, utility].map((o) => o.geometry.attributes.position.count);
  });
  assert.deepEqual(none, [0, 0, 0]);
  assert.deepEqual(page.errors, []);
});
