// Every number the overlay prints, read back from what it draws.
'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const h = require('./harness');

h.checkPageErrors();

let browser;
let page;
before(async () => {
  browser = await h.launch();
  page = await h.openOverlay(browser, { width: 1920, height: 1080 });
});
after(() => browser.close());

const withFocus = (f) => (i) => Object.assign(i.focus, f);

const CASES = [
  { what: 'coordinates pad to six characters with a sign', patch: withFocus({ xyz: [12.34, 7, 0] }), want: ['+0012.3', '+0007.0', '+0000.0'] },
  { what: 'a negative coordinate rounds to one decimal', patch: withFocus({ xyz: [-1203.45, -5.25, -999.96] }), want: ['-1203.5', '-0005.3', '-1000.0'] },
  { what: 'a wide coordinate is not cut', patch: withFocus({ xyz: [12345.6, -23456.7, 0] }), want: ['+12345.6', '-23456.7'] },
  { what: 'a small negative value keeps its sign after rounding', patch: withFocus({ xyz: [-0.04, 0, 0] }), want: ['-0000.0'] },
  { what: 'round timecode and tick', patch: (i) => { i.g = 151.3; i.focus.g = 151.3; }, want: ['01:15.65', '04841'] },
  { what: 'timecode and tick at the round start', patch: (i) => { i.g = 0; i.focus.g = 0; }, want: ['00:00.00', '00000'] },
  { what: 'a clock before the round start reads zero', patch: (i) => { i.g = -3; i.focus.g = -3; }, want: ['00:00.00', '00000'] },
  { what: 'minutes past ten and a six-digit tick', patch: (i) => { i.g = 1320.5; i.focus.g = 1320.5; }, want: ['11:00.25', '42256'] },
  { what: 'speed pads with blanks to three characters', patch: withFocus({ vel: 7.6 }), want: ['  8 u/s'] },
  { what: 'a standing player', patch: withFocus({ vel: 0 }), want: ['  0 u/s'] },
  { what: 'speed above three digits', patch: withFocus({ vel: 1234.4 }), want: ['1234 u/s'] },
  { what: 'direction below zero wraps', patch: withFocus({ dir: -4.2 }), want: ['355°'] },
  { what: 'direction zero', patch: withFocus({ dir: 0, dirLabel: 'HDG' }), want: ['HDG', '000°'] },
  { what: 'direction beyond a full turn', patch: withFocus({ dir: 725.9 }), want: ['005°'] },
  { what: 'a hair below zero stays under 360', patch: withFocus({ dir: -1e-14 }), want: ['000°'] },
  { what: 'life in seconds with one decimal', patch: withFocus({ life: 12.46 }), want: ['12.5s'] },
  { what: 'life at spawn', patch: withFocus({ life: 0 }), want: ['0.0s'] },
  { what: 'azimuth pads to five characters', patch: (i) => { i.cam.az = 5.04; }, want: ['005.0°'] },
  { what: 'azimuth below zero wraps', patch: (i) => { i.cam.az = -90; }, want: ['270.0°'] },
  { what: 'elevation and distance', patch: (i) => { i.cam = { az: 123.44, el: 31.26, dist: 1650.4 }; }, want: ['123.4°', '31.3°', '1650u'] },
  { what: 'a negative elevation; distance rounds up', patch: (i) => { i.cam = { az: 0, el: -5, dist: 1650.5 }; }, want: ['000.0°', '-5.0°', '1651u'] },
  { what: 'survey labels round the corner to whole units', patch: (i) => { i.lo = [-2000.6, -999.7, -100]; i.hi = [1500.2, 1000.4, 300]; }, want: ['-2001, -1000', '1500, -1000', '1500, 1000', '-2001, 1000'] },
];

test('number formats', async (t) => {
  for (const c of CASES) {
    await t.test(c.what, async () => {
      const input = h.sampleInput();
      c.patch(input);
      const drawn = h.strings(await h.drawSettled(page, input));
      for (const s of c.want) assert.ok(drawn.includes(s), `"${s}" not among ${JSON.stringify(drawn)}`);
    });
  }
});

test('every text is set in the monospace stack with a dark halo that is switched off after it', async () => {
  const ops = await h.drawSettled(page, h.sampleInput());
  const family = 'ui-monospace, "SF Mono", SFMono-Regular, Menlo, Consolas, "Liberation Mono", monospace';
  for (const o of h.texts(ops)) {
    assert.ok(o.font.endsWith(family), o.font);
    assert.equal(o.shadow, 'rgba(8, 11, 16, 0.95)');
    assert.equal(o.blur, 4);
    assert.deepEqual(o.offset, [0, 0]);
  }
  const after = await page.evaluate(() => document.getElementById('hud2d').getContext('2d').shadowBlur);
  assert.equal(after, 0);
});

test('key-value rows: keys in the label colour, a blank, values in the number colour, 12 px between pairs', async () => {
  const ops = await h.drawSettled(page, h.sampleInput());
  const blank = await page.evaluate(() => {
    const c = document.createElement('canvas').getContext('2d');
    c.font = '500 11px ui-monospace, "SF Mono", SFMono-Regular, Menlo, Consolas, "Liberation Mono", monospace';
    return c.measureText(' ').width;
  });
  const strip = h.texts(ops).filter((o) => o.y === 1080 - 64.8);
  assert.deepEqual(strip.map((o) => o.s), ['T+', '01:15.65', 'TICK', '04841', 'RATE', '64 Hz']);
  strip.forEach((o, k) => {
    assert.equal(o.colour, k % 2 === 0 ? 'rgba(135, 148, 168, 0.85)' : 'rgba(231, 236, 243, 0.95)');
    if (k > 0) assert.ok(Math.abs(o.left - strip[k - 1].right - (k % 2 === 1 ? blank : 12)) < 1e-6, o.s);
  });
  assert.ok(Math.abs(strip[strip.length - 1].right - (1920 - 18)) < 1e-6, 'a right-aligned row ends at its x');
});
