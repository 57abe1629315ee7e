'use strict';
// The sample site's data must read exactly like the maker's files, or the page and end-to-end
// tests that rely on it test the wrong thing.

const test = require('node:test');
const assert = require('node:assert/strict');
const { generate } = require('../../tools/sample-site/generate');
const { isValidDataPath } = require('../../tools/sample-site/data-path');
const { decodePath } = require('../../tools/sample-site/packing');

const files = generate();
const read = (name) => JSON.parse(files.get(name).toString());
const index = read('index.json');
const lists = [...files.keys()].filter((n) => n.startsWith('p/')).map((n) => ({ file: n, ...read(n) }));
const rounds = lists.flatMap((l) => l.rounds.map((r) => ({ list: l, ...r })));
const scenes = [...files.keys()].filter((n) => n.startsWith('s/')).map((n) => ({ name: n, ...read(n) }));
const DISPLAY_TABLE = ['de_mirage', 'de_inferno', 'de_nuke', 'de_ancient', 'de_anubis', 'de_dust2',
  'de_train', 'de_overpass', 'de_vertigo', 'de_cache'];
const pathBytes = (text) => Buffer.from(text, 'base64').length;
const byteOrder = (a, b) => (Buffer.compare(Buffer.from(a), Buffer.from(b)));
// Display order of a pro's maps: most rounds first, ties in ascending byte order of the id.
const displayOrder = (maps) => Object.keys(maps).sort(byteOrder).sort((a, b) => maps[b] - maps[a]);

test('data file name rule', () => {
  const cases = [
    ['index.json', true], ['.json', true], ['a'.repeat(194) + '.json', true], ['a'.repeat(195) + '.json', false],
    ['json', false], ['', false], ['/index.json', false], ['p/../x.json', false], ['a..b.json', false],
    ['index.JSON', false], ['index.json ', false], ['p\\x.json', false], ['c:x.json', false], ['a%20.json', false],
    ['a?.json', false], ['a#.json', false], ['a@.json', false], ['é.json', false], ['./index.json', true],
    ['p//x.json', true], ['s/m1-2.x/3_4.json', true],
  ];
  for (const [name, ok] of cases) assert.equal(isValidDataPath(name), ok, JSON.stringify(name));
  for (const name of files.keys()) assert.ok(isValidDataPath(name), name);
});

test('index lists pros with the cases the picker must order', () => {
  const pros = index.pros;
  assert.ok(pros.length >= 8);
  assert.equal(new Set(pros.map((p) => p.sid)).size, pros.length);
  assert.ok(pros.some((p) => !('team' in p)), 'a pro without team');
  assert.ok(pros.filter((p) => typeof p.team === 'string').length >= pros.length - 2);
  assert.ok(pros.some((p) => Object.keys(p.maps).length === 1), 'a pro with one map');
  assert.ok(pros.some((p) => new Set(Object.values(p.maps)).size < Object.keys(p.maps).length), 'equal counts');
  assert.ok(pros.some((p) => Object.keys(p.maps).join() !== Object.keys(p.maps).sort(byteOrder).join()),
    'maps keys written out of byte order');
  for (const pro of pros) {
    for (const [map, count] of Object.entries(pro.maps)) {
      assert.ok(files.has(`cloud/${map}.json`), `cloud for ${map}`);
      const list = `p/${pro.sid}/${map}.json`;
      if (files.has(list)) assert.equal(read(list).rounds.length, count, list);
    }
  }
  const missing = pros.flatMap((p) => Object.keys(p.maps).filter((m) => !files.has(`p/${p.sid}/${m}.json`))
    .map((m) => ({ pro: p, map: m })));
  assert.equal(missing.length, 1);
  assert.equal(missing[0].map, displayOrder(missing[0].pro.maps)[0], 'the missing list is the first map shown');
  assert.notEqual(missing[0].pro.sid, pros[0].sid, 'the default pro plays');
});

test('point clouds match their bounds', () => {
  const clouds = [...files.keys()].filter((n) => n.startsWith('cloud/'));
  assert.ok(clouds.length >= 5);
  const ids = clouds.map((n) => n.slice(6, -5));
  assert.ok(ids.filter((id) => DISPLAY_TABLE.includes(id)).length >= 4);
  assert.ok(ids.some((id) => !DISPLAY_TABLE.includes(id)));
  for (const name of clouds) {
    const { lo, hi, pts } = read(name);
    assert.equal(pts.length % 3, 0);
    assert.ok(pts.length / 3 >= 20000 && pts.length / 3 <= 60000, `${name}: ${pts.length / 3} points`);
    const levels = new Set();
    for (let i = 0; i < pts.length; i += 3) {
      for (let k = 0; k < 3; k++) assert.ok(pts[i + k] >= lo[k] && pts[i + k] <= hi[k], `${name} point ${i / 3}`);
      levels.add(Math.round(pts[i + 2] / 50));
    }
    assert.ok(levels.size >= 2, `${name} has height levels`);
  }
});

function checkPath(where, text, n) {
  assert.equal(pathBytes(text) % 6, 0, where);
  if (n !== undefined) assert.equal(pathBytes(text) / 6, n, `${where}: n`);
}

test('round lists follow the round entry format', () => {
  assert.ok(lists.some((l) => l.rounds.length === 0), 'an empty round list');
  for (const list of lists) {
    const [, sid, file] = list.file.split('/');
    assert.equal(list.map, file.slice(0, -5));
    assert.equal(list.name, index.pros.find((p) => p.sid === sid).name, list.file);
    if (list.rounds.length) assert.ok(list.rounds.length >= 5 && list.rounds.length <= 40, list.file);
  }
  for (const r of rounds) {
    const where = `${r.list.file} rnd ${r.rnd}`;
    checkPath(where, r.p);
    const n = pathBytes(r.p) / 6;
    assert.ok(n >= 1, where);
    if (r.y !== undefined) assert.equal(Buffer.from(r.y, 'base64').length, n, `${where}: yaw per sample`);
    assert.ok(['T', 'CT'].includes(r.side));
    assert.equal(typeof r.won, 'boolean');
    assert.ok(Number.isInteger(r.rnd) && r.rnd >= 1);
    assert.ok(r.sc.length === 2 && r.sc.every(Number.isInteger));
    assert.equal(typeof r.vs, 'string');
    assert.equal(typeof r.d, 'number');
    assert.ok(Number.isInteger(r.me) && r.me >= 0 && r.me < 10);
    for (const kill of r.k) {
      assert.equal(kill.length, 4);
      assert.ok(kill[0] >= r.i0 && kill[0] <= r.i0 + n - 1, `${where}: kill inside the path`);
    }
    if (r.s !== undefined) {
      assert.ok(files.has(`s/${r.s}.json`), `${where}: scene ${r.s}`);
      const player = read(`s/${r.s}.json`).pl[r.me];
      assert.deepEqual([player.p, player.i0, player.side], [r.p, r.i0, r.side], `${where}: pro in his scene`);
      assert.equal(player.d >= 0, r.d >= 0);
    }
  }
  const kinds = (key) => new Set(rounds.map((r) => r[key] === undefined ? 'absent' : typeof r[key]));
  for (const key of ['y', 's', 'w', 'ev']) assert.deepEqual([...kinds(key)].sort(), ['absent', 'string'], key);
  assert.ok(rounds.some((r) => r.w === ''), 'an empty w');
  assert.ok(rounds.some((r) => pathBytes(r.p) === 6), 'a round of one sample');
  assert.ok(rounds.some((r) => r.d < 0) && rounds.some((r) => r.d >= 0));
});

test('paths move at running speed on the map', () => {
  const clouds = new Map();
  const near = (map, [x, y, z]) => {
    if (!clouds.has(map)) {
      const grid = new Map();
      const { pts } = read(`cloud/${map}.json`);
      for (let i = 0; i < pts.length; i += 3) {
        const key = `${Math.floor(pts[i] / 100)},${Math.floor(pts[i + 1] / 100)}`;
        if (!grid.has(key)) grid.set(key, []);
        grid.get(key).push(pts.slice(i, i + 3));
      }
      clouds.set(map, grid);
    }
    const grid = clouds.get(map);
    const gx = Math.floor(x / 100);
    const gy = Math.floor(y / 100);
    for (let i = -1; i <= 1; i++) {
      for (let j = -1; j <= 1; j++) {
        for (const p of grid.get(`${gx + i},${gy + j}`) || []) {
          if (Math.hypot(p[0] - x, p[1] - y) < 100 && Math.abs(p[2] - z) < 40) return true;
        }
      }
    }
    return false;
  };
  let leaps = 0;
  for (const r of rounds) {
    const path = decodePath(r.p);
    for (let j = 1; j < path.length; j++) {
      const step = Math.hypot(path[j][0] - path[j - 1][0], path[j][1] - path[j - 1][1]);
      if (step > 600) leaps++;
      else assert.ok(step <= 135, `${r.list.file} rnd ${r.rnd}: ${step} units in one sample`);
    }
    for (const sample of path) assert.ok(near(r.list.map, sample), `${r.list.file} rnd ${r.rnd}: off the map at ${sample}`);
  }
  assert.equal(leaps, 1, 'one path jumps more than 600 units');
});

test('scenes follow the scene format', () => {
  const nadeKinds = new Set();
  let unseenThrows = 0;
  for (const scene of scenes) {
    const where = scene.name;
    assert.equal(scene.pl.length, 10, where);
    const span = scene.pl.map((p, i) => {
      checkPath(`${where} player ${i}`, p.p, p.n);
      assert.ok(['T', 'CT'].includes(p.side));
      assert.equal(typeof p.d, 'number');
      return [p.i0, p.i0 + p.n - 1];
    });
    assert.deepEqual(scene.pl.map((p) => p.side).sort(), ['CT', 'CT', 'CT', 'CT', 'CT', 'T', 'T', 'T', 'T', 'T']);
    for (const s of scene.sh) {
      assert.equal(s.length, 7, where);
      assert.ok(s.every((v) => typeof v === 'number'));
      assert.ok(Number.isInteger(s[1]) && s[1] >= 0 && s[1] < 10, `${where}: shooter`);
      assert.ok(Number.isInteger(s[5]) && s[5] >= 0 && s[5] <= 255, `${where}: yaw byte`);
    }
    for (const g of scene.nd) {
      assert.equal(g.length, 10, where);
      assert.equal(typeof g[0], 'string');
      assert.ok(g.slice(1).every((v) => typeof v === 'number'));
      assert.ok(Number.isInteger(g[1]) && g[1] >= 0 && g[1] < 10, `${where}: thrower`);
      nadeKinds.add(g[0]);
      if (g[2] === -1) unseenThrows++;
      else assert.ok(g[6] > g[2], `${where}: goes off after the throw`);
    }
    for (const [g, i] of scene.jp || []) {
      assert.ok(Number.isInteger(i) && i >= 0 && i < 10, `${where}: jumper`);
      assert.ok(g >= span[i][0] && g <= span[i][1], `${where}: jump inside the jumper's path`);
    }
  }
  for (const kind of ['s', 'm', 'f', 'h']) assert.ok(nadeKinds.has(kind), kind);
  assert.ok(nadeKinds.size > 4, 'a grenade of another kind');
  assert.ok(unseenThrows >= 1, 'a grenade with tThrow -1');
  assert.ok(scenes.some((s) => !('jp' in s)) && scenes.some((s) => 'jp' in s));
});

test('the same seed gives the same bytes, another seed other geometry', () => {
  const again = generate();
  assert.deepEqual([...again.keys()], [...files.keys()]);
  for (const [name, bytes] of files) assert.ok(bytes.equals(again.get(name)), name);
  const other = generate({ seed: 2 });
  assert.equal(other.get('index.json').toString(), files.get('index.json').toString());
  assert.ok(!other.get('cloud/de_mirage.json').equals(files.get('cloud/de_mirage.json')));
});
