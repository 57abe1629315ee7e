'use strict';
// Headless Chromium with a stub host bridge; pages served from the loopback server.
const { chromium } = require('playwright-core');

const ARGS = [
  '--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
  '--use-gl=angle', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
];

function launch() {
  return chromium.launch({ executablePath: '/usr/bin/chromium', args: ARGS });
}

// Runs in the page before its scripts: the host's start-up object and bridge object.
function stubHost(cfg) {
  if (cfg.init !== undefined) window.BR_INIT = cfg.init;
  if (cfg.seed != null) {
    let a = cfg.seed >>> 0;
    Math.random = () => {
      a = (a + 0x6d2b79f5) >>> 0;
      let x = Math.imul(a ^ (a >>> 15), 1 | a);
      x = (x + Math.imul(x ^ (x >>> 7), 61 | x)) ^ x;
      return ((x ^ (x >>> 14)) >>> 0) / 4294967296;
    };
  }
  // The host hands every object over with its keys in ascending byte order.
  const sortKeys = (v) => {
    if (Array.isArray(v)) return v.map(sortKeys);
    if (!v || typeof v !== 'object') return v;
    const out = {};
    for (const k of Object.keys(v).sort((a, b) => (a < b ? -1 : a > b ? 1 : 0))) out[k] = sortKeys(v[k]);
    return out;
  };
  const listeners = {};
  const held = new Map();
  const fail = new Set(cfg.fail || []);
  const vt = {
    calls: [],
    applyError: cfg.applyError || null,
    emit(event, payload) {
      for (const handler of listeners[event] || []) handler({ payload });
    },
    listening: () => Object.keys(listeners).sort(),
    // Holds back the answer for a data file name until release(name).
    hold(name) {
      let release;
      const gate = new Promise((r) => { release = r; });
      held.set(name, { gate, release });
    },
    release(name) {
      const h = held.get(name);
      if (h) h.release();
      held.delete(name);
    },
  };
  window.__vt = vt;
  window.VTHost = {
    invoke(command, args) {
      vt.calls.push([command, JSON.parse(JSON.stringify(args))]);
      if (command === 'wall_data') {
        const name = args.path;
        const h = held.get(name);
        return (async () => {
          if (h) await h.gate;
          if (fail.has(name)) throw new Error('status 404 for ' + name);
          const res = await fetch('/__data/' + name);
          if (!res.ok) throw new Error('status ' + res.status + ' for ' + name);
          return sortKeys(await res.json());
        })();
      }
      if (command === 'apply_wallpaper') return vt.applyError ? Promise.reject(new Error(vt.applyError)) : Promise.resolve(null);
      if (command === 'open_site') return Promise.resolve(null);
      return Promise.reject(new Error(`Command ${command} not found`));
    },
    listen(event, handler) {
      (listeners[event] = listeners[event] || []).push(handler);
      return Promise.resolve(() => {});
    },
  };
}

const SETTINGS_INIT = {
  auto: false, batt: false, f: true, h: true, m: null, p: null, paused: false,
  q: { battery: 'save', fps: 30, full: true, quality: 'mid' }, s: 2, u: true, ui: true, v: 'solo', x: [],
};
const WALL_INIT = { ...SETTINGS_INIT, ui: false };

// opts: lang, init, query, seed, fail, applyError, viewport, clock (a Date: fake timers paused there),
// reducedMotion, timezoneId; returns the page once wall.js has run.
async function openPage(browser, server, opts = {}) {
  const context = await browser.newContext({
    viewport: opts.viewport || { width: 1280, height: 800 },
    reducedMotion: opts.reducedMotion || 'no-preference',
    timezoneId: opts.timezoneId,
  });
  const page = await context.newPage();
  page.errors = [];
  page.on('pageerror', (e) => page.errors.push(e));
  if (opts.clock) {
    // Installed a minute early: the fake clock runs until paused, and pausing cannot go backwards
    // when a loaded machine is slow between the two calls.
    const at = new Date(opts.clock).getTime();
    await page.clock.install({ time: at - 60000 });
    await page.clock.pauseAt(at);
  }
  await page.addInitScript(stubHost, {
    init: 'init' in opts ? opts.init : WALL_INIT, seed: opts.seed ?? 1, fail: opts.fail, applyError: opts.applyError,
  });
  await page.goto(`${server.origin}/${opts.lang || 'en'}/wall.html${opts.query || ''}`);
  await page.waitForFunction(() => typeof start === 'function');
  return page;
}

module.exports = { launch, openPage, SETTINGS_INIT, WALL_INIT };
