// Loads dist/hud.js into a blank page with one full-window canvas, records what the overlay draws
// (by wrapping the real 2D context, so pixels are still produced) and drives its clock.
'use strict';
const path = require('node:path');
const { chromium } = require('playwright-core');
const { watchErrors } = require('../support/browser');
const { failOnPageErrors } = require('../support/harness');

const ROOT = path.resolve(__dirname, '../../..');
const HUD_SCRIPT = path.join(ROOT, 'dist/hud.js');

const CHROMIUM_ARGS = [
  '--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
];

const BLANK_PAGE = `<!doctype html><html><head><meta charset="utf-8"><style>
html,body{margin:0;height:100%;overflow:hidden;background:#080b10}
#hud2d{position:fixed;left:0;top:0;width:100%;height:100%;display:block;pointer-events:none}
</style></head><body><canvas id="hud2d"></canvas></body></html>`;

function launch() {
  return chromium.launch({ executablePath: '/usr/bin/chromium', args: CHROMIUM_ARGS });
}

// Runs in the page before dist/hud.js: a settable clock and a log of drawing calls.
function installRecorder() {
  let seconds = 0;
  Object.defineProperty(performance, 'now', { configurable: true, value: () => seconds * 1000 });
  window.setClock = (s) => { seconds = s; };

  const ops = [];
  let subpaths = [];
  const P = CanvasRenderingContext2D.prototype;
  const wrap = (name, record) => {
    const original = P[name];
    P[name] = function (...args) {
      record(this, ...args);
      return original.apply(this, args);
    };
  };
  wrap('beginPath', () => { subpaths = []; });
  wrap('moveTo', (c, x, y) => { subpaths.push([[x, y]]); });
  wrap('lineTo', (c, x, y) => { subpaths[subpaths.length - 1].push([x, y]); });
  wrap('arc', (c, x, y, r) => { subpaths.push([{ arc: [x, y, r] }]); });
  wrap('stroke', (c) => {
    ops.push({ op: 'stroke', subpaths, colour: c.strokeStyle, lineWidth: c.lineWidth, alpha: c.globalAlpha });
  });
  wrap('fill', (c) => { ops.push({ op: 'fill', subpaths, colour: c.fillStyle, alpha: c.globalAlpha }); });
  wrap('fillRect', (c, x, y, w, h) => { ops.push({ op: 'rect', x, y, w, h, colour: c.fillStyle, alpha: c.globalAlpha }); });
  wrap('clearRect', (c, x, y, w, h) => { ops.push({ op: 'clear', x, y, w, h, scale: c.getTransform().a }); });
  wrap('fillText', (c, s, x, y) => {
    const w = c.measureText(s).width;
    const left = c.textAlign === 'right' ? x - w : c.textAlign === 'center' ? x - w / 2 : x;
    ops.push({
      op: 'text', s: String(s), x, y, w, left, right: left + w, align: c.textAlign, font: c.font,
      colour: c.fillStyle, alpha: c.globalAlpha, shadow: c.shadowColor, blur: c.shadowBlur,
      offset: [c.shadowOffsetX, c.shadowOffsetY], baseline: c.textBaseline,
    });
  });

  // The projection cannot cross the page boundary as a function: tests describe an affine one
  // (screen = o + x·gx + y·gy + z·gz), or null for "nothing can be projected".
  const projection = (m) => (m === null ? () => undefined
    : (x, y, z) => [m.o[0] + m.x[0] * x + m.y[0] * y + m.z[0] * z, m.o[1] + m.x[1] * x + m.y[1] * y + m.z[1] * z]);

  window.makeOverlay = (options) => {
    window.hud = window.VTHud(document.getElementById('hud2d'), options);
  };
  window.drawFrame = (input) => {
    ops.length = 0;
    if (input) {
      window.hud.frame(Object.assign({}, input, { project: projection(input.project) }));
    } else {
      window.hud.frame();
    }
    return ops.slice();
  };
}

// Every overlay page a test file opened; each case fails if one of them raised an error.
const opened = [];
const checkPageErrors = () => failOnPageErrors(() => opened);

// Opens a page of the given size with the overlay created; `reducedMotion` fixes the bracket breathing.
async function openOverlay(browser, { width, height, dpr = 1, reducedMotion = 'reduce', options } = {}) {
  const context = await browser.newContext({ viewport: { width, height }, deviceScaleFactor: dpr, reducedMotion });
  const page = watchErrors(await context.newPage());
  opened.push(page);
  await page.setContent(BLANK_PAGE);
  await page.evaluate(installRecorder);
  await page.addScriptTag({ path: HUD_SCRIPT });
  await page.evaluate((o) => window.makeOverlay(o), options);
  return page;
}

async function draw(page, input, now = 0) {
  await page.evaluate((s) => window.setClock(s), now);
  return page.evaluate((i) => window.drawFrame(i), input === undefined ? null : input);
}

// A new overlay whose lock-on has finished, then one frame of `input`.
async function drawSettled(page, input, options) {
  await page.evaluate((o) => window.makeOverlay(o), options);
  await draw(page, input, 100);
  return draw(page, input, 101);
}

// A full frame input: the survey, gizmo, strip and tracker all have something to draw at 1920×1080.
function sampleInput() {
  return {
    project: { o: [960, 540], x: [0.3, 0], y: [0, -0.3], z: [0, -0.2] },
    g: 151.3,
    end: 240,
    lo: [-2000, -1000, -100],
    hi: [1500, 1000, 300],
    avoid: [],
    cam: { az: 5.04, el: 31.26, dist: 1650.4 },
    focus: {
      name: 'ropz', side: 'CT', xyz: [12.34, -1203.45, 12345.6], p: [960, 540],
      vel: 7.6, dir: -4.2, dirLabel: 'VIEW', life: 12.46, g: 151.3,
    },
  };
}

const texts = (ops) => ops.filter((o) => o.op === 'text');
const strings = (ops) => texts(ops).map((o) => o.s);
const strokesIn = (ops, colour) => ops.filter((o) => o.op === 'stroke' && o.colour === colour);

module.exports = { ROOT, launch, checkPageErrors, openOverlay, draw, drawSettled, sampleInput, texts, strings, strokesIn };
