// The overlay alone over the page background, from fixed inputs, for a person to look at:
// build/screenshots/hud-1920x1080.png and hud-640x360.png.
'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const h = require('./harness');

h.checkPageErrors();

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

// What the overlay painted, read from its own canvas: painted pixels in all, those inside each
// box, and those in the tracked side's colour near the pro.
function paintedPixels(page, boxes, focus) {
  return page.evaluate(([avoid, p]) => {
    const c = document.getElementById('hud2d');
    const { width, height } = c;
    const px = c.getContext('2d').getImageData(0, 0, width, height).data;
    const out = { total: 0, inBoxes: avoid.map(() => 0), bracket: 0, canvas: [width, height] };
    for (let y = 0; y < height; y++) {
      for (let x = 0; x < width; x++) {
        const i = 4 * (y * width + x);
        if (px[i + 3] === 0) continue;
        out.total++;
        avoid.forEach((b, k) => {
          if (x >= b.left && x < b.right && y >= b.top && y < b.bottom) out.inBoxes[k]++;
        });
        // the CT side's #6f9df5, within the brackets' 15 px reach and the antialiasing around them
        const blue = px[i + 2] > 200 && px[i + 2] - px[i] > 80 && px[i + 3] > 128;
        if (blue && Math.abs(x - p[0]) <= 17 && Math.abs(y - p[1]) <= 17) out.bracket++;
      }
    }
    return out;
  }, [boxes, focus]);
}

test('screenshots of the overlay alone', async (t) => {
  for (const [width, height] of [[1920, 1080], [640, 360]]) {
    await t.test(`${width}×${height}`, async () => {
      const page = await h.openOverlay(browser, { width, height });
      const input = scene(width, height);
      await h.drawSettled(page, input);
      await page.screenshot({ path: path.join(OUT, `hud-${width}x${height}.png`) });
      // The avoided boxes, less a pixel of antialiasing at their edges.
      const inner = input.avoid.map((b) => ({ left: b.left + 1, right: b.right - 1, top: b.top + 1, bottom: b.bottom - 1 }));
      const got = await paintedPixels(page, inner, input.focus.p);
      assert.deepEqual(got.canvas, [width, height]);
      assert.ok(got.total > (width * height) / 400, `the overlay painted ${got.total} px`);
      assert.deepEqual(got.inBoxes, [0, 0], 'nothing painted over the clock or the plate');
      assert.ok(got.bracket > 20, `brackets in the side's colour around the pro: ${got.bracket} px`);
      await page.context().close();
    });
  }
});
