'use strict';
// Repeatable pictures of both kinds of window for people to look at: fixed random source, fixed clock,
// animation frames stepped by the fake clock.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { harness } = require('./support/harness');
const { SETTINGS_INIT, WALL_INIT } = require('./support/browser');
const { sampleData } = require('./support/sample');

const h = harness(sampleData());
const OUT = process.env.VT_SHOTS || path.resolve(__dirname, '../../build/screenshots');

for (const [name, init] of [['wallpaper', WALL_INIT], ['settings', SETTINGS_INIT]]) {
  test(`screenshot of the ${name} window`, async () => {
    fs.mkdirSync(OUT, { recursive: true });
    const page = await h.open({
      init, seed: 7, clock: new Date('2024-12-16T09:05:00Z'), timezoneId: 'UTC', viewport: { width: 1280, height: 800 },
    });
    await page.waitForFunction(() => cur !== null && !loading);
    await page.evaluate(() => document.fonts.ready);
    await page.clock.runFor(8000);
    const file = path.join(OUT, `${name}.png`);
    await page.screenshot({ path: file });
    assert.ok(fs.statSync(file).size > 10000);
    assert.deepEqual(page.errors, []);
  });
}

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
    fs.mkdirSync(OUT, { recursive: true });
    const page = await h.open({
      init: { ...WALL_INIT, v: 'all' }, seed: 7, clock: new Date('2024-12-16T09:05:00Z'), timezoneId: 'UTC', viewport: { width, height },
    });
    await page.waitForFunction(() => cur !== null && !loading);
    await page.evaluate(() => document.fonts.ready);
    await page.clock.runFor(1000);
    assert.ok(await holdMidRound(page), 'a moment with a smoke, a fire and tracers');
    await page.clock.runFor(600);
    const file = path.join(OUT, `wallpaper-round-${width}x${height}.png`);
    await page.screenshot({ path: file });
    assert.ok(fs.statSync(file).size > 10000);
    assert.deepEqual(page.errors, []);
  });
}
