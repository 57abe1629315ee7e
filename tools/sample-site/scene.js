'use strict';
// One simulated round with ten players: who goes where, who dies when and to whom, the shots,
// grenades and jumps. Times are in samples from the first recorded sample; the caller adds i0.

const { Walker } = require('./walker');

const TICKS = 32; // game ticks per sample
const EYE = 58;
const NADE_FLIGHT = { s: [3.5, 5], f: [2.5, 3.5], h: [3, 4], m: [2, 3.2], d: [3, 4.5] };

function tickTime(rng, sample) {
  return sample + rng.int(0, TICKS - 1) / TICKS;
}

function at(samples, t) {
  const j = Math.max(0, Math.min(samples.length - 1, t));
  const a = samples[Math.floor(j)];
  const b = samples[Math.min(samples.length - 1, Math.ceil(j))];
  const u = j - Math.floor(j);
  return [a[0] + (b[0] - a[0]) * u, a[1] + (b[1] - a[1]) * u, a[2] + (b[2] - a[2]) * u];
}

function areaIndex(map, name) {
  const area = map.areas.find((a) => a.name === name);
  return map.live.includes(area) ? area.index : null;
}

// Decides up front who dies at which sample and who killed him, so every walk can stop where
// the player fell. Returns the end sample of the round (exclusive).
function decideDeaths(rng, sides, length, winner, early) {
  const death = new Array(10).fill(Infinity);
  const loser = winner === 'T' ? 'CT' : 'T';
  const team = (side) => sides.map((s, i) => (s === side ? i : -1)).filter((i) => i >= 0);
  const wiped = rng.chance(0.65);
  const loserDead = wiped ? 5 : rng.int(1, 4);
  for (const i of rng.shuffle(team(loser)).slice(0, loserDead)) death[i] = rng.int(10, length - 3);
  for (const i of rng.shuffle(team(winner)).slice(0, rng.int(0, 3))) death[i] = rng.int(10, length - 3);
  if (early) death[early.player] = early.sample;
  let end = length;
  if (wiped) end = Math.min(length, Math.max(...team(loser).map((i) => death[i])) + rng.int(2, 7));
  for (let i = 0; i < 10; i++) if (death[i] >= end - 1 && death[i] !== Infinity) death[i] = Infinity;

  const killer = new Array(10).fill(-1);
  const order = [...death.keys()].filter((i) => death[i] !== Infinity).sort((a, b) => death[a] - death[b]);
  for (const victim of order) {
    const alive = sides.map((s, i) => i).filter((i) => sides[i] !== sides[victim] && death[i] > death[victim]);
    if (!alive.length) { death[victim] = Infinity; continue; }
    killer[victim] = rng.pick(alive);
  }
  return { death, killer, end };
}

function planWalk(map, rng, walker, side, goal, teleport) {
  const speed = rng.range(95, 118);
  walker.wait(rng.int(0, 3));
  if (teleport) {
    walker.limit = teleport.at;
    walker.travelTo(goal, speed);
    walker.hold(teleport.at);
    walker.limit = teleport.limit;
    const here = walker.samples[walker.samples.length - 1];
    const far = map.live.reduce((best, a) =>
      Math.hypot(a.cx - here[0], a.cy - here[1]) > Math.hypot(best.cx - here[0], best.cy - here[1]) ? a : best);
    walker.relocate(far.index);
    walker.travelTo(goal, speed);
  } else {
    walker.travelTo(goal, speed);
  }
  while (!walker.done) {
    walker.hold(rng.int(12, 45));
    if (rng.chance(0.35)) walker.travelTo(rng.pick(map.live).index, speed * (side === 'CT' ? 1 : 0.9));
  }
}

function simulateRound({ map, rng, length, winner, firstSide, early, teleport, oddNades, jumps }) {
  const sides = [];
  for (let i = 0; i < 10; i++) sides.push(i < 5 ? firstSide : firstSide === 'T' ? 'CT' : 'T');
  const { death, killer, end } = decideDeaths(rng, sides, length, winner, early);

  const tSpawn = areaIndex(map, 't_spawn');
  const ctSpawn = areaIndex(map, 'ct_spawn');
  const sites = ['a_site', 'b_site'].map((n) => areaIndex(map, n));
  const target = rng.pick(sites);
  const middle = ['mid', 'a_long', 'b_short', 'a_short'].map((n) => areaIndex(map, n)).filter((i) => i !== null);

  let ctSlot = 0;
  const players = sides.map((side, i) => {
    const count = death[i] === Infinity ? end : death[i] + 1;
    const walker = new Walker(map, rng, side === 'T' ? tSpawn : ctSpawn, count);
    let goal;
    if (side === 'T') goal = rng.chance(0.8) ? target : rng.pick(middle);
    else goal = [sites[0], sites[0], sites[1], sites[1], rng.pick(middle)][ctSlot++];
    const jump = teleport && teleport.player === i ? { at: teleport.sample, limit: count } : null;
    planWalk(map, rng, walker, side, goal, jump);
    return { side, samples: walker.samples, yaws: walker.yaws, killer: killer[i], died: death[i] !== Infinity };
  });

  const shots = [];
  const kills = players.map(() => []);
  players.forEach((victim, v) => {
    if (!victim.died) return;
    const t = victim.samples.length - 1;
    const k = victim.killer;
    const fell = victim.samples[t];
    kills[k].push([t, fell[0], fell[1], fell[2]]);
    const burst = rng.int(2, 6);
    for (let s = 0; s < burst; s++) {
      const time = Math.max(0, t - (burst - 1 - s) * 0.25 - rng.int(0, 3) / TICKS);
      shots.push(shot(rng, k, players[k].samples, time, at(victim.samples, time)));
    }
  });
  players.forEach((p, i) => {
    for (let b = rng.int(0, 3); b > 0; b--) {
      const start = tickTime(rng, rng.int(0, Math.max(0, p.samples.length - 2)));
      const yaw = p.yaws[Math.floor(start)] + rng.range(-0.2, 0.2);
      for (let s = rng.int(1, 5); s > 0; s--) {
        const time = Math.min(p.samples.length - 1, start + s * 0.25);
        const pos = at(p.samples, time);
        const aim = [pos[0] + Math.cos(yaw) * 900, pos[1] + Math.sin(yaw) * 900, pos[2] + rng.range(-40, 60)];
        shots.push(shot(rng, i, p.samples, time, aim));
      }
    }
  });
  shots.sort((a, b) => a[0] - b[0] || a[1] - b[1]);

  const nades = [];
  players.forEach((p, i) => {
    for (let g = rng.int(0, 2); g > 0; g--) {
      if (p.samples.length < 4) break;
      const kind = rng.pick(['s', 's', 'f', 'f', 'm', 'h']);
      nades.push(grenade(map, rng, kind, i, p.samples, tickTime(rng, rng.int(1, p.samples.length - 3))));
    }
  });
  if (oddNades) {
    for (const kind of ['s', 'm', 'f', 'h', 'd']) {
      const i = rng.pick(players.map((p, k) => k).filter((k) => players[k].samples.length >= 4));
      nades.push(grenade(map, rng, kind, i, players[i].samples, tickTime(rng, rng.int(1, players[i].samples.length - 3))));
    }
    // A smoke thrown before the recording began: its throw time is unknown.
    const unseen = grenade(map, rng, 's', 0, players[0].samples, 0);
    unseen[2] = -1;
    nades.push(unseen);
  }
  nades.sort((a, b) => a[6] - b[6]);

  const jumpList = [];
  if (jumps) {
    players.forEach((p, i) => {
      for (let j = rng.int(0, 4); j > 0; j--) {
        if (p.samples.length < 2) break;
        jumpList.push([tickTime(rng, rng.int(0, p.samples.length - 2)), i]);
      }
    });
    jumpList.sort((a, b) => a[0] - b[0] || a[1] - b[1]);
  }
  return { players, kills, shots, nades, jumps: jumpList, end };
}

function shot(rng, shooter, samples, time, aim) {
  const from = at(samples, time);
  const dx = aim[0] - from[0];
  const dy = aim[1] - from[1];
  const yaw = Math.atan2(dy, dx) + rng.range(-0.03, 0.03);
  const down = (from[2] + EYE - (aim[2] + 40)) / Math.max(1, Math.hypot(dx, dy));
  const pitch = Math.round((Math.atan(down) * 180 / Math.PI + rng.range(-1.5, 1.5)) * 10) / 10;
  const byte = ((Math.round((yaw / (2 * Math.PI)) * 256) % 256) + 256) % 256;
  return [time, shooter, Math.round(from[0]), Math.round(from[1]), Math.round(from[2]), byte, pitch];
}

function grenade(map, rng, kind, thrower, samples, time) {
  const from = at(samples, time);
  const near = map.live.filter((a) => Math.hypot(a.cx - from[0], a.cy - from[1]) < 1500);
  const area = rng.pick(near.length ? near : map.live);
  const r = area.rect;
  const x = rng.range(r[0] + 30, r[2] - 30);
  const y = rng.range(r[1] + 30, r[3] - 30);
  let z = area.z;
  if (kind === 'f') z += rng.range(60, 140);
  if (kind === 'h') z += rng.range(0, 40);
  const [lo, hi] = NADE_FLIGHT[kind];
  const det = Math.round((time + rng.range(lo, hi)) * TICKS) / TICKS;
  return [kind, thrower, time, Math.round(from[0]), Math.round(from[1]), Math.round(from[2]), det,
    Math.round(x), Math.round(y), Math.round(z)];
}

module.exports = { simulateRound, TICKS };
