// The overlay alone over the page background, from fixed inputs, for a person to look at:
// build/screenshots/hud-1920x1080.png and hud-640x360.png.
'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const h = require('./harness');

const OUT = path.join(h.ROOT, 'build/screenshots');

let browser;
before(async () => {
  browser = await h.launch();
  fs.mkdirSync(OUT, { recursive: true });
});
after(() => browser.close());

// An oblique view of a map box: game x to the lower right, game y to the upper right, z up.
function scene(width, height) {
  const k = width / 1920;
  const input = h.sampleInput();
  input.project = { o: [width * 0.46, height * 0.55], x: [0.2 * k, 0.07 * k], y: [0.16 * k, -0.09 * k], z: [0, -0.3 * k] };
  input.lo = [-2480, -1210, -180];
  input.hi = [1820, 2620, 420];
  input.g = 151.3;
  input.end = 230;
  input.cam = { az: 33.4, el: 32.6, dist: 2015.2 };
  // the clock (top right) and the plate (bottom left), each grown by 12 px
  input.avoid = [
    { left: width * 0.7, right: width * 0.96 + 12, top: height * 0.05 + 52, bottom: height * 0.05 + 64 + 220 },
    { left: width * 0.04 - 12, right: width * 0.5, top: height * 0.7, bottom: height * 0.94 + 12 },
  ];
  Object.assign(input.focus, {
    name: 'ZywOo', side: 'CT', xyz: [-412.6, 1893.2, 64.1], vel: 231.7, dir: 97.3, dirLabel: 'VIEW', life: 74.8, g: 151.3,
  });
  input.focus.p = [width * 0.62, height * 0.38];
  return input;
}

test('screenshots of the overlay alone', async (t) => {
  for (const [width, height] of [[1920, 1080], [640, 360]]) {
    await t.test(`${width}×${height}`, async () => {
      const page = await h.openOverlay(browser, { width, height });
      await h.drawSettled(page, scene(width, height));
      const file = path.join(OUT, `hud-${width}x${height}.png`);
      await page.screenshot({ path: file });
      assert.ok(fs.statSync(file).size > 0);
      await page.context().close();
    });
  }
});
