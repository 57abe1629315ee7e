'use strict';
// Small replay data sets in the site's file formats, built to show one case each.

// Packs game positions [[x, y, z], ...] into the path text form.
function pathText(points) {
  const buf = Buffer.alloc(points.length * 6);
  points.forEach(([x, y, z], i) => {
    buf.writeInt16LE(x, 6 * i);
    buf.writeInt16LE(y, 6 * i + 2);
    buf.writeInt16LE(z, 6 * i + 4);
  });
  return buf.toString('base64');
}

function yawText(bytes) {
  return Buffer.from(bytes).toString('base64');
}

// A walk of n samples from (x, y) eastwards, 40 units a sample.
function walk(n, x = -500, y = 0, z = 0) {
  return Array.from({ length: n }, (_, i) => [x + 40 * i, y, z]);
}

function round(overrides = {}) {
  const pts = overrides.points || walk(overrides.n || 20);
  const r = {
    p: pathText(pts), i0: 0, y: yawText(pts.map((_, i) => (i * 4) % 256)), k: [[5, -300, 0, 0]], d: 1,
    me: 0, ev: 'IEM Test', date: '2024-05-01', side: 'T', won: true, rnd: 7, sc: [6, 3], vs: 'Rivals', w: '',
    ...overrides,
  };
  delete r.points;
  delete r.n;
  return r;
}

function cloud(lo = [-1000, -1000, 0], hi = [1000, 1000, 200], count = 200) {
  const pts = [];
  for (let i = 0; i < count; i++) pts.push(lo[0] + ((hi[0] - lo[0]) * i) / count, lo[1] + ((hi[1] - lo[1]) * ((i * 7) % count)) / count, 0);
  return { lo, hi, pts };
}

// index: [{sid, name, team, maps: {map: rounds}}]; rounds: {`${sid}/${map}`: [round, ...]}
function dataSet({ pros, rounds = {}, scenes = {}, clouds = {} }) {
  const out = new Map();
  const put = (name, value) => out.set(name, Buffer.from(JSON.stringify(value)));
  put('index.json', { pros });
  const maps = new Set(pros.flatMap((p) => Object.keys(p.maps)));
  for (const map of maps) put(`cloud/${map}.json`, clouds[map] || cloud());
  for (const pro of pros) {
    for (const map of Object.keys(pro.maps)) {
      const list = rounds[`${pro.sid}/${map}`] || Array.from({ length: pro.maps[map] }, (_, i) => round({ rnd: i + 1 }));
      put(`p/${pro.sid}/${map}.json`, { name: pro.name, map, rounds: list });
    }
  }
  for (const [name, scene] of Object.entries(scenes)) put(`s/${name}.json`, scene);
  return out;
}

const TWO_PROS = [
  { sid: '765611', name: 'Aleksib', team: 'NAVI', maps: { de_nuke: 12, de_mirage: 30, de_ancient: 12 } },
  { sid: '765622', name: 'ropz', team: 'FaZe', maps: { de_inferno: 3 } },
];

module.exports = { pathText, yawText, walk, round, cloud, dataSet, TWO_PROS };
