'use strict';
// Headless Chromium with a stub host bridge; pages served from the loopback server.
const { chromium } = require('playwright-core');
const { installFrames } = require('./frames');

const ARGS = [
  '--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
  '--use-gl=angle', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
];

// Every page tells the time in UTC, so clock texts do not depend on the machine.
function launch() {
  return chromium.launch({ executablePath: '/usr/bin/chromium', args: ARGS, env: { ...process.env, TZ: 'UTC' } });
}

// Runs in the page before its scripts: the host's start-up object and bridge object. Like the real
// bridge, it rejects with plain texts, and a registration can be refused (cfg.listenFail: event names).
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
  const refused = new Set(cfg.listenFail || []);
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
          if (fail.has(name)) throw `status 404 for ${name}`;
          const res = await fetch('/__data/' + name);
          if (!res.ok) throw `status ${res.status} for ${name}`;
          return sortKeys(await res.json());
        })();
      }
      if (command === 'apply_wallpaper') return vt.applyError ? Promise.reject(vt.applyError) : Promise.resolve(null);
      if (command === 'open_site') return Promise.resolve(null);
      return Promise.reject(`Command ${command} not found`);
    },
    listen(event, handler) {
      if (refused.has(event)) return Promise.reject(`event ${event} is not allowed`);
      (listeners[event] = listeners[event] || []).push(handler);
      return Promise.resolve(() => {});
    },
  };
}

// Runs first in every document: reads the case's set-up from the address's fragment (kept for
// reloads in the tab's session storage) and installs the frame clock and the host stub.
function bootstrap(installClock, installHost) {
  if (location.protocol !== 'http:') return;
  const KEY = '__vt_setup';
  const given = /#vt=(.*)$/.exec(location.hash);
  if (given) sessionStorage.setItem(KEY, decodeURIComponent(given[1]));
  const cfg = JSON.parse(sessionStorage.getItem(KEY) || '{}');
  installClock(cfg.frames || {});
  installHost(cfg.host || {});
}
const BOOTSTRAP = `(${bootstrap})(${installFrames}, ${stubHost});`;

const SETTINGS_INIT = {
  auto: false, batt: false, f: true, h: true, m: null, p: null, paused: false,
  q: { battery: 'save', fps: 30, full: true, quality: 'mid' }, s: 2, u: true, ui: true, v: 'solo', x: [],
};
const WALL_INIT = { ...SETTINGS_INIT, ui: false };
const SMALL = { width: 320, height: 200 };

function watchErrors(page) {
  page.errors = [];
  page.on('pageerror', (e) => page.errors.push(e));
  return page;
}

// waitForFunction polls on animation frames by default, and those run only when a test steps them.
function pollOnTimers(page) {
  const waitForFunction = page.waitForFunction.bind(page);
  page.waitForFunction = (fn, arg, options) => waitForFunction(fn, arg, { polling: 20, ...options });
  return page;
}

// A tab whose documents all start paused on the frame clock; open() loads the page into it.
async function newTab(browser) {
  const context = await browser.newContext({ viewport: SMALL });
  await context.addInitScript({ content: BOOTSTRAP });
  return pollOnTimers(watchErrors(await context.newPage()));
}

// Loads the page afresh into the tab, so no state survives from the case before.
// opts: lang, init, query, seed, fail, applyError, listenFail, viewport, reducedMotion,
// clock (a Date or ms: what Date says at start).
async function load(page, server, opts = {}) {
  await page.setViewportSize(opts.viewport || SMALL);
  await page.emulateMedia({ reducedMotion: opts.reducedMotion || 'no-preference' });
  const setup = {
    frames: { date: opts.clock == null ? undefined : new Date(opts.clock).getTime() },
    host: {
      init: 'init' in opts ? opts.init : WALL_INIT, seed: opts.seed ?? 1, fail: opts.fail,
      applyError: opts.applyError, listenFail: opts.listenFail,
    },
  };
  await page.goto('about:blank');
  const hash = '#vt=' + encodeURIComponent(JSON.stringify(setup));
  await page.goto(`${server.origin}/${opts.lang || 'en'}/wall.html${opts.query || ''}${hash}`);
  await page.waitForFunction(() => typeof start === 'function');
  return page;
}

module.exports = { launch, newTab, load, watchErrors, SETTINGS_INIT, WALL_INIT, SMALL };
