'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { harness } = require('./support/harness');
const { WALL_INIT } = require('./support/browser');
const F = require('./support/fixtures');
const { stepFrames, drawCount } = require('./support/frames');

const roundsOf = (count, extra = {}) => Array.from({ length: count }, (_, i) => F.round({ rnd: i + 1, ...extra }));
const PROS = [
  ...F.TWO_PROS,
  { sid: 'five', name: 'Five', team: 'Deck', maps: { de_dust2: 5 } },
  { sid: 'one', name: 'Solo', team: 'Deck', maps: { de_train: 1 } },
  { sid: 'scened', name: 'Scened', team: 'Late', maps: { de_vertigo: 2 } },
];
const player = (points, i0, side, d) => ({ p: F.pathText(points), i0, n: points.length, side, d });
const SCENE = { pl: [player(F.walk(20), 0, 'T', 1), player(F.walk(40), -2, 'CT', -1)], sh: [], nd: [] };
const h = harness(F.dataSet({
  pros: PROS,
  rounds: {
    'five/de_dust2': roundsOf(5),
    'one/de_train': roundsOf(1),
    'scened/de_vertigo': [F.round({ rnd: 1, s: 'm1/r1' }), F.round({ rnd: 2, s: 'm1/r2' })],
  },
  scenes: { 'm1/r1': SCENE, 'm1/r2': SCENE },
}));

// A wallpaper page whose frame loop never runs, so tests drive the advance step themselves.
const still = (opts = {}) => h.open({ init: { ...WALL_INIT, paused: true }, ...opts });
const settled = (page) => page.waitForFunction(() => cur !== null && !loading);

test('settings resolve from the start-up object and the address', async () => {
  const page = await still();
  const cases = [
    ['speed 0 without address', { s: 0 }, '', { speed: 2 }],
    ['speed 0 takes the address', { s: 0 }, '?s=4', { speed: 4 }],
    ['speed 9 clamps', { s: 9 }, '', { speed: 8 }],
    ['speed 3 stays', { s: 3 }, '?s=4', { speed: 3 }],
    ['speed fraction stays', { s: 1.5 }, '', { speed: 1.5 }],
    ['fps 45', { q: { fps: 45 } }, '', { fps: 30 }],
    ['fps as text', { q: { fps: '60' } }, '', { fps: 60 }],
    ['unknown quality', { q: { quality: 'ultra' } }, '', { quality: 'mid' }],
    ['empty battery', { q: { battery: '' } }, '', { battery: 'save' }],
    ['full null', { q: { full: null } }, '', { full: true }],
    ['full false', { q: { full: false } }, '', { full: false }],
    ['no q', {}, '', { fps: 30, quality: 'mid', battery: 'save', full: true }],
    ['hide filtered and once', { x: ['grid', 'bogus', 'grid'] }, '', { hide: ['grid'] }],
    ['view ALL', { v: 'ALL' }, '', { view: 'solo' }],
    ['view all', { v: 'all' }, '', { view: 'all' }],
    ['empty view takes the address', { v: '' }, '?v=all', { view: 'all' }],
    ['pro and map from the address', { p: null, m: '' }, '?p=abc&m=de_nuke', { sid: 'abc', map: 'de_nuke' }],
    ['start-up pro wins', { p: 'x1', m: 'de_cache' }, '?p=abc&m=de_nuke', { sid: 'x1', map: 'de_cache' }],
    ['nothing anywhere', { p: null }, '', { sid: null, map: null }],
    ['flags', { f: null, u: 0, h: '0' }, '', { fire: true, util: false, hud: false }],
    ['flag false and text', { f: false, u: 'no', h: 1 }, '', { fire: false, util: true, hud: true }],
    ['ui', { ui: 1 }, '', { ui: true }],
  ];
  for (const [name, init, search, want] of cases) {
    const got = await page.evaluate(([i, q]) => {
      const s = settingsFrom(i, q);
      return { ...s, ...s.perf, hide: [...s.hide] };
    }, [init, search]);
    for (const [key, value] of Object.entries(want)) assert.deepEqual(got[key], value, `${name}: ${key}`);
  }
});

test('choose orders maps and falls back for a missing pro or map', async () => {
  const page = await still();
  await settled(page);
  assert.deepEqual(await page.evaluate(() => mapOrder(D0.pros[0])), ['de_mirage', 'de_ancient', 'de_nuke']);
  const cases = [
    [['nobody', 'de_nuke'], ['765611', 'de_nuke']],
    [['nobody', 'de_dust2'], ['765611', 'de_mirage']],
    [['765622', 'de_mirage'], ['765622', 'de_inferno']],
    [[undefined, undefined], ['765611', 'de_mirage']],
  ];
  for (const [[sid, map], want] of cases) {
    const got = await page.evaluate(async ([s, m]) => {
      await choose(s, m, true);
      return [S.sid, S.map, D.map, D.name];
    }, [sid, map]);
    assert.deepEqual(got, [...want, want[1], PROS.find((p) => p.sid === want[0]).name], `choose(${sid}, ${map})`);
  }
});

test('the deck deals every round once per pass', async () => {
  const page = await still();
  await settled(page);
  const dealt = await page.evaluate(async () => {
    await choose('five', 'de_dust2', true);
    const seen = [cur.r.rnd];
    for (let i = 0; i < 14; i++) {
      await nextRound();
      seen.push(cur.r.rnd);
    }
    return seen;
  });
  for (let pass = 0; pass < 3; pass++) {
    assert.deepEqual(dealt.slice(5 * pass, 5 * pass + 5).sort(), [1, 2, 3, 4, 5], `pass ${pass}: ${dealt}`);
  }
  const single = await page.evaluate(async () => {
    await choose('one', 'de_train', true);
    const first = cur;
    await nextRound();
    return [first.r.rnd, cur.r.rnd, cur !== first];
  });
  assert.deepEqual(single, [1, 1, true]);
});

test('the head advances, holds for 2.2 s and then deals', async () => {
  const page = await still();
  await settled(page);
  const steps = await page.evaluate(async () => {
    await choose('one', 'de_train', true);
    const out = [];
    const first = cur; // 20 samples from 0: g1 = 19
    const note = (label) => out.push({ label, head, holdUntil, fade: U.uFade.value, same: cur === first, plate: pline.textContent });
    S.speed = 2;
    advance(0.1, 100);
    note('one step');
    head = 18.9;
    advance(0.1, 101);
    note('reaches end');
    advance(0.1, 102.2);
    note('mid hold');
    advance(0.1, 103.2);
    note('hold edge');
    advance(0.1, 103.21);
    await dealing;
    note('after hold');
    return out;
  });
  const [one, end, mid, edge, after] = steps;
  assert.ok(Math.abs(one.head - 0.4) < 1e-9, `one step moves 0.1 s x 2 x speed: ${one.head}`);
  assert.equal(end.head, 19);
  assert.ok(Math.abs(end.holdUntil - 103.2) < 1e-9);
  assert.match(end.plate, /Round won$/);
  assert.ok(Math.abs(mid.fade - (0.3 + 0.7 * (1 / 2.2))) < 1e-6, `fade ${mid.fade}`);
  assert.ok(edge.same && Math.abs(edge.fade - 0.3) < 1e-9, 'no deal at the hold edge');
  assert.ok(!after.same && after.head === 0 && !/Round (won|lost)/.test(after.plate), 'dealt after the hold');
});

test('a single-sample round is replaced without a hold', async () => {
  const page = await still();
  await settled(page);
  const got = await page.evaluate(async () => {
    D = { name: 'Tiny', map: 'de_train', rounds: [{ ...D.rounds[0], p: btoa('\x01\x00\x02\x00\x03\x00'), y: '' }] };
    deck = [];
    await nextRound();
    const first = cur;
    const span = [cur.g0, cur.g1];
    advance(0.05, 50);
    await dealing;
    return { span, replaced: cur !== first, plate: pline.textContent };
  });
  assert.deepEqual(got.span, [0, 0]);
  assert.ok(got.replaced);
  assert.doesNotMatch(got.plate, /Round (won|lost)/);
});

test('the dust keeps the 40 rounds before the current one', async () => {
  const page = await still();
  await settled(page);
  const got = await page.evaluate(async () => {
    await choose('five', 'de_dust2', true);
    for (let i = 0; i < 40; i++) await nextRound();
    return { kept: history.length, dust: layers.hist.geometry.attributes.position.count };
  });
  // 41 deals; each 20-sample path leaves samples 0, 2, ..., 18
  assert.deepEqual(got, { kept: 40, dust: 40 * 10 });
});

test('smooth, spline and posAt', async () => {
  const page = await still();
  await settled(page);
  const got = await page.evaluate(() => {
    const path = (pts) => Int16Array.from(pts.flat());
    const line = (n, step) => Array.from({ length: n }, (_, i) => [i * step, 0, 0]);
    const jump = (dx, dy) => [[0, 0, 0], [10, 0, 0], [10 + dx, dy, 0], [20 + dx, dy, 0], [30 + dx, dy, 0]];
    const count = (p) => {
      const [pts, tis] = smooth(path(p), 7);
      return { pts: pts.length / 3, tis: tis.length, first: tis[0], last: tis[tis.length - 1] };
    };
    const p5 = path(line(5, 40));
    return {
      plain: count(line(5, 40)),
      jump601: count(jump(601, 0)),
      jump600: count(jump(0, 600)),
      one: count(line(1, 0)),
      none: count([]),
      splineEnd: spline(p5, 4),
      splineBeyond: spline(p5, 9),
      splineEmpty: spline(new Int16Array(0), 2),
      splineMid: spline(p5, 1.5),
      posEnd: posAt({ p: '', raw: p5, i0: 10, n: 5 }, 14),
      posAfter: posAt({ p: '', raw: p5, i0: 10, n: 5 }, 14.01),
      posBefore: posAt({ p: '', raw: p5, i0: 10, n: 5 }, 9.99),
      posMid: posAt({ p: '', raw: p5, i0: 10, n: 5 }, 10.25),
    };
  });
  assert.deepEqual(got.plain, { pts: 25, tis: 25, first: 7, last: 11 });
  assert.deepEqual(got.jump601, { pts: 19, tis: 19, first: 7, last: 11 }, 'no points across a 601-unit step');
  assert.deepEqual(got.jump600, { pts: 25, tis: 25, first: 7, last: 11 }, 'a 600-unit step is drawn');
  assert.deepEqual(got.one, { pts: 1, tis: 1, first: 7, last: 7 });
  assert.equal(got.none.pts, 0);
  assert.deepEqual(got.splineEnd, [160, 0, 0]);
  assert.deepEqual(got.splineBeyond, [160, 0, 0]);
  assert.deepEqual(got.splineEmpty, [0, 0, 0]);
  assert.deepEqual(got.splineMid, [60, 0, 0]);
  assert.deepEqual(got.posEnd, [160, 0, 0]);
  assert.equal(got.posAfter, null);
  assert.equal(got.posBefore, null);
  assert.deepEqual(got.posMid, [10, 0, 0]);
});

test('decode and bytes', async () => {
  const page = await still();
  await settled(page);
  const got = await page.evaluate(() => ({
    two: Array.from(decode(btoa('\x01\x00\xff\xff\x00\x80\xff\x7f\x00\x00\x02\x01'))),
    empty: decode('').length,
    yaw: Array.from(bytes(btoa('\x00\x40\xc0\xff'))),
    noYaw: [bytes(''), bytes(undefined)],
  }));
  assert.deepEqual(got.two, [1, -1, -32768, 32767, 0, 258]);
  assert.equal(got.empty, 0);
  assert.deepEqual(got.yaw, [0, 64, 192, 255]);
  assert.deepEqual(got.noYaw, [null, null]);
});

test('the choice made last is what plays when loads overlap', async () => {
  const page = await still();
  await settled(page);
  // An older choice whose round list arrives after a newer choice has dealt.
  const lateList = await page.evaluate(async () => {
    __vt.hold('p/765622/de_inferno.json');
    const older = choose('765622', 'de_inferno', true);
    await choose('five', 'de_dust2', true);
    __vt.release('p/765622/de_inferno.json');
    await older;
    return [S.sid, D.name, cur.r.rnd <= 5 && Dmap !== null, pname.textContent];
  });
  assert.deepEqual(lateList, ['five', 'Five', true, 'Five']);

  // A deal of the previous choice still waiting for its scene when a new choice comes.
  const lateDeal = await page.evaluate(async () => {
    await choose('scened', 'de_vertigo', true);
    S.fire = true;
    const name = 's/' + D.rounds[deck[deck.length - 1]].s + '.json';
    cache.delete(name);
    __vt.hold(name);
    const stale = nextRound();
    const newer = choose('one', 'de_train', true);
    // let the newer choice's own files arrive while the stale deal still waits
    await json('p/one/de_train.json');
    await new Promise((r) => setTimeout(r, 50));
    __vt.release(name);
    await stale;
    await newer;
    return [S.sid, D.name, pname.textContent, cur.r.s === undefined];
  });
  assert.deepEqual(lateDeal, ['one', 'Solo', 'Solo', true]);

  // A re-layering that waits for a scene while the round it was for is replaced.
  const lateRelayer = await page.evaluate(async () => {
    S.fire = false; S.util = false; S.view = 'solo';
    await choose('scened', 'de_vertigo', true);
    const old = cur;
    const name = 's/' + old.r.s + '.json';
    cache.delete(name);
    __vt.hold(name);
    S.view = 'all';
    const pending = relayer();
    S.view = 'solo';
    await nextRound();
    const fresh = cur;
    let built = 0;
    const keep = buildRoundLayers;
    buildRoundLayers = () => { built++; };
    __vt.release(name);
    await pending;
    buildRoundLayers = keep;
    return [fresh === cur, fresh !== old, built, cur.g1];
  });
  assert.deepEqual(lateRelayer, [true, true, 0, 19]);
});

test('re-layering moves the round end with the view', async () => {
  const page = await still();
  await settled(page);
  const got = await page.evaluate(async () => {
    S.fire = false; S.util = false; S.view = 'solo';
    await choose('scened', 'de_vertigo', true);
    const solo = [cur.g0, cur.g1, cur.sc];
    head = 19; holdUntil = 0;
    S.view = 'all';
    await relayer();
    const all = [cur.g1, head];
    head = 30;
    S.view = 'solo';
    await relayer();
    return { solo, all, back: [cur.g1, head] };
  });
  assert.deepEqual(got.solo, [0, 19, null]);
  assert.deepEqual(got.all, [37, 19], 'all ten: the CT player lives to 37');
  assert.deepEqual(got.back, [19, 19], 'solo clamps the head to the pro\'s last sample');
});

test('a failing round list shows the load error and keeps the new choice', async () => {
  const page = await still({ fail: ['p/765622/de_inferno.json'] });
  await settled(page);
  const got = await page.evaluate(async () => {
    const before = cur;
    await choose('765622', 'de_inferno', true);
    await choose('765622', 'de_inferno', true);
    return [S.sid, S.map, pname.textContent, cur === before,
      __vt.calls.filter(([, a]) => a.path === 'p/765622/de_inferno.json').length];
  });
  assert.deepEqual(got, ['765622', 'de_inferno', 'Couldn’t load the data. Refresh to try again.', true, 1]);
});

test('a rejected index shows the load error and starts nothing', async () => {
  for (const lang of ['en', 'zh-cn']) {
    const page = await h.open({ lang, fail: ['index.json'] });
    await page.waitForFunction(() => pname.textContent !== '');
    const got = await page.evaluate(() => [pname.textContent, running, __vt.listening(), document.getElementById('picker').hidden]);
    assert.deepEqual(got, [lang === 'en' ? 'Couldn’t load the data. Refresh to try again.' : '数据加载失败，刷新再试一次。', false, [], true]);
  }
});

test('the frame cap draws every second 60 Hz refresh at 30 fps, every one at 60', async () => {
  for (const [fps, want] of [[30, 30], [60, 60], [15, 15]]) {
    const page = await h.open({ init: { ...WALL_INIT, q: { ...WALL_INIT.q, fps, battery: 'same' } } });
    await settled(page);
    await stepFrames(page, 30);
    const before = await drawCount(page);
    await stepFrames(page, 60);
    assert.equal((await drawCount(page)) - before, want, `cap ${fps}: frames drawn in 1 s of 60 Hz refresh`);
  }
});

test('pausing stops frames and resuming continues the head', async () => {
  const page = await h.open();
  await settled(page);
  await stepFrames(page, 30);
  await page.evaluate(() => __vt.emit('wall:pause', true));
  await stepFrames(page, 6);
  const stopped = await page.evaluate(() => [__draws.count, running, head, __frames.pending()]);
  assert.equal(stopped[1], false);
  assert.equal(stopped[3], 0, 'no frame is asked for while paused');
  await page.evaluate(() => __frames.skip(1000));
  await stepFrames(page, 60);
  assert.deepEqual(await page.evaluate(() => [__draws.count, head]), [stopped[0], stopped[2]]);
  await page.evaluate(() => __vt.emit('wall:pause', false));
  await stepFrames(page, 30);
  const resumed = await page.evaluate(() => [__draws.count, head, running]);
  assert.ok(resumed[0] > stopped[0] && resumed[1] > stopped[2] && resumed[2]);
  assert.ok(resumed[1] - stopped[2] < 0.5 * 2 * 2 + 0.2, 'the first step after a pause is small');
});

test('reduced motion, a hidden orbit and a stalled window', async () => {
  const cases = [
    ['normal', 'no-preference', [], { orbits: true, wholeRound: false }],
    ['spin hidden', 'no-preference', ['spin'], { orbits: false, wholeRound: false }],
    ['reduced motion', 'reduce', [], { orbits: false, wholeRound: true }],
  ];
  for (const [name, reducedMotion, x, want] of cases) {
    const page = await h.open({ reducedMotion, init: { ...WALL_INIT, x } });
    await settled(page);
    await stepFrames(page, 18);
    const before = await page.evaluate(() => [ang, head, cam.position.y]);
    await stepFrames(page, 60);
    const after = await page.evaluate(() => [ang, head, U.uHead.value, cur.g1, cam.position.y, __draws.camera === cam]);
    assert.equal(after[0] !== before[0], want.orbits, `${name}: orbit`);
    assert.ok(after[1] > before[1], `${name}: the head runs`);
    assert.equal(after[2] === after[3] + 1, want.wholeRound, `${name}: shown clock`);
    assert.notEqual(after[4], before[2], `${name}: the camera rises and falls`);
    assert.ok(after[5], `${name}: frames are drawn through the page's camera`);
    // a 5 s stall moves the head by at most 0.1 s of play: 0.4 samples at speed 2
    const stalled = await page.evaluate(() => head);
    await page.evaluate(() => __frames.skip(5000));
    await stepFrames(page, 1, 17);
    const moved = (await page.evaluate(() => head)) - stalled;
    assert.ok(moved > 0.3 && moved <= 0.4 + 1e-9, `${name}: stall moved the head by ${moved}`);
  }
});
