'use strict';
// Synthetic map layouts: rectangular areas (spawns, bomb sites, mid, connectors) joined by
// corridors, on two or three height levels. Every map id gets its own variation of one
// attack/defence template, so the point clouds look like different maps from above while the
// players' paths can walk on exactly the surfaces the clouds show.

const CELL = 1000;

// Template areas on a 5 x 5 grid of cells: [name, column, row, width, height, kind, region].
const AREAS = [
  ['t_spawn', 2.0, 0.1, 820, 460, 'spawn', 't'],
  ['a_main', 0.7, 1.0, 360, 320, 'room', 't'],
  ['b_main', 3.4, 1.0, 360, 360, 'room', 't'],
  ['mid', 2.0, 2.0, 320, 720, 'open', 'mid'],
  ['a_site', 0.6, 3.2, 820, 660, 'site', 'ct'],
  ['b_site', 3.5, 3.3, 760, 720, 'site', 'ct'],
  ['ct_spawn', 2.0, 4.2, 660, 420, 'spawn', 'ct'],
  ['a_short', 1.2, 2.4, 260, 260, 'room', 'mid'],
  ['b_short', 2.9, 2.5, 270, 270, 'room', 'mid'],
  ['a_long', 0.0, 2.0, 270, 620, 'open', 'mid'],
  ['b_back', 4.3, 3.9, 300, 300, 'room', 'ct'],
  ['t_mid', 2.0, 1.0, 300, 300, 'room', 't'],
];

// Template corridors: [from, to, optional group]. A group is kept or dropped as a whole so no
// area is left as a dead end by accident.
const CORRIDORS = [
  ['t_spawn', 't_mid'], ['t_mid', 'mid'], ['t_spawn', 'a_main'], ['t_spawn', 'b_main'],
  ['a_main', 'a_long'], ['a_long', 'a_site'], ['b_main', 'b_site'], ['a_site', 'ct_spawn'],
  ['b_site', 'ct_spawn'], ['mid', 'a_short'], ['a_short', 'a_site'],
  ['mid', 'b_short', 'b_short'], ['b_short', 'b_site', 'b_short'],
  ['b_site', 'b_back', 'b_back'], ['b_back', 'ct_spawn', 'b_back'],
  ['mid', 'ct_spawn', 'mid_ct'], ['t_mid', 'a_main', 'tm_a'], ['t_mid', 'b_main', 'tm_b'],
  ['a_main', 'a_short', 'a_connector'],
];

function inRect(r, x, y) {
  return x >= r[0] && x <= r[2] && y >= r[1] && y <= r[3];
}

function buildMap(id, rng) {
  const mirror = rng.chance(0.5);
  const swap = rng.chance(0.4);
  const flip = rng.chance(0.3);
  const ox = Math.round(rng.range(-3200, -1600));
  const oy = Math.round(rng.range(-3000, -1400));
  const baseZ = Math.round(rng.range(-320, 80));
  const levelCount = rng.chance(0.6) ? 3 : 2;
  const levels = [baseZ, baseZ + rng.int(96, 150), baseZ + rng.int(210, 290)].slice(0, levelCount);
  const regionLevel = { t: rng.int(0, levelCount - 1), mid: rng.int(0, levelCount - 1), ct: rng.int(0, levelCount - 1) };

  const areas = AREAS.map(([name, col, row, w, h, kind, region], index) => {
    let c = col + rng.range(-0.18, 0.18);
    let r = row + rng.range(-0.15, 0.15);
    if (mirror) c = 4 - c;
    if (flip) r = 4.3 - r;
    let width = w * rng.range(0.8, 1.25);
    let height = h * rng.range(0.8, 1.25);
    if (swap) { [c, r] = [r, c]; [width, height] = [height, width]; }
    const cx = Math.round(ox + c * CELL);
    const cy = Math.round(oy + r * CELL);
    let level = regionLevel[region];
    if (rng.chance(0.3)) level = Math.max(0, Math.min(levelCount - 1, level + (rng.chance(0.5) ? 1 : -1)));
    const rect = [cx - width / 2, cy - height / 2, cx + width / 2, cy + height / 2].map(Math.round);
    return { index, name, kind, cx, cy, rect, z: levels[level], boxes: makeBoxes(rng, rect, kind) };
  });
  const byName = new Map(areas.map((a) => [a.name, a]));

  const dropped = new Set();
  for (const [, , group] of CORRIDORS) {
    if (group && !dropped.has(group) && rng.chance(0.3)) dropped.add(group);
  }
  const corridors = CORRIDORS.filter(([, , group]) => !group || !dropped.has(group)).map(([from, to]) => {
    const a = byName.get(from);
    const b = byName.get(to);
    return makeCorridor(rng, a, b);
  });
  const used = new Set(corridors.flatMap((c) => [c.a, c.b]));
  const live = areas.filter((a) => used.has(a.index));
  return { id, areas, live, corridors };
}

function makeBoxes(rng, rect, kind) {
  const count = kind === 'site' ? rng.int(3, 6) : kind === 'spawn' || kind === 'open' ? rng.int(0, 2) : 0;
  const boxes = [];
  for (let i = 0; i < count; i++) {
    const s = rng.range(60, 150);
    const t = rng.range(60, 150);
    const x = rng.range(rect[0] + 60, rect[2] - 60 - s);
    const y = rng.range(rect[1] + 60, rect[3] - 60 - t);
    if (x < rect[0] || y < rect[1]) continue;
    boxes.push([x, y, x + s, y + t].map(Math.round));
  }
  return boxes;
}

// An L-shaped (or straight) corridor from one area's centre to the other's; its floor ramps
// between the two heights over the stretch that lies outside both areas.
function makeCorridor(rng, a, b) {
  const width = Math.round(rng.range(150, 260));
  let points;
  if (Math.abs(a.cx - b.cx) < 160) {
    const x = Math.round((a.cx + b.cx) / 2);
    points = [[x, a.cy], [x, b.cy]];
  } else if (Math.abs(a.cy - b.cy) < 160) {
    const y = Math.round((a.cy + b.cy) / 2);
    points = [[a.cx, y], [b.cx, y]];
  } else if (rng.chance(0.5)) {
    points = [[a.cx, a.cy], [b.cx, a.cy], [b.cx, b.cy]];
  } else {
    points = [[a.cx, a.cy], [a.cx, b.cy], [b.cx, b.cy]];
  }
  const lengths = [];
  let total = 0;
  for (let i = 1; i < points.length; i++) {
    const l = Math.hypot(points[i][0] - points[i - 1][0], points[i][1] - points[i - 1][1]);
    lengths.push(l);
    total += l;
  }
  const corridor = { a: a.index, b: b.index, width, points, lengths, total, za: a.z, zb: b.z };
  let exit = 0;
  let enter = total;
  for (let t = 0; t <= total; t += 10) {
    const [x, y] = pointAt(corridor, t);
    if (inRect(a.rect, x, y)) exit = t;
  }
  for (let t = total; t >= 0; t -= 10) {
    const [x, y] = pointAt(corridor, t);
    if (inRect(b.rect, x, y)) enter = t;
  }
  corridor.exit = Math.min(exit, enter);
  corridor.enter = Math.max(exit, enter);
  return corridor;
}

// Point at arc length t along the corridor's centre line, and the unit direction there.
function pointAt(corridor, t) {
  let rest = Math.max(0, Math.min(corridor.total, t));
  for (let i = 0; i < corridor.lengths.length; i++) {
    const l = corridor.lengths[i];
    if (rest <= l || i === corridor.lengths.length - 1) {
      const [x0, y0] = corridor.points[i];
      const [x1, y1] = corridor.points[i + 1];
      const u = l > 0 ? Math.min(1, rest / l) : 0;
      const dx = l > 0 ? (x1 - x0) / l : 1;
      const dy = l > 0 ? (y1 - y0) / l : 0;
      return [x0 + (x1 - x0) * u, y0 + (y1 - y0) * u, dx, dy];
    }
    rest -= l;
  }
  return [corridor.points[0][0], corridor.points[0][1], 1, 0];
}

function corridorZ(corridor, t) {
  if (t <= corridor.exit) return corridor.za;
  if (t >= corridor.enter) return corridor.zb;
  const u = (t - corridor.exit) / (corridor.enter - corridor.exit);
  return corridor.za + (corridor.zb - corridor.za) * u;
}

function inBox(area, x, y) {
  return area.boxes.some((b) => inRect(b, x, y));
}

function randomSpot(rng, area, margin = 40) {
  const r = area.rect;
  for (let tries = 0; tries < 50; tries++) {
    const x = rng.range(r[0] + margin, r[2] - margin);
    const y = rng.range(r[1] + margin, r[3] - margin);
    if (!inBox(area, x - 20, y - 20) && !inBox(area, x + 20, y + 20) && !inBox(area, x, y)) return [x, y, area.z];
  }
  return [area.cx, area.cy, area.z];
}

// The point cloud: floor points where players can stand, spread evenly over the walkable
// surface (boxes on the sites stay empty, so they read as crates from above).
function buildCloud(map, rng, count) {
  const surfaces = [];
  for (const area of map.live) {
    const r = area.rect;
    surfaces.push({ weight: (r[2] - r[0]) * (r[3] - r[1]), area });
  }
  for (const c of map.corridors) surfaces.push({ weight: c.total * c.width, corridor: c });
  const totalWeight = surfaces.reduce((s, p) => s + p.weight, 0);
  const areas = map.areas;
  const pts = [];
  while (pts.length < count * 3) {
    let pick = rng.next() * totalWeight;
    let surface = surfaces[surfaces.length - 1];
    for (const p of surfaces) {
      if (pick < p.weight) { surface = p; break; }
      pick -= p.weight;
    }
    let x, y, z;
    if (surface.area) {
      const r = surface.area.rect;
      x = rng.range(r[0], r[2]);
      y = rng.range(r[1], r[3]);
      if (inBox(surface.area, x, y)) continue;
      z = surface.area.z;
    } else {
      const c = surface.corridor;
      const t = rng.next() * c.total;
      const off = (rng.next() - 0.5) * c.width;
      const [px, py, dx, dy] = pointAt(c, t);
      x = px - dy * off;
      y = py + dx * off;
      if (inRect(areas[c.a].rect, x, y) || inRect(areas[c.b].rect, x, y)) continue;
      z = corridorZ(c, t);
    }
    pts.push(Math.round(x), Math.round(y), Math.round(z + rng.range(0, 2)));
  }
  const lo = [Infinity, Infinity, Infinity];
  const hi = [-Infinity, -Infinity, -Infinity];
  for (let i = 0; i < pts.length; i += 3) {
    for (let k = 0; k < 3; k++) {
      if (pts[i + k] < lo[k]) lo[k] = pts[i + k];
      if (pts[i + k] > hi[k]) hi[k] = pts[i + k];
    }
  }
  return { lo, hi, pts };
}

module.exports = { buildMap, buildCloud, pointAt, corridorZ, randomSpot, inRect };
