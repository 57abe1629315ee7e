'use strict';
const assert = require('node:assert/strict');
// A page under test draws nothing by itself: animation frames, performance.now and Date run on a
// clock that only moves when a test steps it, and three.js's draw call is a recording stand-in unless
// the test checks real pixels.

// Runs in the page before its scripts. cfg: date (ms since the epoch shown at start).
function installFrames(cfg) {
  const START = 1000;
  let nowMs = START;
  const dateAt = (cfg.date ?? Date.UTC(2024, 11, 16, 10, 0, 0)) - START;
  Object.defineProperty(performance, 'now', { configurable: true, value: () => nowMs });
  const RealDate = Date;
  class StepDate extends RealDate {
    constructor(...args) {
      if (args.length === 0) super(dateAt + nowMs);
      else super(...args);
    }
    static now() {
      return dateAt + nowMs;
    }
  }
  window.Date = StepDate;

  let queue = [];
  let nextId = 1;
  // While a screenshot is taken, frames asked for then (the page asks only from inside a stepped frame)
  // go to the browser's own: taking a picture waits for one.
  const realRequest = window.requestAnimationFrame.bind(window);
  let passThrough = false;
  window.requestAnimationFrame = (callback) => {
    if (passThrough) return -realRequest(callback);
    queue.push({ id: nextId, callback });
    return nextId++;
  };
  const realCancel = window.cancelAnimationFrame.bind(window);
  window.cancelAnimationFrame = (id) => {
    if (id < 0) realCancel(-id);
    else queue = queue.filter((entry) => entry.id !== id);
  };

  const draws = { count: 0, scene: null, camera: null, real: null, live: false };
  window.__draws = draws;
  window.__frames = {
    // Each step moves the clock by dtMs and runs the callbacks asked for before it, as a display
    // refresh would; a callback that throws is reported like an uncaught error and the rest still run.
    step(n, dtMs) {
      let ran = 0;
      for (let i = 0; i < n; i++) {
        nowMs += dtMs;
        const due = queue;
        queue = [];
        for (const { callback } of due) {
          ran++;
          try {
            callback(nowMs);
          } catch (err) {
            reportError(err);
          }
        }
      }
      return ran;
    },
    // Time passing without a frame: a stalled or hidden window.
    skip(ms) {
      nowMs += ms;
    },
    pending: () => queue.length,
    passThrough(on) {
      passThrough = on;
    },
  };

  // three.js builds its draw call inside the renderer's constructor, so the constructor is wrapped
  // as the library defines it, before the page's own script creates its renderer.
  const wrapRenderer = (Real) => {
    function RecordingRenderer(...args) {
      const renderer = new Real(...args);
      const real = renderer.render;
      draws.real = real;
      renderer.render = function recordDraw(scene, camera) {
        draws.count++;
        draws.scene = scene;
        draws.camera = camera;
        if (draws.live) real.call(this, scene, camera);
      };
      return renderer;
    }
    RecordingRenderer.prototype = Real.prototype;
    return RecordingRenderer;
  };
  let three;
  Object.defineProperty(window, 'THREE', {
    configurable: true,
    get: () => three,
    set(ns) {
      three = ns;
      let Wrapped;
      Object.defineProperty(ns, 'WebGLRenderer', {
        configurable: true,
        enumerable: true,
        get: () => Wrapped,
        set: (Real) => { Wrapped = wrapRenderer(Real); },
      });
    },
  });
}

async function stepFrames(page, n = 1, dtMs = 1000 / 60) {
  return page.evaluate(([count, dt]) => window.__frames.step(count, dt), [n, dtMs]);
}

// Steps one frame that WebGL really draws; the frames before it only moved the state along. The step
// is long enough to pass any frame cap.
async function drawForReal(page) {
  const before = await drawCount(page);
  await page.evaluate(() => { window.__draws.live = true; });
  await stepFrames(page, 1, 100);
  assert.equal(await drawCount(page), before + 1, 'the page drew a frame');
}

// A screenshot of what the last stepped frame drew.
async function screenshot(page, options) {
  await page.evaluate(() => window.__frames.passThrough(true));
  try {
    return await page.screenshot(options);
  } finally {
    await page.evaluate(() => window.__frames.passThrough(false));
  }
}

const drawCount = (page) => page.evaluate(() => window.__draws.count);

module.exports = { installFrames, stepFrames, drawCount, drawForReal, screenshot };
