'use strict';
/* The replay page: settings, data, playback, drawing, picker and the link to the host.
   Top-level names are the page's state and functions; other scripts and tests reach them by name. */

/* ---------- texts ---------- */

function t(key, vals) {
  const table = window.T || {};
  const text = Object.prototype.hasOwnProperty.call(table, key) ? String(table[key]) : String(key);
  return text.replace(/\{(\w+)\}/g, (_, name) => (vals && vals[name] != null ? String(vals[name]) : ''));
}

const ESCAPES = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' };
function esc(value) {
  return value == null ? '' : String(value).replace(/[&<>"']/g, (ch) => ESCAPES[ch]);
}

const MAPS = {
  de_mirage: 'Mirage', de_inferno: 'Inferno', de_nuke: 'Nuke', de_ancient: 'Ancient', de_anubis: 'Anubis',
  de_dust2: 'Dust II', de_train: 'Train', de_overpass: 'Overpass', de_vertigo: 'Vertigo', de_cache: 'Cache',
};
function mapName(id) {
  const key = id == null ? '' : String(id);
  return Object.prototype.hasOwnProperty.call(MAPS, key) ? MAPS[key] : key.replace(/^de_/, '');
}

/* ---------- constants ---------- */

const HOLD = 2.2;
const HISTORY = 40;
const SUB = 6;
const TRAIL = 10;
const FOOT = 1400;
const ZEX = 1.6;
const EYE = 58;
const JUMP = 600; // a horizontal step longer than this between samples is a respawn or teleport
const FOV = (106 * Math.PI) / 180;
const CONE_R = 850;
const EL = ['cloud', 'hist', 'cone', 'grid', 'spin', 'clock', 'plate'];
const PRO_LIMIT = 200;
const CLOCK_EVERY = 10000;
const FLICKER = 9; // the fire's flicker, radians per second
// The shaders hold time as a 32-bit float, which after days of uptime moves in visible steps; wrapped at a
// whole number of flicker periods it stays fine-grained and the flicker never jumps.
const SHADER_TIME_WRAP = (64 * 2 * Math.PI) / FLICKER;

/* ---------- settings ---------- */

function flag(v) {
  if (v == null) return true;
  return !(v === false || v === 0 || v === '0');
}

// Performance choices as the page uses them; anything unknown takes the default.
function perfFrom(q) {
  const fps = Number(q.fps);
  return {
    fps: [15, 30, 60].includes(fps) ? fps : 30,
    quality: ['low', 'mid', 'high'].includes(q.quality) ? q.quality : 'mid',
    battery: ['same', 'save', 'pause'].includes(q.battery) ? q.battery : 'save',
    full: q.full !== false,
  };
}

function settingsFrom(init, search) {
  const o = init || {};
  const qs = new URLSearchParams(search || '');
  const fromQuery = (name) => qs.get(name) || null;
  const filled = (v) => v != null && v !== '';
  let speed = o.s;
  if (speed == null || Number(speed) === 0) speed = fromQuery('s');
  speed = Number(speed);
  if (!speed) speed = 2;
  speed = Math.min(8, Math.max(1, speed));
  const view = filled(o.v) ? o.v : fromQuery('v');
  const q = o.q && typeof o.q === 'object' ? o.q : {};
  return {
    sid: filled(o.p) ? String(o.p) : fromQuery('p'),
    map: filled(o.m) ? String(o.m) : fromQuery('m'),
    speed,
    view: view === 'all' ? 'all' : 'solo',
    fire: flag(o.f),
    util: flag(o.u),
    hud: flag(o.h),
    ui: !!o.ui,
    hide: new Set(Array.isArray(o.x) ? o.x.filter((name) => EL.includes(name)) : []),
    perf: perfFrom(q),
  };
}

const INIT = window.BR_INIT || {};
const S = settingsFrom(INIT, location.search);
let onBattery = !!INIT.batt;
let paused = !!INIT.paused;
const WALLPAPER = !!window.VTHost && !S.ui;
const reduce = window.matchMedia('(prefers-reduced-motion: reduce)').matches;

const $ = (id) => document.getElementById(id);
const pageTime = () => performance.now() / 1000;

/* ---------- data ---------- */

const cache = new Map();
function json(name) {
  let req = cache.get(name);
  if (!req) {
    req = new Promise((resolve) => resolve(window.VTHost.invoke('wall_data', { path: name })));
    req.catch(() => {}); // a failure stays in the cache; each asker sees it on its own
    cache.set(name, req);
  }
  return req;
}

function decode(text) {
  const bin = atob(text || '');
  const out = new Int16Array(bin.length >> 1);
  for (let i = 0; i < out.length; i++) {
    out[i] = (bin.charCodeAt(2 * i) | (bin.charCodeAt(2 * i + 1) << 8)) << 16 >> 16;
  }
  return out;
}

function bytes(text) {
  if (!text) return null;
  const bin = atob(text);
  const out = new Uint8Array(bin.length);
  for (let i = 0; i < bin.length; i++) out[i] = bin.charCodeAt(i);
  return out;
}

/* ---------- playback state ---------- */

let D0 = null;
let D = null;
let deck = [];
let cur = null;
let head = 0;
let holdUntil = 0;
let history = []; // dust paths; hides window.history, so the address update names window.history
let loading = false;
let X = null;
let SC = 1;
let Dmap = null;
let frameOf = null; // centre and scale behind X, for mapping whole lists at once
let choice = 0; // bumped by every choose: late answers of an older choice are dropped
let dealing = null; // the deal in progress

function scene_(r) {
  if (!r || !r.s) return null;
  return json('s/' + r.s + '.json').catch(() => null);
}

function needScene() {
  return S.view === 'all' || S.fire || S.util;
}

function mapOrder(pro) {
  const maps = pro.maps || {};
  return Object.keys(maps).sort((a, b) => maps[b] - maps[a]);
}

function showLoadError() {
  $('pname').textContent = t('w_load_err');
}

async function choose(sid, map, keepUrl) {
  const mine = ++choice;
  const pro = D0.pros.find((p) => p.sid === sid) || D0.pros[0];
  const maps = mapOrder(pro);
  if (!maps.includes(map)) map = maps[0];
  S.sid = pro.sid;
  S.map = map;
  syncPicker(pro, maps);
  let list;
  try {
    if (!(await loadMap(map))) return;
    list = await json('p/' + pro.sid + '/' + map + '.json');
  } catch (err) {
    if (mine === choice) showLoadError();
    return;
  }
  // A deal of the previous choice may still wait for its scene: let it finish first, or this
  // choice's first deal would be turned away and the stale round would end up on screen.
  while (loading && mine === choice) await dealing;
  if (mine !== choice) return;
  D = list;
  deck = [];
  history = [];
  cur = null;
  head = 0;
  holdUntil = 0;
  dropRounds();
  await nextRound();
  if (!keepUrl && mine === choice) updateUrl();
}

async function loadMap(map) {
  const mine = choice;
  const c = await json('cloud/' + map + '.json');
  if (mine !== choice) return false;
  setFrame(c.lo, c.hi);
  Dmap = { lo: c.lo, hi: c.hi };
  fill(layers.cloud, mapPoints(c.pts, 1));
  return true;
}

function setFrame(lo, hi) {
  const cx = (lo[0] + hi[0]) / 2;
  const cy = (lo[1] + hi[1]) / 2;
  const s = FOOT / Math.max(hi[0] - lo[0], hi[1] - lo[1]);
  const z0 = lo[2];
  SC = s;
  frameOf = { cx, cy, s, z0 };
  X = (x, y, z) => [(x - cx) * s, (z - z0) * s * ZEX - 120, -(y - cy) * s];
}

// Maps every step-th point of a flat game list (x, y, z, ...) to scene space.
function mapPoints(flat, step) {
  const { cx, cy, s, z0 } = frameOf;
  const count = Math.ceil(Math.floor(flat.length / 3) / step);
  const out = new Float32Array(count * 3);
  for (let i = 0, o = 0; o < out.length; i += 3 * step, o += 3) {
    out[o] = (flat[i] - cx) * s;
    out[o + 1] = (flat[i + 2] - z0) * s * ZEX - 120;
    out[o + 2] = -(flat[i + 1] - cy) * s;
  }
  return out;
}

function shuffle(count) {
  const out = [];
  for (let i = 0; i < count; i++) out.push(i);
  for (let i = count - 1; i >= 1; i--) {
    const j = Math.floor(Math.random() * (i + 1));
    const tmp = out[i];
    out[i] = out[j];
    out[j] = tmp;
  }
  return out;
}

function decodePlayers(sc) {
  for (const p of sc.pl || []) if (!p.raw) p.raw = decode(p.p);
}

function roundSpan(r, n, sc) {
  let g0 = r.i0;
  let g1 = r.i0 + n - 1;
  if (sc && S.view === 'all') {
    for (const p of sc.pl || []) {
      g0 = Math.min(g0, p.i0);
      g1 = Math.max(g1, p.i0 + p.n - 1);
    }
  }
  return { g0, g1 };
}

function nextRound() {
  if (!D || !Array.isArray(D.rounds) || !D.rounds.length || loading) return Promise.resolve();
  loading = true;
  const deal = dealFrom(D).finally(() => {
    loading = false;
  });
  dealing = deal.catch(() => {});
  return deal;
}

async function dealFrom(list) {
  if (!deck.length) deck = shuffle(list.rounds.length);
  const r = list.rounds[deck.pop()];
  let sc = null;
  if (needScene()) {
    sc = await scene_(r);
    if (sc) decodePlayers(sc);
  }
  if (deck.length && needScene()) scene_(list.rounds[deck[deck.length - 1]]);
  const raw = decode(r.p);
  const yaw = bytes(r.y);
  const n = Math.floor(raw.length / 3);

  if (cur) {
    history.push(cur.raw);
    if (history.length > HISTORY) history.shift();
  }
  fillDust();

  const [pts, tis] = smooth(raw, r.i0);
  fill(layers.path, pts, tis);
  fillEvents(r, raw, n);

  const { g0, g1 } = roundSpan(r, n, sc);
  cur = { r, raw, n, yaw, sc, g0, g1 };
  head = g0;
  holdUntil = 0;
  buildRoundLayers();
  plate(r, false);
}

// Until this choice deals, or when it deals nothing, only its point cloud and its name are shown.
function dropRounds() {
  fill(layers.hist, []);
  fill(layers.path, []);
  fill(layers.ev, []);
  buildRoundLayers();
  $('ev').textContent = '';
  $('pname').textContent = D.name;
  $('pline').innerHTML = `<span>${esc(mapName(D.map))}</span>`;
}

function fillDust() {
  let total = 0;
  const parts = history.map((path) => {
    const part = mapPoints(path, 2);
    total += part.length;
    return part;
  });
  const pts = new Float32Array(total);
  let at = 0;
  for (const part of parts) {
    pts.set(part, at);
    at += part.length;
  }
  fill(layers.hist, pts);
}

function fillEvents(r, raw, n) {
  const pts = [];
  const tis = [];
  const kinds = [];
  for (const [g, x, y, z] of r.k || []) {
    pts.push(...X(x, y, z));
    tis.push(g);
    kinds.push(3);
  }
  if (r.d >= 0 && n > 0) {
    const i = 3 * (n - 1);
    pts.push(...X(raw[i], raw[i + 1], raw[i + 2]));
    tis.push(r.i0 + n - 1);
    kinds.push(4);
  }
  fill(layers.ev, pts, tis, kinds);
}

function advance(dt, now) {
  const c = cur;
  if (!c) return;
  if (head < c.g1) {
    head = Math.min(c.g1, head + dt * 2 * S.speed);
    if (head >= c.g1) {
      holdUntil = now + HOLD;
      plate(c.r, true);
    }
  } else if (now > holdUntil) {
    nextRound().catch(() => {}); // an unplayable round is used up; the next frame deals again
  }
  U.uFade.value = head >= c.g1 ? 0.3 + 0.7 * Math.max(0, (holdUntil - now) / HOLD) : 1;
}

async function relayer() {
  const c = cur;
  if (!c) return;
  if (needScene() && !c.sc) {
    const sc = await scene_(c.r);
    if (cur !== c) return; // the round was replaced meanwhile; its successor built its own layers
    if (sc) {
      decodePlayers(sc);
      c.sc = sc;
    }
  }
  if (c.sc && S.view === 'all') {
    c.g1 = roundSpan(c.r, c.n, c.sc).g1;
  } else {
    c.g1 = c.r.i0 + c.n - 1;
    head = Math.min(head, c.g1);
  }
  buildRoundLayers();
}

/* ---------- curves ---------- */

function catmull(a, b, c, d, u) {
  return 0.5 * (2 * b + (-a + c) * u + (2 * a - 5 * b + 4 * c - d) * u * u + (-a + 3 * b - 3 * c + d) * u * u * u);
}

function smooth(path, i0) {
  const n = Math.floor(path.length / 3);
  const at = (i) => 3 * Math.min(n - 1, Math.max(0, i));
  const pts = new Float32Array(3 * (SUB * Math.max(0, n - 1) + 1));
  const tis = new Float32Array(pts.length / 3);
  let k = 0;
  for (let i = 0; i < n - 1; i++) {
    const a = at(i - 1), b = at(i), c = at(i + 1), d = at(i + 2);
    const dx = path[c] - path[b];
    const dy = path[c + 1] - path[b + 1];
    if (dx * dx + dy * dy > JUMP * JUMP) continue;
    for (let s = 0; s < SUB; s++) {
      const u = s / SUB;
      const p = X(
        catmull(path[a], path[b], path[c], path[d], u),
        catmull(path[a + 1], path[b + 1], path[c + 1], path[d + 1], u),
        catmull(path[a + 2], path[b + 2], path[c + 2], path[d + 2], u));
      pts[3 * k] = p[0];
      pts[3 * k + 1] = p[1];
      pts[3 * k + 2] = p[2];
      tis[k++] = i0 + i + u;
    }
  }
  if (n >= 1) {
    const l = 3 * (n - 1);
    const p = X(path[l], path[l + 1], path[l + 2]);
    pts[3 * k] = p[0];
    pts[3 * k + 1] = p[1];
    pts[3 * k + 2] = p[2];
    tis[k++] = i0 + n - 1;
  }
  return [pts.subarray(0, 3 * k), tis.subarray(0, k)];
}

function spline(path, j) {
  const n = Math.floor(path.length / 3);
  if (!n) return [0, 0, 0];
  j = Math.min(n - 1, Math.max(0, j));
  const i = Math.min(Math.max(0, n - 2), Math.floor(j));
  const u = n === 1 ? 0 : j - i;
  const at = (q) => 3 * Math.min(n - 1, Math.max(0, q));
  const a = at(i - 1), b = at(i), c = at(i + 1), d = at(i + 2);
  return [0, 1, 2].map((o) => catmull(path[a + o], path[b + o], path[c + o], path[d + o], u));
}

function posAt(player, g) {
  const path = player.raw || decode(player.p);
  const j = g - player.i0;
  if (!(j >= 0 && j <= player.n - 1)) return null;
  const a = Math.floor(j);
  const b = Math.min(player.n - 1, a + 1);
  const f = j - a;
  return [0, 1, 2].map((o) => path[3 * a + o] + (path[3 * b + o] - path[3 * a + o]) * f);
}

/* ---------- rendering ---------- */

const RATIO = {
  low: (dpr) => Math.min(1, dpr) * 0.75,
  mid: (dpr) => Math.min(1.5, dpr),
  high: (dpr) => Math.min(2, dpr),
};

function perfNow() {
  if (onBattery && S.perf.battery === 'save') return { fps: 15, quality: 'low' };
  return { fps: S.perf.fps, quality: S.perf.quality };
}

function pixelRatio() {
  const quality = perfNow().quality;
  return (RATIO[quality] || RATIO.mid)(window.devicePixelRatio || 1);
}

const U = {
  uHead: { value: 0 },
  uPx: { value: 0 },
  uTime: { value: 0 },
  uFade: { value: 1 },
};

const POINT_VERTEX = `
attribute float ti;
attribute float kind;
uniform float uHead;
uniform float uPx;
varying float vA;
varying float vKind;
void main() {
  float dt = uHead - ti;
  float a;
  float size;
  if (kind < 0.5) { a = 0.5; size = 15.0; }
  else if (kind < 1.5) { a = 0.22; size = 12.0; }
  else if (kind < 2.5) { a = exp(-dt / ${TRAIL.toFixed(1)}); size = 20.0 + 34.0 * exp(-1.5 * dt); }
  else if (kind < 4.5) { a = 1.0; size = 46.0 * (1.0 + 2.2 * exp(-0.8 * dt)); }
  else if (kind < 6.5) { a = 0.8 * exp(-dt / ${(0.6 * TRAIL).toFixed(1)}); size = 13.0 + 22.0 * exp(-1.5 * dt); }
  else { a = 0.7; size = 26.0 * (1.0 + 1.6 * exp(-0.8 * dt)); }
  if (kind >= 1.5 && dt < 0.0) a = 0.0;
  vA = a;
  vKind = kind;
  vec4 mv = modelViewMatrix * vec4(position, 1.0);
  gl_Position = projectionMatrix * mv;
  // invisible points get no sprite at all, so no fragments are shaded for them
  gl_PointSize = a < 0.003 ? 0.0 : size * uPx / max(-mv.z, 0.001);
}`;

const POINT_FRAGMENT = `
uniform float uFade;
varying float vA;
varying float vKind;
void main() {
  vec2 c = gl_PointCoord - 0.5;
  float d = length(c);
  if (d > 0.5 || vA < 0.003) discard;
  float g = exp(-14.0 * d * d);
  vec3 col;
  if (vKind < 0.5) col = vec3(0.22, 0.32, 0.48);
  else if (vKind < 1.5) col = vec3(0.36, 0.53, 0.84);
  else if (vKind < 2.5) col = mix(vec3(0.5, 0.7, 1.0), vec3(1.0), clamp(1.4 * vA - 0.4, 0.0, 1.0));
  else if (vKind < 3.5) col = vec3(0.91, 0.64, 0.23);
  else if (vKind < 4.5) col = vec3(1.0, 0.36, 0.48);
  else if (vKind < 5.5) col = vec3(0.91, 0.58, 0.20);
  else if (vKind < 6.5) col = vec3(0.30, 0.52, 0.95);
  else col = vec3(0.85, 0.30, 0.40);
  float A = vA * g * (vKind < 1.5 ? 1.0 : uFade);
  gl_FragColor = vec4(col * A, A);
}`;

const CONE_VERTEX = `
varying float vR;
void main() {
  vR = length(position.xz);
  gl_Position = projectionMatrix * modelViewMatrix * vec4(position, 1.0);
}`;

const CONE_FRAGMENT = `
uniform float uA;
varying float vR;
void main() {
  float o = uA * pow(max(0.0, 1.0 - vR), 1.15) * 0.95;
  gl_FragColor = vec4(vec3(0.62, 0.82, 1.0) * o, o);
}`;

const renderer = new THREE.WebGLRenderer({
  canvas: $('gl'),
  antialias: perfNow().quality !== 'low',
  powerPreference: 'low-power',
  alpha: false,
  // The picture needs no depth or stencil: the glows write no depth and add up in any order, and the
  // grid lies under everything the camera sees above it. Without them a 1080p window with
  // antialiasing holds 33 MB less, in main memory where the GL is software.
  depth: false,
  stencil: false,
});
renderer.setClearColor(0x080b10, 1);
renderer.setPixelRatio(pixelRatio());

const cam = new THREE.PerspectiveCamera(40, 1, 10, 20000);
let ang = 0.6;
const scene = new THREE.Scene();

const pointMaterial = new THREE.ShaderMaterial({
  uniforms: U,
  vertexShader: POINT_VERTEX,
  fragmentShader: POINT_FRAGMENT,
  transparent: true,
  depthWrite: false,
  blending: THREE.AdditiveBlending,
});

function pointLayer(kind) {
  const layer = new THREE.Points(new THREE.BufferGeometry(), pointMaterial);
  layer.frustumCulled = false;
  layer.userData.kind = kind;
  scene.add(layer);
  return layer;
}

const layers = {
  cloud: pointLayer(0),
  hist: pointLayer(1),
  path: pointLayer(2),
  ev: pointLayer(3),
  others: pointLayer(5),
};

function fill(layer, positions, clocks, kinds) {
  const pos = positions instanceof Float32Array ? positions : Float32Array.from(positions || []);
  const count = pos.length / 3;
  const ti = clocks && clocks.length ? Float32Array.from(clocks) : new Float32Array(count);
  const kind = kinds && kinds.length ? Float32Array.from(kinds) : new Float32Array(count).fill(layer.userData.kind);
  fillAttrs(layer, { position: [pos, 3], ti: [ti, 1], kind: [kind, 1] });
}

function fillAttrs(object, attributes) {
  const geometry = new THREE.BufferGeometry();
  for (const [name, [values, width]] of Object.entries(attributes)) {
    const array = values instanceof Float32Array ? values : Float32Array.from(values);
    geometry.setAttribute(name, new THREE.BufferAttribute(array, width));
  }
  object.geometry.dispose();
  object.geometry = geometry;
}

const coneU = { uA: { value: 0 } };
const coneGeometry = new THREE.CircleGeometry(1, 28, -FOV / 2, FOV);
coneGeometry.rotateX(-Math.PI / 2); // sector angle a now points along (cos a, 0, -sin a)
const cone = new THREE.Mesh(coneGeometry, new THREE.ShaderMaterial({
  uniforms: coneU,
  vertexShader: CONE_VERTEX,
  fragmentShader: CONE_FRAGMENT,
  transparent: true,
  depthWrite: false,
  blending: THREE.AdditiveBlending,
  side: THREE.DoubleSide,
}));
cone.frustumCulled = false;
scene.add(cone);

const grid = new THREE.GridHelper(1800, 30, 0x16202b, 0x16202b);
grid.position.y = -140;
grid.material.transparent = true;
grid.material.opacity = 0.45;
scene.add(grid);

/* ---------- round layers: tracers and utility ---------- */

const LEN = 650; // tracer length in game units
const LIT = 0.3; // samples a tracer stays lit

const TRACER_VERTEX = `
attribute float ti;
attribute float side;
attribute float tip;
uniform float uHead;
varying float vO;
varying float vSide;
void main() {
  float dt = uHead - ti;
  vO = (dt < 0.0 || dt > ${LIT.toFixed(1)}) ? 0.0 : (1.0 - dt / ${LIT.toFixed(1)}) * (1.0 - 0.75 * tip);
  vSide = side;
  gl_Position = projectionMatrix * modelViewMatrix * vec4(position, 1.0);
}`;

const TRACER_FRAGMENT = `
uniform float uFade;
varying float vO;
varying float vSide;
void main() {
  if (vO < 0.01) discard;
  vec3 col = vSide < 0.5 ? vec3(1.0, 0.86, 0.55) : vec3(0.75, 0.88, 1.0);
  float A = vO * uFade;
  gl_FragColor = vec4(col * A, A);
}`;

// Opacity and size of a utility sprite by kind, written once: the shader is generated from these
// expressions, and checks evaluate the very same text. In scope: age, left and k (the sprite's age,
// the time it has left and the fraction of its span gone, in samples), sz, uTime and sx (scene x).
// `below` is the upper end of the kind's range, as kinds are stored as floats.
const UTIL_LOOK = [
  { below: 0.5, opacity: '0.55 * min(1.0, age / 2.0) * min(1.0, left / 4.0)', size: 'sz * (0.55 + 0.45 * min(1.0, age / 2.5))' },
  {
    below: 1.5,
    opacity: `0.75 * min(1.0, age / 0.6) * min(1.0, left / 2.0) * (0.75 + 0.25 * sin(${FLICKER.toFixed(1)} * uTime + 0.07 * sx))`,
    size: 'sz',
  },
  { below: 3.5, opacity: '1.0 - k', size: 'sz * (0.6 + 1.6 * k)' },
  { below: 4.5, opacity: '1.0 - k', size: 'sz * (0.5 + 0.5 * (1.0 - k))' },
  { below: Infinity, opacity: '0.8 * (1.0 - k)', size: 'sz * (0.4 + k)' },
];

const UTIL_VERTEX = `
attribute float t0;
attribute float t1;
attribute float uk;
attribute float sz;
uniform float uHead;
uniform float uPx;
uniform float uTime;
varying float vO;
varying float vKind;
void main() {
  float age = uHead - t0;
  float left = t1 - uHead;
  float k = age / (t1 - t0);
  float sx = position.x;
  float o;
  float size;
  ${UTIL_LOOK.map((look, i) => {
    const body = `{ o = ${look.opacity}; size = ${look.size}; }`;
    if (i === 0) return `if (uk < ${look.below.toFixed(1)}) ${body}`;
    return i === UTIL_LOOK.length - 1 ? `else ${body}` : `else if (uk < ${look.below.toFixed(1)}) ${body}`;
  }).join('\n  ')}
  if (uHead < t0 || uHead > t1) o = 0.0;
  vO = o;
  vKind = uk;
  vec4 mv = modelViewMatrix * vec4(position, 1.0);
  gl_Position = projectionMatrix * mv;
  gl_PointSize = o < 0.004 ? 0.0 : size * uPx / max(-mv.z, 0.001);
}`;

const UTIL_FRAGMENT = `
uniform float uFade;
varying float vO;
varying float vKind;
void main() {
  vec2 c = gl_PointCoord - 0.5;
  float d = length(c);
  if (d > 0.5 || vO < 0.004) discard;
  float shape;
  if (vKind >= 4.5) shape = (1.0 - smoothstep(0.38, 0.5, d)) * smoothstep(0.24, 0.36, d);
  else if (vKind < 0.5) shape = exp(-7.0 * d * d);
  else shape = exp(-12.0 * d * d);
  vec3 col;
  if (vKind < 0.5) col = vec3(0.55, 0.60, 0.68);
  else if (vKind < 1.5) col = vec3(1.0, 0.42, 0.16);
  else if (vKind < 2.5) col = vec3(1.0, 1.0, 1.0);
  else if (vKind < 3.5) col = vec3(1.0, 0.62, 0.25);
  else if (vKind < 4.5) col = vec3(0.9, 0.95, 1.0);
  else col = vec3(0.62, 0.82, 1.0);
  float A = vO * shape * uFade;
  gl_FragColor = vec4(col * A, A);
}`;

function roundMaterial(vertexShader, fragmentShader) {
  return new THREE.ShaderMaterial({
    uniforms: U,
    vertexShader,
    fragmentShader,
    transparent: true,
    depthWrite: false,
    blending: THREE.AdditiveBlending,
  });
}

const tracers = new THREE.LineSegments(new THREE.BufferGeometry(), roundMaterial(TRACER_VERTEX, TRACER_FRAGMENT));
tracers.frustumCulled = false;
scene.add(tracers);

const utility = new THREE.Points(new THREE.BufferGeometry(), roundMaterial(UTIL_VERTEX, UTIL_FRAGMENT));
utility.frustumCulled = false;
scene.add(utility);

function resize() {
  const w = window.innerWidth;
  const h = window.innerHeight;
  renderer.setSize(w, h, false);
  cam.aspect = w / h;
  cam.updateProjectionMatrix();
  U.uPx.value = 0.95 * h;
  // a new drawing buffer starts blank: a paused page draws its last picture again, time standing still
  if (paused && pictured) draw();
}

function applyPerf() {
  renderer.setPixelRatio(pixelRatio());
  resize();
}

function applyShow() {
  layers.cloud.visible = !S.hide.has('cloud');
  layers.hist.visible = !S.hide.has('hist');
  cone.visible = !S.hide.has('cone');
  grid.visible = !S.hide.has('grid');
  const root = document.documentElement.classList;
  root.toggle('no-clock', S.hide.has('clock'));
  root.toggle('no-plate', S.hide.has('plate'));
}

function aimCone(now) {
  const c = cur;
  if (!c || !c.yaw || !X) {
    coneU.uA.value = 0;
    return;
  }
  const lh = head - c.r.i0;
  if (lh < 0) {
    coneU.uA.value = 0;
    return;
  }
  const h = Math.min(c.n - 1, lh);
  const j = Math.floor(h);
  const k = Math.min(c.n - 1, j + 1);
  const f = h - j;
  const pj = X(c.raw[3 * j], c.raw[3 * j + 1], c.raw[3 * j + 2]);
  const pk = X(c.raw[3 * k], c.raw[3 * k + 1], c.raw[3 * k + 2]);
  cone.position.set(pj[0] + (pk[0] - pj[0]) * f, pj[1] + (pk[1] - pj[1]) * f + 6, pj[2] + (pk[2] - pj[2]) * f);
  const y0 = (c.yaw[j] * 2 * Math.PI) / 256;
  const y1 = (c.yaw[k] * 2 * Math.PI) / 256;
  const turn = Math.atan2(Math.sin(y1 - y0), Math.cos(y1 - y0));
  cone.rotation.y = y0 + turn * f;
  cone.scale.setScalar(CONE_R * SC);
  if (c.r.d >= 0 && lh >= c.n - 1) coneU.uA.value = 0;
  else if (head < c.g1) coneU.uA.value = 1;
  else coneU.uA.value = Math.max(0, (holdUntil - now) / HOLD);
}

let running = false;
let last = 0;
let lastDraw = 0;
let pictured = false; // a frame has been drawn

function frame() {
  if (paused) {
    running = false;
    return;
  }
  requestAnimationFrame(frame);
  const now = pageTime();
  const cap = perfNow().fps;
  if (now - lastDraw < 1 / cap - 0.004) return;
  lastDraw = now;
  const dt = Math.min(0.1, now - last);
  last = now;
  advance(dt, now);
  U.uHead.value = reduce ? (cur ? cur.g1 + 1 : 0) : head;
  U.uTime.value = now % SHADER_TIME_WRAP;
  aimCone(now);
  if (!reduce && !S.hide.has('spin')) ang += dt * 0.035;
  const height = 880 + 80 * Math.sin(0.06 * now);
  cam.position.set(Math.cos(ang) * 1380, height, Math.sin(ang) * 1380);
  cam.lookAt(0, -40, 0);
  draw();
}

function draw() {
  renderer.render(scene, cam);
  drawHud();
  pictured = true;
}

function startLoop() {
  if (running || paused) return;
  running = true;
  last = pageTime();
  requestAnimationFrame(frame);
}

function setPaused(p) {
  paused = !!p;
  startLoop();
}

/* ---------- round layers from the scene file ---------- */

// Places a grenade's puffs and flames the same way every time its round is built.
function hash(seed) {
  const v = Math.sin(seed) * 43758.5453;
  return v - Math.floor(v);
}

// In solo view only the pro's own items are built.
function shownFor(me) {
  return S.view === 'all' ? () => true : (index) => index === me;
}

function buildRoundLayers() {
  const sc = cur ? cur.sc || null : null;
  const me = cur ? cur.r.me : -1;
  buildOthers(sc, me);
  buildTracers(sc, me);
  buildUtil(sc, me);
}

function buildOthers(sc, me) {
  const parts = [];
  const marks = [];
  if (S.view === 'all' && sc) {
    (sc.pl || []).forEach((p, i) => {
      if (i === me) return;
      const raw = p.raw || decode(p.p);
      const [pts, tis] = smooth(raw, p.i0);
      parts.push([pts, tis, p.side === 'T' ? 5 : 6]);
      if (p.d >= 0 && p.n >= 1) {
        const l = 3 * (p.n - 1);
        marks.push([X(raw[l], raw[l + 1], raw[l + 2]), p.i0 + p.n - 1]);
      }
    });
  }
  const count = parts.reduce((sum, [, tis]) => sum + tis.length, 0) + marks.length;
  const pos = new Float32Array(3 * count);
  const ti = new Float32Array(count);
  const kind = new Float32Array(count);
  let at = 0;
  for (const [pts, tis, k] of parts) {
    pos.set(pts, 3 * at);
    ti.set(tis, at);
    kind.fill(k, at, at + tis.length);
    at += tis.length;
  }
  for (const [p, g] of marks) {
    pos.set(p, 3 * at);
    ti[at] = g;
    kind[at++] = 7;
  }
  fillAttrs(layers.others, { position: [pos, 3], ti: [ti, 1], kind: [kind, 1] });
}

function buildTracers(sc, me) {
  const shots = S.fire && sc && !reduce ? sc.sh || [] : [];
  const shown = shownFor(me);
  const pl = (sc && sc.pl) || [];
  const pos = new Float32Array(6 * shots.length);
  const ti = new Float32Array(2 * shots.length);
  const side = new Float32Array(2 * shots.length);
  const tip = new Float32Array(2 * shots.length);
  let v = 0;
  for (const [g, who, x, y, z, yawByte, pitch] of shots) {
    if (!shown(who)) continue;
    const yaw = (yawByte * 2 * Math.PI) / 256;
    const p = (pitch * Math.PI) / 180;
    pos.set(X(x, y, z + EYE), 3 * v);
    pos.set(X(x + Math.cos(yaw) * Math.cos(p) * LEN, y + Math.sin(yaw) * Math.cos(p) * LEN, z + EYE - Math.sin(p) * LEN), 3 * v + 3);
    const s = pl[who] && pl[who].side === 'T' ? 0 : 1;
    ti[v] = ti[v + 1] = g;
    side[v] = side[v + 1] = s;
    tip[v + 1] = 1;
    v += 2;
  }
  fillAttrs(tracers, {
    position: [pos.subarray(0, 3 * v), 3], ti: [ti.subarray(0, v), 1], side: [side.subarray(0, v), 1], tip: [tip.subarray(0, v), 1],
  });
}

const ARC_POINTS = 19;
// Sprites of a grenade going off, by kind: how many, where sprite i of grenade q sits relative to
// where it went off, for how long, and the sprite kind and size.
const BURST = {
  s: {
    count: 46, span: 36, uk: 0, sz: 120,
    at: (q, i) => [hash(97 * q + i) * 2 * Math.PI, Math.sqrt(hash(131 * q + 3 * i)) * 130, 10 + hash(17 * q + 7 * i) * 120],
  },
  m: { count: 30, span: 14, uk: 1, sz: 46, at: (q, i) => [hash(53 * q + i) * 2 * Math.PI, Math.sqrt(hash(71 * q + 5 * i)) * 115, 6] },
  f: { count: 1, span: 1.4, uk: 2, sz: 260, at: () => [0, 0, 0] },
  h: { count: 1, span: 1.2, uk: 3, sz: 180, at: () => [0, 0, 0] },
};

function buildUtil(sc, me) {
  const nades = S.util && sc && !reduce ? sc.nd || [] : [];
  const jumps = sc && !reduce ? sc.jp || [] : [];
  const shown = shownFor(me);
  const pl = (sc && sc.pl) || [];
  let most = jumps.length;
  for (const nade of nades) most += ARC_POINTS + (Object.prototype.hasOwnProperty.call(BURST, nade[0]) ? BURST[nade[0]].count : 0);
  const pos = new Float32Array(3 * most);
  const t0 = new Float32Array(most);
  const t1 = new Float32Array(most);
  const uk = new Float32Array(most);
  const sz = new Float32Array(most);
  let v = 0;
  const put = (x, y, z, from, to, kind, size) => {
    pos.set(X(x, y, z), 3 * v);
    t0[v] = from;
    t1[v] = to;
    uk[v] = kind;
    sz[v++] = size;
  };
  nades.forEach(([kind, who, tThrow, x0, y0, z0, tDet, x, y, z], q) => {
    if (!shown(who)) return;
    if (tThrow >= 0 && tDet > tThrow) {
      const rise = Math.min(260, 0.18 * Math.hypot(x - x0, y - y0));
      for (let s = 0; s < ARC_POINTS; s++) {
        const u = s / (ARC_POINTS - 1);
        const at = tThrow + (tDet - tThrow) * u;
        put(x0 + (x - x0) * u, y0 + (y - y0) * u, z0 + EYE + (z - z0 - EYE) * u + rise * 4 * u * (1 - u), at, at + 1.6, 4, 16);
      }
    }
    const burst = Object.prototype.hasOwnProperty.call(BURST, kind) ? BURST[kind] : null;
    if (!burst) return;
    for (let i = 0; i < burst.count; i++) {
      const [angle, radius, height] = burst.at(q, i);
      put(x + Math.cos(angle) * radius, y + Math.sin(angle) * radius, z + height, tDet, tDet + burst.span, burst.uk, burst.sz);
    }
  });
  for (const [g, who] of jumps) {
    if (!shown(who) || !pl[who]) continue;
    const p = posAt(pl[who], g);
    if (p) put(p[0], p[1], p[2], g, g + 1.4, 5, 70);
  }
  fillAttrs(utility, {
    position: [pos.subarray(0, 3 * v), 3], t0: [t0.subarray(0, v), 1], t1: [t1.subarray(0, v), 1],
    uk: [uk.subarray(0, v), 1], sz: [sz.subarray(0, v), 1],
  });
}

/* ---------- analysis overlay ---------- */

const hud = window.VTHud($('hud2d'), { gizmo: 'br', timecode: true, survey: true });
const AVOIDED = ['clock', 'plate', 'picker'];
const AVOID_MARGIN = 12;
const DEG = 180 / Math.PI;
const projected = new THREE.Vector3();

// Game point to window point in CSS pixels; nothing behind the camera or beyond its far plane.
function project(x, y, z) {
  const p = X(x, y, z);
  projected.set(p[0], p[1], p[2]).project(cam);
  if (projected.z > 1) return null;
  return [((projected.x + 1) / 2) * window.innerWidth, ((1 - projected.y) / 2) * window.innerHeight];
}

// The pro as the overlay tracks him, or nothing before his first sample or once he has fallen.
function hudFocus(c) {
  const lh = head - c.r.i0;
  if (!(lh >= 0 && (lh < c.n - 1 || !(c.r.d >= 0)))) return null;
  const a = spline(c.raw, lh);
  const b = spline(c.raw, lh - 0.25);
  let dir;
  let dirLabel;
  if (c.yaw) {
    const h = Math.min(c.n - 1, lh);
    const j = Math.floor(h);
    const k = Math.min(c.n - 1, j + 1);
    const y0 = (c.yaw[j] * 360) / 256;
    const y1 = (c.yaw[k] * 360) / 256;
    dir = y0 + ((((y1 - y0 + 540) % 360) - 180) * (h - j));
    dirLabel = 'VIEW';
  } else {
    dir = Math.atan2(a[1] - b[1], a[0] - b[0]) * DEG;
    dirLabel = 'HDG';
  }
  return {
    name: D.name, side: c.r.side, xyz: a, p: project(a[0], a[1], a[2]),
    vel: Math.hypot(a[0] - b[0], a[1] - b[1]) * 8, dir, dirLabel, life: Math.max(0, lh / 2), g: head,
  };
}

function avoidRects() {
  const out = [];
  for (const id of AVOIDED) {
    const el = $(id);
    if (!el || el.hidden) continue;
    // an element hidden by a style has no layout box; a box of one fragment is its own bounds
    const boxes = el.getClientRects();
    if (!boxes.length) continue;
    const r = boxes.length === 1 ? boxes[0] : el.getBoundingClientRect();
    out.push({ left: r.left - AVOID_MARGIN, right: r.right + AVOID_MARGIN, top: r.top - AVOID_MARGIN, bottom: r.bottom + AVOID_MARGIN });
  }
  return out;
}

// The camera always looks at the scene point (0, -40, 0).
function camReadout() {
  const { x, y, z } = cam.position;
  const hz = Math.hypot(x, z);
  return { az: Math.atan2(-z, x) * DEG, el: Math.atan2(y + 40, hz) * DEG, dist: Math.hypot(hz, y + 40) / SC };
}

function drawHud() {
  const c = cur;
  if (!S.hud || !c || !X || !Dmap) {
    hud.frame();
    return;
  }
  const input = { project, g: head, end: c.g1, lo: Dmap.lo, hi: Dmap.hi, avoid: avoidRects(), cam: camReadout() };
  const focus = hudFocus(c);
  if (focus) input.focus = focus;
  hud.frame(input);
}

/* ---------- plate and clock ---------- */

function plate(r, done) {
  $('ev').textContent = [r.ev, r.date].filter((v) => v != null && v !== '').join(' · ');
  $('pname').textContent = D.name;
  const item = (text, cls) => `<span${cls ? ` class="${cls}"` : ''}>${text}</span>`;
  const sc = r.sc || [];
  const items = [
    item(esc(mapName(D.map))),
    item(esc(t('w_round', { n: r.rnd }))),
    item(esc(r.side), r.side === 'T' ? 't' : 'ct'),
    item(`${esc(sc[0])}–${esc(sc[1])} ${esc(t('w_vs'))} ${esc(r.vs)}`),
  ];
  if (r.w != null && r.w !== '') items.push(item(esc(r.w)));
  if (r.k && r.k.length) items.push(item(esc(t('w_kills', { n: r.k.length }))));
  if (done) items.push(r.won ? item(esc(t('w_won')), 'w') : item(esc(t('w_lost')), 'l'));
  $('pline').innerHTML = items.join('');
}

// Made once: each formatter holds native memory that only a garbage collection gives back, and a
// wallpaper's page allocates so little that collections come rarely, so one pair a tick piled up.
let clockFormats = null;

function clock() {
  const now = new Date();
  if (!clockFormats) {
    clockFormats = {
      time: new Intl.DateTimeFormat(window.LANG, { hour: '2-digit', minute: '2-digit', hourCycle: 'h23' }),
      date: new Intl.DateTimeFormat(window.LANG, { weekday: 'short', day: 'numeric', month: 'short' }),
    };
  }
  $('hm').textContent = clockFormats.time.format(now);
  $('dt').textContent = clockFormats.date.format(now);
}

/* ---------- picker ---------- */

function roundCount(pro) {
  return Object.values(pro.maps || {}).reduce((sum, n) => sum + Number(n), 0);
}

function renderPros(filter) {
  const f = String(filter || '').trim().toLowerCase();
  const shown = [];
  for (const pro of D0.pros) {
    if (shown.length >= PRO_LIMIT) break;
    const name = String(pro.name || '').toLowerCase();
    const team = String(pro.team || '').toLowerCase();
    if (!f || name.includes(f) || team.includes(f)) shown.push(pro);
  }
  $('pros').innerHTML = shown.length
    ? shown.map((pro) => `<li role="option" tabindex="0" data-sid="${esc(pro.sid)}" aria-selected="${pro.sid === S.sid}">`
        + `<b>${esc(pro.name)}</b><small>${esc(pro.team || '')} · ${esc(t('w_rounds', { n: roundCount(pro) }))}</small></li>`).join('')
    : `<li role="option" aria-disabled="true">${esc(t('w_no_match'))}</li>`;
}

function syncPicker(pro, maps) {
  if (!S.ui) return;
  $('map').innerHTML = maps.map((id) => `<option value="${esc(id)}"${id === S.map ? ' selected' : ''}>`
    + `${esc(mapName(id))} · ${esc(t('w_rounds', { n: pro.maps[id] }))}</option>`).join('');
  for (const li of $('pros').querySelectorAll('li[data-sid]')) {
    li.setAttribute('aria-selected', String(li.dataset.sid === S.sid));
  }
}

function setUi(on) {
  $('picker').hidden = !on;
  $('pkShow').hidden = !!on;
  document.body.classList.toggle('picking', !!on);
}

function pickPro(li) {
  if (!li || !li.dataset.sid) return;
  choose(li.dataset.sid, S.map, false).catch(() => {});
}

function bindPicker() {
  renderPros('');
  $('q').addEventListener('input', () => renderPros($('q').value));
  $('pros').addEventListener('click', (e) => pickPro(e.target.closest('li')));
  $('pros').addEventListener('keydown', (e) => {
    if (e.key !== 'Enter' && e.key !== ' ') return;
    e.preventDefault();
    pickPro(e.target.closest('li'));
  });
  $('map').addEventListener('change', () => choose(S.sid, $('map').value, false).catch(() => {}));

  $('speed').value = String(S.speed);
  $('speed').addEventListener('change', () => {
    S.speed = Number($('speed').value);
    updateUrl();
  });
  for (const radio of document.querySelectorAll('input[name="view"]')) {
    radio.checked = radio.value === S.view;
    radio.addEventListener('change', () => {
      if (!radio.checked) return;
      S.view = radio.value;
      relayer().catch(() => {});
      updateUrl();
    });
  }
  const boxes = [['optFire', 'fire', true], ['optUtil', 'util', true], ['optHud', 'hud', false]];
  for (const [id, key, layered] of boxes) {
    $(id).checked = S[key];
    $(id).addEventListener('change', () => {
      S[key] = $(id).checked;
      if (layered) relayer().catch(() => {});
      updateUrl();
    });
  }
  for (const box of document.querySelectorAll('input[data-el]')) {
    const name = box.dataset.el;
    box.checked = !S.hide.has(name);
    box.addEventListener('change', () => {
      if (box.checked) S.hide.delete(name);
      else S.hide.add(name);
      applyShow();
      updateUrl();
    });
  }
  $('pkHide').addEventListener('click', () => setUi(false));
  $('pkShow').addEventListener('click', () => setUi(true));
  bindApp();
}

function errorText(err) {
  return err instanceof Error ? err.message : String(err);
}

async function applyChoice() {
  const button = $('apply');
  button.disabled = true;
  try {
    await window.VTHost.invoke('apply_wallpaper', {
      sid: S.sid,
      map: S.map,
      speed: S.speed,
      view: S.view,
      fire: S.fire,
      util: S.util,
      hud: S.hud,
      hide: [...S.hide],
      perf: { fps: S.perf.fps, quality: S.perf.quality, battery: S.perf.battery, full: S.perf.full },
      autostart: $('optAuto').checked,
    });
    $('applyMsg').textContent = t('w_applied', { name: D ? D.name : '', map: mapName(S.map) });
  } catch (err) {
    $('applyMsg').textContent = t('w_apply_err') + ' ' + errorText(err);
  }
  button.disabled = false;
}

function bindApp() {
  $('pkApp').hidden = false;
  $('pkPerf').hidden = false;
  $('optAuto').checked = INIT.auto === true;
  $('fps').value = String(S.perf.fps);
  $('quality').value = S.perf.quality;
  $('battery').value = S.perf.battery;
  $('optFull').checked = S.perf.full;
  $('fps').addEventListener('change', () => {
    S.perf.fps = Number($('fps').value);
  });
  $('quality').addEventListener('change', () => {
    S.perf.quality = $('quality').value;
    applyPerf();
  });
  $('battery').addEventListener('change', () => {
    S.perf.battery = $('battery').value;
    applyPerf();
  });
  $('optFull').addEventListener('change', () => {
    S.perf.full = $('optFull').checked;
  });
  $('apply').addEventListener('click', applyChoice);
  document.addEventListener('click', (e) => {
    const link = e.target instanceof Element ? e.target.closest('a[href]') : null;
    const path = link ? link.getAttribute('href') : '';
    if (!path.startsWith('/')) return;
    e.preventDefault();
    Promise.resolve().then(() => window.VTHost.invoke('open_site', { path })).catch(() => {});
  });
}

function updateUrl() {
  if (!S.ui) return;
  let address = `/${window.LANG}/wall?p=${S.sid}&m=${S.map}&s=${S.speed}&v=${S.view}&f=${S.fire ? 1 : 0}&u=${S.util ? 1 : 0}`;
  if (!S.hud) address += '&h=0';
  if (S.hide.size) address += '&x=' + [...S.hide].join(',');
  try {
    window.history.replaceState(null, '', address);
  } catch (err) {
    // the address is a convenience for reloads; playback does not depend on it
  }
}

/* ---------- host link ---------- */

// A refused registration leaves the page as it started: playing, and deaf to that event.
function listen(event, handler) {
  new Promise((resolve) => resolve(window.VTHost.listen(event, handler))).catch(() => {});
}

function onWallSet(payload) {
  const p = payload && typeof payload === 'object' ? payload : {};
  if (p.speed != null && p.speed !== 0) S.speed = p.speed;
  if (p.view != null && p.view !== '') S.view = p.view === 'all' ? 'all' : 'solo';
  for (const key of ['fire', 'util', 'hud']) if (typeof p[key] === 'boolean') S[key] = p[key];
  if (Array.isArray(p.x)) S.hide = new Set(p.x.filter((name) => EL.includes(name)));
  if (p.q && typeof p.q === 'object') {
    const perf = perfFrom(p.q);
    for (const key of Object.keys(S.perf)) if (key in p.q) S.perf[key] = perf[key];
  }
  applyShow();
  applyPerf();
  return choose(p.sid, p.map, true).catch(() => {});
}

async function start() {
  clock();
  setInterval(clock, CLOCK_EVERY);
  try {
    D0 = await json('index.json');
  } catch (err) {
    D0 = null;
  }
  if (!D0 || !Array.isArray(D0.pros) || !D0.pros.length) {
    D0 = null;
    showLoadError();
    return;
  }
  if (S.ui) {
    bindPicker();
    setUi(true);
  }
  try {
    await choose(S.sid || D0.pros[0].sid, S.map, !S.ui);
  } catch (err) {
    // an unplayable first round: the loop and the host's events still go on
  }
  if (S.ui) updateUrl();
  startLoop();
  listen('wall:power', (e) => {
    onBattery = !!(e && e.payload);
    applyPerf();
  });
  if (WALLPAPER) {
    listen('wall:pause', (e) => setPaused(!!(e && e.payload)));
    listen('wall:set', (e) => onWallSet(e ? e.payload : undefined));
  }
}

resize();
applyShow();
window.addEventListener('resize', resize);
start();
