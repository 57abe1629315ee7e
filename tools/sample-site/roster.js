'use strict';
// The made-up pros, teams and events of the sample site. Fixed, not drawn from the seed, so
// tests can name a pro; only the geometry and the rounds change with the seed.

// Map ids with a point cloud. de_basalt has no display name of its own in the picker.
const MAP_IDS = ['de_mirage', 'de_inferno', 'de_nuke', 'de_ancient', 'de_basalt'];

const TEAMS = ['Northwind', 'Halcyon', 'Ironclad', 'Sable', 'Quarry Five', 'Lanternfish'];

const EVENTS = [
  ['Glacier Invitational 2022', 2022],
  ['Harbour Open 2023', 2023],
  ['Northern Masters 2024', 2024],
  ['Basalt Cup Season 3', 2024],
  ['Meridian Major 2025', 2025],
];

// `maps` lists the round counts in the order the index file writes them (deliberately not the
// display order). Odd cases the page must survive are marked on the pro they belong to.
const PROS = [
  { sid: '76561198040119201', name: 'Vantor', team: 'Northwind',
    maps: [['de_nuke', 8], ['de_mirage', 16], ['de_inferno', 12]], showcase: 'de_mirage' },
  { sid: '76561198040119202', name: 'Kestrel', team: 'Halcyon',
    maps: [['de_nuke', 8], ['de_mirage', 14], ['de_ancient', 8]], blankNote: 'de_ancient' },
  { sid: '76561198040119203', name: 'oblique',
    maps: [['de_inferno', 9], ['de_basalt', 7]] },
  { sid: '76561198040119204', name: 'Tamsin', team: 'Ironclad',
    maps: [['de_ancient', 12]] },
  { sid: '76561198040119205', name: 'rho', team: 'Northwind',
    maps: [['de_basalt', 6], ['de_mirage', 10]], undated: 'de_basalt' },
  { sid: '76561198040119206', name: 'Pellucid', team: 'Halcyon',
    maps: [['de_inferno', 5], ['de_nuke', 10]], missing: 'de_nuke' },
  { sid: '76561198040119207', name: 'Marrow', team: 'Sable',
    maps: [['de_mirage', 0], ['de_basalt', 12]] },
  { sid: '76561198040119208', name: 'quill', team: 'Ironclad',
    maps: [['de_mirage', 7], ['de_inferno', 5], ['de_ancient', 7]] },
  { sid: '76561198040119209', name: 'Saffa', team: 'Sable',
    maps: [['de_inferno', 6], ['de_ancient', 5]],
    single: { map: 'de_inferno', round: 1 }, teleport: { map: 'de_inferno', round: 3 } },
];

module.exports = { MAP_IDS, TEAMS, EVENTS, PROS };
