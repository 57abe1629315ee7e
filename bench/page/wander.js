'use strict';
// A wandering path of `samples` positions inside the benchmark map, different for every seed.
function wander(seed, samples) {
  let x = -1500 + (seed * 97) % 3000, y = -1500 + (seed * 61) % 3000, a = seed;
  return Array.from({ length: samples }, () => {
    a += Math.sin(seed + x * 0.01) * 0.7;
    x = Math.max(-2000, Math.min(2000, x + Math.cos(a) * 60));
    y = Math.max(-2000, Math.min(2000, y + Math.sin(a) * 60));
    return [Math.round(x), Math.round(y), 0];
  });
}

module.exports = { wander };
