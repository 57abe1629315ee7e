'use strict';
// Repeatable pictures of both kinds of window, drawn for real and kept for people to look at: fixed
// random source, fixed clock, animation frames stepped by hand. Each picture must show the pro's
// path lit at his head, the clock's digits and the page's ink around them.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { harness } = require('./support/harness');
const { SETTINGS_INIT, WALL_INIT } = require('./support/browser');
const { sampleData } = require('./support/sample');
const { stepFrames, drawForReal, screenshot } = require('./support/frames');
const { decodePng } = require('./support/png');

const h = harness(sampleData());
const OUT = process.env.VT_SHOTS || path.resolve(__dirname, '../../build/screenshots');
const INK = [8, 11, 16];
const AT = Date.UTC(2024, 11, 16, 9, 5);

// Where the page put its head, clock and picker, in CSS pixels (the pictures are taken at ratio 1).
const layout = (page) => page.evaluate(() => {
  const box = (id) => {
    const r = document.getElementById(id).getBoundingClientRect();
    return r.width > 0 ? { left: r.left, top: r.top, right: r.right, bottom: r.bottom } : null;
  };
  const focus = cur && hudFocus(cur);
  return { head: focus ? focus.p : null, clock: box('hm'), picker: box('picker') };
});

function pixelsIn(img, box, keep) {
  const out = [];
  for (let y = Math.max(0, Math.floor(box.top)); y < Math.min(img.height, Math.ceil(box.bottom)); y++) {
    for (let x = Math.max(0, Math.floor(box.left)); x < Math.min(img.width, Math.ceil(box.right)); x++) {
      const px = img.at(x, y);
      if (keep(px)) out.push(px);
    }
  }
  return out;
}

const offInk = (px, by) => px.some((v, i) => Math.abs(v - INK[i]) > by);

// The path's light at the head is white-hot, blue-tinted where it thins; the cloud, the cone and
// the grid never reach it. Antialiasing and the sprite's glow leave a few pixels' slack.
const headLight = (img, [x, y]) => pixelsIn(img, { left: x - 5, top: y - 5, right: x + 6, bottom: y + 6 },
  ([r, g, b]) => r >= 220 && g >= 220 && b >= 240 && b >= r).length;

function assertHeadLit(img, head, what) {
  const lit = headLight(img, head);
  assert.ok(lit >= 5, `${what}: the path's light at the head (${head.map((v) => v.toFixed(1))}): ${lit} px`);
}

// The clock's digits are light text: a good share of their box is far from the ink.
function assertClockShown(img, clock, what) {
  const all = pixelsIn(img, clock, () => true).length;
  const bright = pixelsIn(img, clock, ([r, g, b]) => r + g + b > 3 * 150).length;
  assert.ok(bright > 0.1 * all, `${what}: clock digits cover ${bright} of ${all} px`);
}

// A band of the picture where nothing but the floor grid is drawn: mostly ink, never far from it.
function assertInk(img, box, what) {
  const all = pixelsIn(img, box, () => true);
  const far = all.filter((px) => offInk(px, 40));
  const exact = all.filter((px) => !offInk(px, 3));
  assert.equal(far.length, 0, `${what}: ${far.length} px far from the ink, e.g. ${far[0]}`);
  assert.ok(exact.length > 0.5 * all.length, `${what}: only ${exact.length} of ${all.length} px are ink`);
}

async function shoot(page, name) {
  fs.mkdirSync(OUT, { recursive: true });
  const png = await screenshot(page, { path: path.join(OUT, `${name}.png`) });
  return decodePng(png);
}

// A window of 1280×800 eight seconds into its replay, drawn for real and kept as `name`.
async function windowPicture(init, name) {
  const page = await h.open({ init, seed: 7, clock: AT, viewport: { width: 1280, height: 800 } });
  await page.waitForFunction(() => cur !== null && !loading);
  await page.evaluate(() => document.fonts.ready);
  await stepFrames(page, 79, 100);
  await drawForReal(page);
  return { page, img: await shoot(page, name), at: await layout(page) };
}

test('screenshot of the wallpaper window', async () => {
  const { page, img, at } = await windowPicture(WALL_INIT, 'wallpaper');
  assert.equal(await page.evaluate(() => document.getElementById('hm').textContent), '09:05');
  assertHeadLit(img, at.head, 'wallpaper');
  assertClockShown(img, at.clock, 'wallpaper');
  assertInk(img, { left: 0, top: 0, right: 300, bottom: 60 }, 'wallpaper, top left');
});

test('screenshot of the settings window', async () => {
  const { img, at } = await windowPicture(SETTINGS_INIT, 'settings');
  assert.ok(at.head[0] > at.picker.right, `at this moment the head is beside the picker: ${at.head}`);
  assertHeadLit(img, at.head, 'settings');
  assertClockShown(img, at.clock, 'settings');
  const picker = pixelsIn(img, at.picker, (px) => offInk(px, 60)).length;
  assert.ok(picker > 2000, `the picker's texts and fields: ${picker} px`);
  assertInk(img, { left: at.picker.right + 20, top: 0, right: at.picker.right + 320, bottom: 60 }, 'settings, beside the picker');
});

// A moment of a round in "all" view with a smoke standing, a fire burning and tracers lit, found by
// dealing the sample site's rounds in their fixed order; the head is then held there.
async function holdMidRound(page) {
  return page.evaluate(async () => {
    for (let deal = 0; deal < 40; deal++) {
      const c = cur;
      const nd = (c.sc && c.sc.nd) || [];
      const sh = (c.sc && c.sc.sh) || [];
      for (let g = c.g0; c.sc && g < c.g1; g += 0.05) {
        const lh = g - c.r.i0;
        if (!(lh >= 0 && (lh < c.n - 1 || !(c.r.d >= 0)))) continue;
        const smoke = nd.some((n) => n[0] === 's' && g - n[6] >= 2 && n[6] + 36 - g >= 4);
        const fire = nd.some((n) => n[0] === 'm' && g - n[6] >= 0.6 && n[6] + 14 - g >= 2);
        const lit = sh.filter((s) => g - s[0] >= 0 && g - s[0] <= 0.12).length;
        if (smoke && fire && lit >= 2) {
          S.speed = 0;
          head = g;
          return { rnd: c.r.rnd, g };
        }
      }
      await nextRound();
    }
    return null;
  });
}

for (const [width, height] of [[1920, 1080], [640, 360]]) {
  test(`screenshot of a wallpaper mid-round in all view at ${width}×${height}`, async () => {
    const page = await h.open({ init: { ...WALL_INIT, v: 'all' }, seed: 7, clock: AT, viewport: { width, height }});
    await page.waitForFunction(() => cur !== null && !loading);
    await page.evaluate(() => document.fonts.ready);
    await stepFrames(page, 60);
    assert.ok(await holdMidRound(page), 'a moment with a smoke, a fire and tracers');
    await stepFrames(page, 5, 100);
    await drawForReal(page);
    const img = await shoot(page, `wallpaper-round-${width}x${height}`);
    const at = await layout(page);
    assertHeadLit(img, at.head, `${width}×${height}`);
    assertClockShown(img, at.clock, `${width}×${height}`);
    assertInk(img, { left: 0, top: 0, right: width / 5, bottom: height / 20 }, `${width}×${height}, top left`);
  });
}
