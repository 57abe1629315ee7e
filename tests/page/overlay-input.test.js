'use strict';
// What the page hands the analysis overlay each frame: the tracked pro, the boxes to keep clear of,
// the camera and the projection.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { harness } = require('./support/harness');
const { WALL_INIT, SETTINGS_INIT } = require('./support/browser');
const F = require('./support/fixtures');
const { stepFrames } = require('./support/frames');

// Ten samples walking east at 40 units a sample (80 u/s), starting at clock value 4.
const walk = F.walk(10);
const PROS = [
  { sid: 'died', name: 'Fallen', team: 'T1', maps: { de_nuke: 1 } },
  { sid: 'lived', name: 'Survivor', team: 'T2', maps: { de_train: 1 } },
  { sid: 'still', name: 'Statue', team: 'T3', maps: { de_dust2: 1 } },
];
const h = harness(F.dataSet({
  pros: PROS,
  rounds: {
    'died/de_nuke': [F.round({ points: walk, i0: 4, d: 2, side: 'T', y: F.yawText([250, 4, 8, 8, 8, 8, 8, 8, 8, 8]) })],
    'lived/de_train': [F.round({ points: walk, i0: 4, d: -1, side: 'CT', y: '' })],
    'still/de_dust2': [F.round({ points: walk.map(() => [100, 100, 0]), i0: 4, d: -1, y: '' })],
  },
}));

const open = (opts = {}) => h.open({ init: { ...WALL_INIT, paused: true }, ...opts });

// Deals the pro's round, puts the head at g and returns what drawHud hands to the overlay.
function inputAt(page, sid, g) {
  return page.evaluate(async ([who, at]) => {
    await new Promise((r) => (function wait() { if (cur && !loading) r(); else setTimeout(wait, 10); })());
    if (S.sid !== who) await choose(who, undefined, true);
    head = at;
    const calls = [];
    const draw = hud.frame;
    hud.frame = (...args) => calls.push(args);
    drawHud();
    hud.frame = draw;
    const [input] = calls[0];
    return input ? { ...input, project: typeof input.project, hasFocus: 'focus' in input } : null;
  }, [sid, g]);
}

test('the tracked pro: spawn, death, survival, speed and life', async () => {
  const page = await open();
  const cases = [
    ['before his first sample', 'died', 3.9, null],
    ['at his first sample', 'died', 4, { life: 0, xyz: [-500, 0, 0] }],
    ['mid path', 'died', 8.5, { vel: 80, life: 2.25, xyz: [-320, 0, 0], g: 8.5 }],
    ['at his recorded death', 'died', 13, null],
    ['a survivor mid path', 'lived', 8.5, { vel: 80, dir: 0, dirLabel: 'HDG', side: 'CT', name: 'Survivor' }],
    ['a survivor at his last sample', 'lived', 13, { xyz: [-140, 0, 0], dir: 0, dirLabel: 'HDG' }],
    ['a survivor after his path', 'lived', 15, { vel: 0, life: 5.5, xyz: [-140, 0, 0] }],
    ['standing still without view bytes', 'still', 6, { vel: 0, dir: 0, dirLabel: 'HDG' }],
  ];
  for (const [name, sid, g, want] of cases) {
    const input = await inputAt(page, sid, g);
    assert.equal(input.g, g, `${name}: g`);
    assert.equal(input.end, 13, `${name}: end`);
    if (!want) {
      assert.equal(input.focus, undefined, `${name}: no focus`);
      continue;
    }
    for (const [key, value] of Object.entries(want)) {
      const got = input.focus[key];
      if (Array.isArray(value)) value.forEach((v, i) => assert.ok(Math.abs(got[i] - v) < 1e-6, `${name}: ${key} ${got}`));
      else if (typeof value === 'number') assert.ok(Math.abs(got - value) < 1e-6, `${name}: ${key} ${got} want ${value}`);
      else assert.equal(got, value, `${name}: ${key}`);
    }
  }
});

test('the view turns the short way between two samples', async () => {
  const page = await open();
  // bytes 250 and 4 are 351.5625° and 5.625°: a 14.0625° turn through 0°
  const cases = [[4, 351.5625], [4.5, 351.5625 + 14.0625 / 2], [4.75, 351.5625 + 14.0625 * 0.75], [5, 5.625], [5.5, 8.4375], [6.5, 11.25]];
  for (const [g, dir] of cases) {
    const { focus } = await inputAt(page, 'died', g);
    assert.equal(focus.dirLabel, 'VIEW');
    assert.ok(Math.abs(focus.dir - dir) < 1e-9, `at ${g}: ${focus.dir} want ${dir}`);
  }
});

test('nothing is handed over with the overlay off or before a round', async () => {
  const page = await open({ init: { ...WALL_INIT, paused: true, h: false } });
  assert.equal(await inputAt(page, 'died', 6), null);
  const none = await page.evaluate(() => {
    S.hud = true;
    cur = null;
    const calls = [];
    const draw = hud.frame;
    hud.frame = (...args) => calls.push(args.length);
    drawHud();
    hud.frame = draw;
    return calls;
  });
  assert.deepEqual(none, [0]);
});

test('the clock, plate and picker are avoided, grown by 12 px', async () => {
  const cases = [
    ['wallpaper', { ...WALL_INIT, paused: true }, ['clock', 'plate']],
    ['wallpaper without the clock', { ...WALL_INIT, paused: true, x: ['clock'] }, ['plate']],
    ['settings window', { ...SETTINGS_INIT, paused: true }, ['clock', 'plate', 'picker']],
  ];
  for (const [name, init, ids] of cases) {
    // wide enough that the plate and the picker are laid out beside the scene rather than hidden
    const page = await open({ init, viewport: { width: 1280, height: 800 } });
    const { input, want } = await page.evaluate(async (list) => {
      await new Promise((r) => (function wait() { if (cur && !loading) r(); else setTimeout(wait, 10); })());
      const calls = [];
      hud.frame = (arg) => calls.push(arg);
      drawHud();
      const boxes = list.map((id) => {
        const r = document.getElementById(id).getBoundingClientRect();
        return { left: r.left - 12, right: r.right + 12, top: r.top - 12, bottom: r.bottom + 12 };
      });
      return { input: calls[0], want: boxes };
    }, ids);
    assert.deepEqual(input.avoid, want, name);
  }
});

test('camera readout and projection', async () => {
  const page = await open({ viewport: { width: 1000, height: 600 } });
  const got = await page.evaluate(async () => {
    await new Promise((r) => (function wait() { if (cur && !loading) r(); else setTimeout(wait, 10); })());
    cam.position.set(0, 920, -1380);
    cam.lookAt(0, -40, 0);
    cam.updateMatrixWorld();
    const calls = [];
    hud.frame = (arg) => calls.push(arg);
    drawHud();
    const { lo, hi } = Dmap;
    // the game point that the transform puts at the scene point the camera looks at
    const centre = [(lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2, lo[2] + 80 / (SC * 1.6)];
    const behind = [(lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2 + 4000, lo[2] + 1000 / (SC * 1.6)];
    return { cam: calls[0].cam, SC, centre: project(...centre), behind: project(...behind) };
  });
  assert.ok(Math.abs(got.cam.az - 90) < 1e-9, `az ${got.cam.az}`);
  assert.ok(Math.abs(got.cam.el - (Math.atan2(960, 1380) * 180) / Math.PI) < 1e-9, `el ${got.cam.el}`);
  assert.ok(Math.abs(got.cam.dist - Math.hypot(1380, 960) / got.SC) < 1e-6, `dist ${got.cam.dist}`);
  assert.ok(Math.abs(got.centre[0] - 500) < 1e-3 && Math.abs(got.centre[1] - 300) < 1e-3, `centre ${got.centre}`);
  assert.equal(got.behind, null, 'a point behind the camera');
});

test('the running page draws the overlay and clears it when switched off', async () => {
  const page = await h.open();
  await page.waitForFunction(() => cur !== null && !loading);
  const inked = () => page.evaluate(() => {
    const c = document.getElementById('hud2d');
    const px = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    let n = 0;
    for (let i = 3; i < px.length; i += 4) if (px[i]) n++;
    return n;
  });
  await stepFrames(page, 60);
  assert.ok((await inked()) > 500, 'the overlay draws');
  await page.evaluate(() => { S.hud = false; });
  await stepFrames(page, 6);
  assert.equal(await inked(), 0, 'switched off, the next frame clears it');
});
