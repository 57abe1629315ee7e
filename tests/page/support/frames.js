'use strict';
// A page under test draws nothing by itself: animation frames, performance.now and Date run on a
// clock that only moves when a test steps it, and three.js's draw call is a recording stand-in unless
// the test checks real pixels.

// Runs in the page before its scripts. cfg: date (ms since the epoch shown at start), draw (true keeps
// the real renderer).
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
  window.requestAnimationFrame = (callback) => {
    queue.push({ id: nextId, callback });
    return nextId++;
  };
  window.cancelAnimationFrame = (id) => {
    queue = queue.filter((entry) => entry.id !== id);
  };

  const draws = { count: 0, scene: null, camera: null, real: null };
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
  };

  // three.js builds its draw call inside the renderer's constructor, so the constructor is wrapped
  // as the library defines it, before the page's own script creates its renderer.
  const wrapRenderer = (Real) => {
    function RecordingRenderer(...args) {
      const renderer = new Real(...args);
      draws.real = renderer.render;
      if (!cfg.draw) {
        renderer.render = function recordDraw(scene, camera) {
          draws.count++;
          draws.scene = scene;
          draws.camera = camera;
        };
      }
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

const drawCount = (page) => page.evaluate(() => window.__draws.count);

module.exports = { installFrames, stepFrames, drawCount };
