'use strict';
// Repeatable pictures of both kinds of window for people to look at: fixed random source, fixed clock,
// animation frames stepped by the fake clock.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { harness } = require('./support/harness');
const { openPage, SETTINGS_INIT, WALL_INIT } = require('./support/browser');
const { sampleData } = require('./support/sample');

const h = harness(sampleData());
const OUT = process.env.VT_SHOTS || path.resolve(__dirname, '../../build/screenshots');

for (const [name, init] of [['wallpaper', WALL_INIT], ['settings', SETTINGS_INIT]]) {
  test(`screenshot of the ${name} window`, async () => {
    fs.mkdirSync(OUT, { recursive: true });
    const page = await openPage(h.browser, h.server, {
      init, seed: 7, clock: new Date('2024-12-16T09:05:00Z'), timezoneId: 'UTC', viewport: { width: 1280, height: 800 },
    });
    await page.waitForFunction(() => cur !== null && !loading);
    await page.evaluate(() => document.fonts.ready);
    await page.clock.runFor(8000);
    const file = path.join(OUT, `${name}.png`);
    await page.screenshot({ path: file });
    assert.ok(fs.statSync(file).size > 10000);
    assert.deepEqual(page.errors, []);
    await page.close();
  });
}
