'use strict';
// One browser and one loopback server per test file.
const { before, after } = require('node:test');
const { startServer } = require('./server');
const { launch } = require('./browser');

function harness(data) {
  const h = {};
  before(async () => {
    h.server = await startServer(data);
    h.browser = await launch();
  });
  after(async () => {
    await h.browser.close();
    h.server.close();
  });
  return h;
}

module.exports = { harness };
