#!/usr/bin/env node
'use strict';
// Generates the sample replay site: index, point clouds, round lists and scenes, all in the
// formats the maker's site publishes, deterministically from one seed.
//
//   node tools/sample-site/generate.js --out DIR [--seed N] [--large]

const fs = require('node:fs');
const path = require('node:path');
const { createRng } = require('./random');
const { encodePath, encodeYaw, yawByte } = require('./packing');
const { buildMap, buildCloud } = require('./map-layout');
const { simulateRound } = require('./scene');
const { buildLargeScene } = require('./large');
const { MAP_IDS, TEAMS, EVENTS, PROS } = require('./roster');

const DEFAULT_SEED = 1;

function json(value) {
  return Buffer.from(JSON.stringify(value));
}

function pad(n) {
  return String(n).padStart(2, '0');
}

// A whole match, round by round, from the pro's team's point of view: first to 13, with
// overtime in blocks of three rounds a half.
function playMatch(rng) {
  const results = [];
  let us = 0;
  let them = 0;
  let target = 13;
  while (us < target && them < target) {
    const won = rng.chance(0.52);
    if (won) us++; else them++;
    results.push({ won, sc: [us, them] });
    if (us === target - 1 && them === target - 1) target += 3;
  }
  return results;
}

function sideOf(startSide, rnd) {
  const other = startSide === 'T' ? 'CT' : 'T';
  if (rnd <= 12) return startSide;
  if (rnd <= 24) return other;
  return Math.floor((rnd - 25) / 3) % 2 === 0 ? startSide : other;
}

function makeMatches(rng, pro, mapId, count, serial) {
  const matches = [];
  let left = count;
  while (left > 0) {
    const size = Math.min(left, rng.int(3, 8));
    left -= size;
    const [ev, year] = rng.pick(EVENTS);
    const results = playMatch(rng);
    const chosen = rng.shuffle(results.map((r, i) => i + 1)).slice(0, size).sort((a, b) => a - b);
    const match = {
      id: `m${serial.next++}`,
      vs: rng.pick(TEAMS.filter((t) => t !== pro.team)),
      ev, date: `${year}-${pad(rng.int(1, 12))}-${pad(rng.int(1, 28))}`,
      // Older recordings have no jump list.
      jumps: year > 2022,
      startSide: rng.pick(['T', 'CT']),
      note: rng.chance(0.15) ? 'Grand final' : null,
      results, chosen,
    };
    if (pro.undated === mapId && matches.length === 0) { match.ev = null; match.date = null; }
    if (pro.blankNote === mapId && matches.length === 0) match.note = '';
    matches.push(match);
  }
  return matches;
}

function roundList(rng, pro, mapId, count, map, serial) {
  const rounds = [];
  const scenes = [];
  for (const match of makeMatches(rng, pro, mapId, count, serial)) {
    for (const rnd of match.chosen) {
      const index = rounds.length;
      const { won, sc } = match.results[rnd - 1];
      const side = sideOf(match.startSide, rnd);
      const other = side === 'T' ? 'CT' : 'T';
      const ourSlotsFirst = rng.chance(0.5);
      const me = rng.int(0, 4) + (ourSlotsFirst ? 0 : 5);
      const i0 = rng.chance(0.12) ? -2 : 0;
      const oddOne = (odd) => odd && odd.map === mapId && odd.round === index;
      const sim = simulateRound({
        map, rng,
        length: rng.int(70, 230),
        winner: won ? side : other,
        firstSide: ourSlotsFirst ? side : other,
        early: oddOne(pro.single) ? { player: me, sample: 0 } : null,
        teleport: oddOne(pro.teleport) ? { player: me, sample: rng.int(20, 40) } : null,
        oddNades: (pro.showcase === mapId && index === 0) || rng.chance(0.1),
        jumps: match.jumps,
      });
      const mine = sim.players[me];
      const entry = { p: encodePath(mine.samples), i0 };
      if (!rng.chance(0.15) || index === 0) entry.y = encodeYaw(mine.yaws.map(yawByte));
      entry.k = sim.kills[me].map(([t, x, y, z]) => [t + i0, x, y, z]);
      entry.d = mine.died ? mine.killer : -1;
      const dropScene = rng.chance(0.06);
      const withScene = index === 0 || oddOne(pro.single) || oddOne(pro.teleport) || !dropScene;
      if (withScene) entry.s = `${match.id}/${rnd}`;
      entry.me = me;
      if (match.ev !== null) entry.ev = match.ev;
      if (match.date !== null) entry.date = match.date;
      Object.assign(entry, { side, won, rnd, sc, vs: match.vs });
      if (rnd > 24) entry.w = 'OT';
      else if (match.note !== null) entry.w = match.note;
      rounds.push(entry);
      if (withScene) scenes.push([`s/${entry.s}.json`, sceneFile(sim, i0)]);
    }
  }
  return { rounds, scenes };
}

function sceneFile(sim, i0) {
  const scene = {
    pl: sim.players.map((p) => ({
      p: encodePath(p.samples), i0, n: p.samples.length, side: p.side, d: p.died ? p.killer : -1,
    })),
    sh: sim.shots.map(([t, ...rest]) => [t + i0, ...rest]),
    nd: sim.nades.map((g) => [g[0], g[1], g[2] < 0 ? g[2] : g[2] + i0, ...g.slice(3, 6), g[6] + i0, ...g.slice(7)]),
  };
  if (sim.jumps.length) scene.jp = sim.jumps.map(([t, i]) => [t + i0, i]);
  return scene;
}

function generate({ seed = DEFAULT_SEED, large = false } = {}) {
  const root = createRng(seed);
  const files = new Map();
  const maps = new Map(MAP_IDS.map((id) => [id, buildMap(id, root.fork(`map:${id}`))]));

  files.set('index.json', json({
    pros: PROS.map((pro) => {
      const entry = { sid: pro.sid, name: pro.name };
      if (pro.team) entry.team = pro.team;
      entry.maps = Object.fromEntries(pro.maps);
      return entry;
    }),
  }));

  for (const [id, map] of maps) {
    const rng = root.fork(`cloud:${id}`);
    files.set(`cloud/${id}.json`, json(buildCloud(map, rng, rng.int(24000, 36000))));
  }

  const serial = { next: 10401 };
  const scenes = [];
  for (const pro of PROS) {
    for (const [mapId, count] of pro.maps) {
      const list = roundList(root.fork(`rounds:${pro.sid}:${mapId}`), pro, mapId, count, maps.get(mapId), serial);
      // This pro's list is missing on the site: the server answers 404 for it.
      if (pro.missing === mapId) continue;
      files.set(`p/${pro.sid}/${mapId}.json`, json({ name: pro.name, map: mapId, rounds: list.rounds }));
      scenes.push(...list.scenes);
    }
  }
  for (const [name, scene] of scenes) files.set(name, json(scene));

  if (large) files.set('s/large/1.json', json(buildLargeScene(maps.get('de_mirage'), root.fork('large'))));
  return files;
}

function writeTree(dir, opts = {}) {
  const files = generate(opts);
  for (const [name, bytes] of files) {
    const target = path.join(dir, ...name.split('/'));
    fs.mkdirSync(path.dirname(target), { recursive: true });
    fs.writeFileSync(target, bytes);
  }
  return files;
}

function parseArgs(argv) {
  const opts = { out: null, seed: DEFAULT_SEED, large: false };
  for (let i = 0; i < argv.length; i++) {
    const arg = argv[i];
    if (arg === '--out') opts.out = argv[++i];
    else if (arg === '--seed') opts.seed = Number(argv[++i]);
    else if (arg === '--large') opts.large = true;
    else throw new Error(`unknown argument: ${arg}`);
  }
  if (!opts.out) throw new Error('missing --out DIR');
  if (!Number.isInteger(opts.seed)) throw new Error('--seed needs a whole number');
  return opts;
}

if (require.main === module) {
  let opts;
  try {
    opts = parseArgs(process.argv.slice(2));
  } catch (err) {
    console.error(`${err.message}\nusage: node tools/sample-site/generate.js --out DIR [--seed N] [--large]`);
    process.exit(2);
  }
  const started = Date.now();
  const files = writeTree(opts.out, opts);
  let bytes = 0;
  for (const b of files.values()) bytes += b.length;
  console.log(`wrote ${files.size} files, ${bytes} bytes, to ${opts.out} in ${Date.now() - started} ms`);
}

module.exports = { generate, writeTree, DEFAULT_SEED };
