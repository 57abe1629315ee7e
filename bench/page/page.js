'use strict';
// Opens the replay page for timing: the host stub of the page tests but real time, real animation
// frames and the real renderer. Every file is served with cross-origin isolation, which gives the
// page's timer 5 µs steps instead of 100 µs; page files found in opts.dir replace the current ones.
const fs = require('node:fs');
const path = require('node:path');
const { stubHost, watchErrors, WALL_INIT } = require('../../tests/page/support/browser');

const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.svg': 'image/svg+xml' };

async function servedFrom(context, origin, dir) {
  await context.route(`${origin}/**`, async (route) => {
    const url = new URL(route.request().url());
    const headers = { 'cross-origin-opener-policy': 'same-origin', 'cross-origin-embedder-policy': 'require-corp' };
    const local = dir && !url.pathname.startsWith('/__data/') ? path.join(dir, path.normalize(url.pathname)) : null;
    if (local && local.startsWith(dir) && fs.existsSync(local) && fs.statSync(local).isFile()) {
      const type = TYPES[path.extname(local)];
      await route.fulfill({ body: fs.readFileSync(local), headers: { ...headers, ...(type ? { 'content-type': type } : {}) } });
      return;
    }
    const response = await route.fetch();
    await route.fulfill({ response, headers: { ...response.headers(), ...headers } });
  });
}

// opts: init, viewport, dir, clock (a Date: Playwright's fake timers stopped there).
async function openBenchPage(browser, server, opts = {}) {
  const context = await browser.newContext({ viewport: opts.viewport || { width: 1280, height: 800 }, timezoneId: 'UTC' });
  await servedFrom(context, server.origin, opts.dir || null);
  const page = watchErrors(await context.newPage());
  if (opts.clock) {
    const at = new Date(opts.clock).getTime();
    await page.clock.install({ time: at - 60000 });
    await page.clock.pauseAt(at);
  }
  await page.addInitScript(stubHost, { init: opts.init || WALL_INIT, seed: 1 });
  await page.goto(`${server.origin}/en/wall.html`);
  await page.waitForFunction(() => typeof start === 'function');
  return page;
}

module.exports = { openBenchPage };
