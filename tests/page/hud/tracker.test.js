// The tracker: brackets, lock-on, where the readout block goes and what it shows.
'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const h = require('./harness');

h.checkPageErrors();

const LINE = 'rgba(150, 170, 200, 0.38)';
const SIDE = { T: '#e9a23b', CT: '#6f9df5' };
const DIAGONAL = { '1,-1': 'up-right', '1,1': 'down-right', '-1,-1': 'up-left', '-1,1': 'down-left' };

let browser;
const pages = {};
before(async () => {
  browser = await h.launch();
  for (const [w, hgt] of [[1920, 1080], [640, 360], [699, 1080], [700, 1080]]) {
    pages[`${w}x${hgt}`] = await h.openOverlay(browser, { width: w, height: hgt });
  }
});
after(() => browser.close());

// The gizmo's axes share the side colours; the brackets are the one stroke of four corners.
const bracketsIn = (ops, colour) => h.strokesIn(ops, colour).filter((o) => o.subpaths.length === 4);

// The bracket corner nearest up-right gives the radius; the leader gives the diagonal and the reach.
function readTracker(ops, focus) {
  const [px, py] = focus.p;
  const brackets = bracketsIn(ops, focus.side === 'T' ? SIDE.T : SIDE.CT);
  if (brackets.length === 0) return null;
  const r = brackets[0].subpaths[0][1][0] - px;
  const leader = h.strokesIn(ops, LINE)[0];
  if (!leader) return { r, place: null };
  const [, [ex, ey], [fx]] = leader.subpaths[0];
  const sx = Math.sign(ex - px);
  const sy = Math.sign(ey - py);
  const block = h.texts(ops).slice(h.texts(ops).findIndex((o) => o.s === focus.name));
  return {
    r, ex, ey, tail: fx - ex, block,
    place: DIAGONAL[`${sx},${sy}`],
    reach: Math.round((Math.abs(ey - py) - r) * 1000) / 1000,
  };
}

function inputWith(p, avoid = [], patch = {}) {
  const input = h.sampleInput();
  input.focus.p = p;
  input.avoid = avoid;
  Object.assign(input.focus, patch);
  return input;
}

const CLOCK = { left: 1500, right: 1920, top: 0, bottom: 300 };

const PLACEMENTS = [
  { what: 'open field', size: '1920x1080', p: [960, 540], want: ['up-right', 26] },
  { what: 'near the top-right corner', size: '1920x1080', p: [1880, 40], want: ['down-left', 26] },
  { what: 'under the top edge', size: '1920x1080', p: [960, 40], want: ['down-right', 26] },
  { what: 'near the bottom-right corner', size: '1920x1080', p: [1880, 1040], want: ['up-left', 26] },
  { what: 'up-right blocked: down-right comes before up-left', size: '1920x1080', p: [960, 540],
    avoid: [{ left: 1000, right: 1100, top: 440, bottom: 500 }], want: ['down-right', 26] },
  { what: 'right side blocked: up-left comes before down-left', size: '1920x1080', p: [960, 540],
    avoid: [{ left: 990, right: 1300, top: 400, bottom: 700 }], want: ['up-left', 26] },
  { what: 'a box around the pro blocks the near places', size: '1920x1080', p: [960, 540],
    avoid: [{ left: 900, right: 1020, top: 480, bottom: 600 }], want: ['up-right', 70] },
  { what: 'a larger box pushes the block to the far reach', size: '1920x1080', p: [960, 540],
    avoid: [{ left: 880, right: 1060, top: 430, bottom: 650 }], want: ['up-right', 130] },
  { what: 'a rectangle touching the test box edge to edge does not overlap it', size: '1920x1080', p: [960, 540],
    avoid: [{ left: 900, right: 996.6, top: 0, bottom: 1080 }], want: ['up-right', 26] },
  { what: 'top-right corner under the clock: all twelve blocked', size: '1920x1080', p: [1880, 40],
    avoid: [CLOCK], want: null },
  { what: 'compact block fits where a full one would not', size: '640x360', p: [400, 180], want: ['up-right', 26] },
  { what: 'compact block near the right edge', size: '640x360', p: [600, 40], want: ['down-left', 26] },
];

test('placement search', async (t) => {
  for (const c of PLACEMENTS) {
    await t.test(c.what, async () => {
      const input = inputWith(c.p, c.avoid);
      const got = readTracker(await h.drawSettled(pages[c.size], input), input.focus);
      assert.equal(got.r, 15);
      if (c.want === null) {
        assert.equal(got.place, null);
        assert.deepEqual(got.block, undefined, 'no readout without a place');
        return;
      }
      assert.deepEqual([got.place, got.reach], c.want);
      const right = got.place.endsWith('right');
      assert.equal(got.tail, right ? 8 : -8, 'the leader runs 8 px further outward');
      const height = c.size === '640x360' ? 30 : 62;
      const by = got.place.startsWith('up') ? got.ey - height + 4 : got.ey - 6;
      assert.deepEqual([...new Set(got.block.map((o) => o.y))].slice(0, 2), [by + 10, by + 26]);
      // the block's text starts 10 px beyond the leader's end on its side
      if (right) assert.ok(Math.abs(Math.min(...got.block.map((o) => o.left)) - (got.ex + 10)) < 1e-6);
      else assert.ok(Math.abs(Math.max(...got.block.map((o) => o.right)) - (got.ex - 10)) < 1e-6);
    });
  }
});

test('block placed to the left is right-aligned: the side ends at the edge, the name 8 px before it', async () => {
  const input = inputWith([1880, 40], [], { side: 'T', name: 'm0NESY' });
  const got = readTracker(await h.drawSettled(pages['1920x1080'], input), input.focus);
  const [name, side] = got.block;
  assert.equal(side.s, 'T');
  assert.equal(side.colour, SIDE.T);
  assert.ok(Math.abs(name.right - (side.left - 8)) < 1e-6);
  assert.ok(Math.abs(side.right - (got.ex - 10)) < 1e-6);
});

test('bracket and side colours', async (t) => {
  for (const [side, colour] of [['T', SIDE.T], ['CT', SIDE.CT], ['', SIDE.CT]]) {
    await t.test(`side "${side}"`, async () => {
      const input = inputWith([960, 540], [], { side });
      const ops = await h.drawSettled(pages['1920x1080'], input);
      const brackets = bracketsIn(ops, colour);
      assert.equal(brackets.length, 1);
      assert.equal(brackets[0].lineWidth, 1.5);
      assert.equal(brackets[0].alpha, 0.9);
    });
  }
});

// One overlay, frames at increasing times; `name` null is a frame without a focus.
const LOCK_ON = [
  { now: 10, name: 'ropz', r: 37, alpha: 0 },
  { now: 10.175, name: 'ropz', r: 26, alpha: 0.5 },
  { now: 10.35, name: 'ropz', r: 15, alpha: 1 },
  { now: 11, name: null, r: null },
  { now: 12, name: 'ropz', r: 15, alpha: 1 },
  { now: 13, name: 'ZywOo', r: 37, alpha: 0 },
  { now: 13.0875, name: 'ZywOo', r: 31.5, alpha: 0.25 },
];

test('lock-on: brackets close in over 0.35 s and the block fades in, only for a new name', async () => {
  const page = pages['1920x1080'];
  await page.evaluate(() => window.makeOverlay());
  for (const step of LOCK_ON) {
    const input = h.sampleInput();
    if (step.name === null) delete input.focus;
    else input.focus.name = step.name;
    const ops = await h.draw(page, input, step.now);
    const got = step.name === null ? null : readTracker(ops, input.focus);
    if (step.r === null) {
      assert.equal(bracketsIn(ops, SIDE.CT).length, 0, `t=${step.now}`);
      continue;
    }
    assert.ok(Math.abs(got.r - step.r) < 1e-9, `t=${step.now}: r ${got.r}`);
    for (const o of got.block) assert.ok(Math.abs(o.alpha - step.alpha) < 1e-9, `t=${step.now}: alpha ${o.alpha}`);
  }
});

test('without reduced motion the settled brackets breathe by 2 px', async () => {
  const page = await h.openOverlay(browser, { width: 1920, height: 1080, reducedMotion: 'no-preference' });
  const input = h.sampleInput();
  const peak = Math.PI / 6.4 + (2 * Math.PI) / 3.2; // sin(3.2·now) = 1, well after the lock-on
  await h.draw(page, input, 0);
  for (const [now, r] of [[peak, 17], [peak + Math.PI / 3.2, 13]]) {
    const got = readTracker(await h.draw(page, input, now), input.focus);
    assert.ok(Math.abs(got.r - r) < 1e-9, `r ${got.r}`);
  }
  await page.context().close();
});

const LAYOUTS = [
  { size: '699x1080', roomy: false },
  { size: '700x1080', roomy: true },
  { size: '640x360', roomy: false },
];

test('windows under 700 px: no survey, no gizmo, a name-and-XYZ block; the strip stays', async (t) => {
  for (const c of LAYOUTS) {
    await t.test(c.size, async () => {
      const [w] = c.size.split('x').map(Number);
      const input = h.sampleInput();
      input.project = { o: [w / 2, 300], x: [0.1, 0], y: [0, -0.1], z: [0, -0.1] };
      input.focus.p = [w / 2 - 150, 200];
      const ops = await h.drawSettled(pages[c.size], input);
      const drawn = h.strings(ops);
      const has = (s) => drawn.includes(s);
      assert.equal(has('-2000, -1000'), c.roomy, 'survey labels');
      assert.equal(has('AZ'), c.roomy, 'gizmo row');
      for (const s of ['VEL', 'VIEW', 'LIFE']) assert.equal(has(s), c.roomy, s);
      assert.equal(drawn.filter((s) => s === 'T+').length, c.roomy ? 2 : 1, 'T+ in the block and the strip');
      for (const s of ['ropz', 'CT', 'X', 'Y', 'Z', '+0012.3', 'RATE']) assert.ok(has(s), s);
      const got = readTracker(ops, input.focus);
      const baselines = [...new Set(got.block.map((o) => o.y))];
      assert.equal(baselines.length, c.roomy ? 4 : 2);
    });
  }
});

test('no tracker without a focus, or with the focus behind the camera', async (t) => {
  const cases = [
    ['no focus', (i) => { delete i.focus; }],
    ['focus without a screen point', (i) => { i.focus.p = null; }],
  ];
  for (const [what, patch] of cases) {
    await t.test(what, async () => {
      const input = h.sampleInput();
      patch(input);
      const ops = await h.drawSettled(pages['1920x1080'], input);
      assert.equal(bracketsIn(ops, SIDE.CT).length, 0, 'brackets');
      assert.equal(h.strokesIn(ops, LINE).length, 0, 'leader');
      assert.ok(!h.strings(ops).includes('ropz'));
      assert.ok(h.strings(ops).includes('RATE'), 'the strip goes on');
      assert.ok(h.strings(ops).includes('AZ'), 'the gizmo goes on');
    });
  }
});
