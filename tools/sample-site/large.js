'use strict';
// A scene-shaped file of about 50 MB: ten very long paths and hundreds of thousands of shots,
// for timing the data service on a big download and parse. Not a playable round.

const { Walker } = require('./walker');
const { encodePath } = require('./packing');

const SAMPLES = 150000;
const SHOTS = 930000;
const NADES = 40000;
const JUMPS = 60000;

function buildLargeScene(map, rng) {
  const pl = [];
  const paths = [];
  for (let i = 0; i < 10; i++) {
    const walker = new Walker(map, rng, rng.pick(map.live).index, SAMPLES);
    while (!walker.done) {
      walker.travelTo(rng.pick(map.live).index, rng.range(95, 118));
      walker.hold(rng.int(10, 40));
    }
    paths.push(walker.samples);
    pl.push({ p: encodePath(walker.samples), i0: 0, n: walker.samples.length, side: i < 5 ? 'T' : 'CT', d: -1 });
  }
  const times = (count) => Array.from({ length: count }, () => rng.int(0, (SAMPLES - 1) * 32) / 32).sort((a, b) => a - b);
  const sh = times(SHOTS).map((t) => {
    const i = rng.int(0, 9);
    const [x, y, z] = paths[i][Math.floor(t)];
    return [t, i, x, y, z, rng.int(0, 255), Math.round(rng.range(-20, 30) * 10) / 10];
  });
  const kinds = ['s', 'm', 'f', 'h'];
  const nd = times(NADES).map((t) => {
    const i = rng.int(0, 9);
    const [x, y, z] = paths[i][Math.floor(t)];
    return [rng.pick(kinds), i, t, x, y, z, t + 3, x + rng.int(-600, 600), y + rng.int(-600, 600), z];
  });
  const jp = times(JUMPS).map((t) => [t, rng.int(0, 9)]);
  return { pl, sh, nd, jp };
}

module.exports = { buildLargeScene };
