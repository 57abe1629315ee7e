'use strict';
// One browser, one loopback server and one tab per test file; every case starts from a fresh load
// and fails if the page raised an uncaught error or an unhandled rejection.
const { before, after, afterEach } = require('node:test');
const assert = require('node:assert/strict');
const { startServer } = require('./server');
const { launch, newTab, load } = require('./browser');

// Draws two more frames of the state the case left, so a fault that only shows when drawing shows in
// every suite, then lets errors still in flight (a rejected promise, a timer) reach the page's list.
async function settleErrors(page) {
  if (page.isClosed()) return;
  await page.evaluate(() => {
    if (window.__frames) window.__frames.step(2, 100);
    return new Promise((r) => setTimeout(r, 0));
  }).catch(() => {});
}

// The shared after-each check; `pages` returns the pages the case may have used.
function failOnPageErrors(pages) {
  afterEach(async () => {
    const seen = [];
    for (const page of pages()) {
      if (!page) continue;
      await settleErrors(page);
      seen.push(...page.errors.splice(0).map((e) => (e && e.stack) || String(e)));
    }
    assert.deepEqual(seen, [], 'the page raised errors');
  });
}

function harness(data) {
  const h = {};
  before(async () => {
    h.server = await startServer(data);
    h.browser = await launch();
    h.page = await newTab(h.browser);
  });
  after(async () => {
    await h.page.context().close();
    await h.browser.close();
    h.server.close();
  });
  failOnPageErrors(() => [h.page]);
  h.open = (opts) => load(h.page, h.server, opts);
  return h;
}

module.exports = { harness, failOnPageErrors };
