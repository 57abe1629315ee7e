'use strict';
// Moves one player over a map layout, one position per half-second sample: along corridors
// between areas at running speed, then holding inside an area with short repositioning moves.

const { pointAt, corridorZ, randomSpot } = require('./map-layout');

function neighbours(map, index) {
  const out = [];
  for (const c of map.corridors) {
    if (c.a === index) out.push({ to: c.b, corridor: c, forward: true });
    if (c.b === index) out.push({ to: c.a, corridor: c, forward: false });
  }
  return out;
}

// Shortest route by corridor length, with each corridor's cost jittered per call so players
// headed for one place do not all take the same way.
function findRoute(map, rng, from, to) {
  const cost = new Map([[from, 0]]);
  const via = new Map();
  const open = new Set([from]);
  const weight = new Map(map.corridors.map((c) => [c, c.total * rng.range(0.8, 1.8)]));
  while (open.size) {
    let best = null;
    for (const n of open) if (best === null || cost.get(n) < cost.get(best)) best = n;
    open.delete(best);
    if (best === to) break;
    for (const step of neighbours(map, best)) {
      const c = cost.get(best) + weight.get(step.corridor);
      if (!cost.has(step.to) || c < cost.get(step.to)) {
        cost.set(step.to, c);
        via.set(step.to, { from: best, step });
        open.add(step.to);
      }
    }
  }
  const steps = [];
  for (let n = to; n !== from; n = via.get(n).from) {
    if (!via.has(n)) return [];
    steps.unshift(via.get(n).step);
  }
  return steps;
}

class Walker {
  constructor(map, rng, areaIndex, limit) {
    this.map = map;
    this.rng = rng;
    this.area = areaIndex;
    this.pos = randomSpot(rng, map.areas[areaIndex], 60);
    this.limit = limit;
    this.samples = [];
    this.yaws = [];
    this.heading = rng.range(0, Math.PI * 2);
    this.watch = null;
  }

  get done() {
    return this.samples.length >= this.limit;
  }

  emit(moved) {
    if (this.done) return;
    const rng = this.rng;
    let yaw;
    if (moved) {
      yaw = this.heading + rng.range(-0.12, 0.12) + (rng.chance(0.08) ? rng.range(-0.9, 0.9) : 0);
    } else if (this.watch) {
      yaw = Math.atan2(this.watch[1] - this.pos[1], this.watch[0] - this.pos[0]) + rng.range(-0.35, 0.35);
    } else {
      yaw = this.heading + rng.range(-0.3, 0.3);
    }
    this.samples.push([Math.round(this.pos[0]), Math.round(this.pos[1]), Math.round(this.pos[2])]);
    this.yaws.push(yaw);
  }

  wait(count) {
    for (let i = 0; i < count && !this.done; i++) this.emit(false);
  }

  // Walks through the given points (x, y, z) at `speed` game units per sample; heights follow
  // the points, interpolated by horizontal distance.
  moveThrough(points, speed) {
    const queue = points.slice();
    while (queue.length && !this.done) {
      let budget = speed * this.rng.range(0.9, 1.08);
      let moved = 0;
      while (budget > 0 && queue.length) {
        const [tx, ty, tz] = queue[0];
        const dx = tx - this.pos[0];
        const dy = ty - this.pos[1];
        const d = Math.hypot(dx, dy);
        if (d > 1) this.heading = Math.atan2(dy, dx);
        if (d <= budget) {
          this.pos = [tx, ty, tz];
          budget -= d;
          moved += d;
          queue.shift();
        } else {
          const u = budget / d;
          this.pos = [this.pos[0] + dx * u, this.pos[1] + dy * u, this.pos[2] + (tz - this.pos[2]) * u];
          moved += budget;
          budget = 0;
        }
      }
      this.emit(moved > 8);
    }
  }

  travelTo(target, speed) {
    const steps = findRoute(this.map, this.rng, this.area, target);
    const points = [];
    for (const { corridor, forward } of steps) {
      const offset = this.rng.range(-0.3, 0.3) * corridor.width;
      for (let k = 0; k <= 1; k += 1 / Math.max(1, Math.ceil(corridor.total / 60))) {
        const t = (forward ? k : 1 - k) * corridor.total;
        const [x, y, dx, dy] = pointAt(corridor, t);
        points.push([x - dy * offset, y + dx * offset, corridorZ(corridor, t)]);
      }
    }
    points.push(randomSpot(this.rng, this.map.areas[target], 60));
    this.moveThrough(points, speed);
    this.area = target;
  }

  // Holds an area: short moves to spots inside it, looking towards one of its entrances.
  hold(count) {
    const end = Math.min(this.limit, this.samples.length + count);
    const exits = neighbours(this.map, this.area);
    while (this.samples.length < end) {
      if (exits.length) {
        const exit = this.rng.pick(exits);
        const other = this.map.areas[exit.to];
        this.watch = [other.cx, other.cy];
      }
      this.wait(this.rng.int(2, 9));
      if (this.samples.length >= end) break;
      this.moveThrough([randomSpot(this.rng, this.map.areas[this.area])], this.rng.range(35, 80));
    }
    this.watch = null;
  }

  // Puts the player somewhere else without walking there (a respawn).
  relocate(target) {
    this.area = target;
    this.pos = randomSpot(this.rng, this.map.areas[target], 60);
  }
}

module.exports = { Walker, findRoute };
