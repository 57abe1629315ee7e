'use strict';
// The sample site's default data set, generated once per process.
const { generate } = require('../../../tools/sample-site/generate');

let cached = null;
function sampleData() {
  if (!cached) cached = generate({ seed: 1 });
  return cached;
}

const SID = {
  vantor: '76561198040119201', kestrel: '76561198040119202', oblique: '76561198040119203',
  pellucid: '76561198040119206', marrow: '76561198040119207',
};

module.exports = { sampleData, SID };
