// Script time of the overlay's frame at 1920×1080 with every layer drawn (survey, gizmo, strip, tracker),
// in headless Chromium. Run: node bench/page/hud_bench.js [frames]
'use strict';
const path = require('node:path');
const { chromium } = require('playwright-core');

const FRAMES = Number(process.argv[2]) || 3000;
const HUD_SCRIPT = process.env.HUD_SCRIPT || path.resolve(__dirname, '../../dist/hud.js');
const PAGE = `<!doctype html><html><head><style>html,body{margin:0;height:100%;background:#080b10}
#hud2d{position:fixed;left:0;top:0;width:100%;height:100%;display:block}</style></head>
<body><canvas id="hud2d"></canvas></body></html>`;

// Runs in the page: a perspective camera orbiting the map, a moving pro, the page's avoided boxes.
function run(frames) {
  const W = innerWidth;
  const H = innerHeight;
  const hud = window.VTHud(document.getElementById('hud2d'), { gizmo: 'br', timecode: true, survey: true });
  const lo = [-2480, -1210, -180];
  const hi = [1820, 2620, 420];
  const project = (ang) => (x, y, z) => {
    const c = Math.cos(ang), s = Math.sin(ang);
    const cx = x * c - y * s, cy = x * s + y * c;
    const depth = 4200 + cy * 0.7 - z * 0.3;
    if (depth <= 1) return undefined;
    const f = 1300 / depth;
    return [W / 2 + cx * f, H * 0.55 - (z * 0.9 - cy * 0.45) * f];
  };
  const avoid = [
    { left: W * 0.7, right: W * 0.96 + 12, top: H * 0.05 + 52, bottom: H * 0.05 + 284 },
    { left: W * 0.04 - 12, right: W * 0.5, top: H * 0.7, bottom: H * 0.94 + 12 },
  ];
  const input = (k) => {
    const ang = k * 0.002;
    const pr = project(ang);
    const xyz = [-400 + Math.sin(k * 0.01) * 900, 700 + Math.cos(k * 0.013) * 800, 40];
    return {
      project: pr, g: 40 + k * 0.03, end: 230, lo, hi, avoid,
      cam: { az: ang * 57.3, el: 32.6, dist: 2015.2 },
      focus: { name: 'ZywOo', side: 'CT', xyz, p: pr(xyz[0], xyz[1], xyz[2]), vel: 231.7, dir: k % 360, dirLabel: 'VIEW', life: k * 0.015, g: 40 + k * 0.03 },
    };
  };
  const inputs = Array.from({ length: frames }, (_, k) => input(k));
  for (let k = 0; k < 200; k++) hud.frame(inputs[k % frames]); // warm-up: JIT and font caches
  // Back-to-back calls: the sum is accurate even though one call is below the timer's resolution.
  const t0 = performance.now();
  for (let k = 0; k < frames; k++) hud.frame(inputs[k]);
  const batch = (performance.now() - t0) / frames;
  // One call per animation frame, as the page makes it; the canvas is flushed between calls.
  return new Promise((resolve) => {
    let k = 0, sum = 0;
    const n = Math.min(frames, 600);
    const step = () => {
      const a = performance.now();
      hud.frame(inputs[k]);
      sum += performance.now() - a;
      if (++k < n) requestAnimationFrame(step);
      else resolve({ batch, perAnimationFrame: sum / n, animationFrames: n });
    };
    requestAnimationFrame(step);
  });
}

(async () => {
  const browser = await chromium.launch({
    executablePath: '/usr/bin/chromium',
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
  const page = await browser.newPage({ viewport: { width: 1920, height: 1080 } });
  await page.setContent(PAGE);
  await page.addScriptTag({ path: HUD_SCRIPT });
  const r = await page.evaluate(run, FRAMES);
  await browser.close();
  const target = 0.5;
  console.log(`hud frame, 1920x1080, all layers: ${r.batch.toFixed(3)} ms per call over ${FRAMES} back-to-back calls`);
  console.log(`hud frame, one per animation frame: ${r.perAnimationFrame.toFixed(3)} ms mean over ${r.animationFrames} frames`);
  console.log(`target: under ${target} ms per frame -> ${Math.max(r.batch, r.perAnimationFrame) < target ? 'met' : 'NOT met'}`);
})();
