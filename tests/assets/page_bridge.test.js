// The page bridge scripts in a real browser, against a stub of the host's message handler.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { chromium } = require('playwright-core');

const bridgeDir = path.join(__dirname, '..', '..', 'src', 'shell', 'bridge');
const scripts = ['page_bridge.js', 'autostart_bridge.js', 'opener_bridge.js', 'updater_bridge.js']
  .map((name) => fs.readFileSync(path.join(bridgeDir, name), 'utf8'));

// Stands in for the shell's WebKit handler: records every envelope and answers like the host would,
// refusing what the grant refuses.
function installWebkitStub() {
  window.__sent = [];
  const reply = (envelope) => {
    const { id, cmd, args } = envelope;
    if (cmd === 'wall_data') return { id, ok: true, value: { pros: [{ sid: 's1' }], path: args.path } };
    if (cmd === 'apply_wallpaper') return { id, ok: false, error: 'bad choice' };
    if (cmd === 'open_site') throw new Error('the browser could not be started');
    if (cmd === 'no_value') return { id, ok: true };
    // Big answers: the address of the envelope, fetched by the bridge.
    const at = (text) => 'data:application/json,' + encodeURIComponent(text);
    if (cmd === 'fetched') return at(JSON.stringify({ id, ok: true, value: { rows: [1, 2, 3] } }));
    if (cmd === 'fetched_refusal') return at(JSON.stringify({ id, ok: false, error: 'no such file' }));
    if (cmd === 'fetched_broken') return at('{"id":' + id + ',"ok":true,"value":[1,');
    if (cmd === 'fetched_gone') return 'http://127.0.0.1:9/.answers/gone';
    if (cmd === 'wrong_id') return { id: id + 1000, ok: true, value: 1 };
    if (cmd === 'plugin:event|listen' && args.event === 'refused:event') {
      return { id, ok: false, error: 'plugin:event|listen not allowed on window `other`' };
    }
    if (cmd === 'plugin:event|listen' || cmd === 'plugin:event|unlisten') return { id, ok: true, value: args.handler || null };
    const family = /^plugin:(autostart|opener|updater)\|/.exec(cmd);
    if (family) return { id, ok: false, error: cmd + ' not allowed: ' + family[1] + ' is not granted to pages' };
    return { id, ok: false, error: 'Command ' + cmd + ' not found' };
  };
  window.webkit = {
    messageHandlers: {
      vantello: {
        postMessage(envelope) {
          window.__sent.push(JSON.parse(JSON.stringify(envelope)));
          return new Promise((resolve, reject) => {
            setTimeout(() => {
              try { resolve(reply(envelope)); } catch (error) { reject(error); }
            }, 0);
          });
        }
      }
    }
  };
}

let browser;

test.before(async () => {
  browser = await chromium.launch({
    executablePath: '/usr/bin/chromium',
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync']
  });
});

test.after(async () => {
  if (browser) await browser.close();
});

// A page whose own inline script records what it finds of the bridge when it runs.
async function openPage({ stub = installWebkitStub } = {}) {
  const page = await browser.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  if (stub) await page.addInitScript(stub);
  for (const script of scripts) await page.addInitScript({ content: script });
  await page.goto('data:text/html,<script>window.__seenAtStart = typeof (window.VTHost && window.VTHost.invoke)</script>');
  return { page, errors };
}

test('the bridge object is there before the page\'s own scripts', async () => {
  const { page } = await openPage();
  assert.equal(await page.evaluate(() => window.__seenAtStart), 'function');
  assert.deepEqual(await page.evaluate(() => Object.keys(window.VTHost).sort()),
    ['autostart', 'invoke', 'listen', 'opener', 'updater']);
  await page.close();
});

test('invoke resolves with the value and rejects with the exact error text', async () => {
  const { page } = await openPage();
  const result = await page.evaluate(async () => {
    const settle = (p) => p.then((value) => ({ value }), (error) => ({ error, type: typeof error }));
    return {
      data: await settle(VTHost.invoke('wall_data', { path: 'index.json' })),
      refused: await settle(VTHost.invoke('apply_wallpaper', { sid: 's1' })),
      shown: await VTHost.invoke('apply_wallpaper', {}).catch((e) => 'Couldn’t apply: ' + e),
      transportFailure: await settle(VTHost.invoke('open_site', { path: '/en/' })),
      noValue: await settle(VTHost.invoke('no_value')),
      wrongId: await settle(VTHost.invoke('wrong_id', {})),
      unknown: await settle(VTHost.invoke('nope', {})),
      sent: window.__sent
    };
  });
  assert.deepEqual(result.data, { value: { pros: [{ sid: 's1' }], path: 'index.json' } });
  assert.deepEqual(result.refused, { error: 'bad choice', type: 'string' });
  assert.equal(result.shown, 'Couldn’t apply: bad choice');
  assert.deepEqual(result.transportFailure, { error: 'the browser could not be started', type: 'string' });
  assert.deepEqual(result.noValue, { value: null });
  assert.deepEqual(result.wrongId, { error: 'malformed reply from the host for wrong_id', type: 'string' });
  assert.deepEqual(result.unknown, { error: 'Command nope not found', type: 'string' });

  assert.deepEqual(result.sent[0], { id: result.sent[0].id, cmd: 'wall_data', args: { path: 'index.json' } });
  assert.deepEqual(result.sent.find((e) => e.cmd === 'no_value').args, {});
  const ids = result.sent.map((e) => e.id);
  assert.equal(new Set(ids).size, ids.length, 'request ids are unique');
  await page.close();
});

test('a big answer is fetched from the address the host replies with and parsed in the page', async () => {
  const { page } = await openPage();
  const result = await page.evaluate(async () => {
    const settle = (p) => p.then((value) => ({ value }), (error) => ({ error, type: typeof error }));
    return {
      fetched: await settle(VTHost.invoke('fetched', {})),
      refusal: await settle(VTHost.invoke('fetched_refusal', {})),
      broken: await settle(VTHost.invoke('fetched_broken', {})),
      gone: await settle(VTHost.invoke('fetched_gone', {}))
    };
  });
  assert.deepEqual(result.fetched, { value: { rows: [1, 2, 3] } });
  assert.deepEqual(result.refusal, { error: 'no such file', type: 'string' });
  assert.deepEqual(result.broken, { error: 'the command answered with invalid JSON', type: 'string' });
  assert.deepEqual(result.gone, { error: 'malformed reply from the host for fetched_gone', type: 'string' });
  await page.close();
});

test('listen delivers host events with their payload until unlistened', async () => {
  const { page, errors } = await openPage();
  const result = await page.evaluate(async () => {
    const got = [];
    const unlisten = await VTHost.listen('wall:pause', (e) => got.push(['pause', e.payload]));
    VTHost.listen('wall:set', () => { throw new Error('handler failed'); });
    await VTHost.listen('wall:set', (e) => got.push(['set', e.payload]));
    window.__vantelloEvent('wall:pause', true);
    window.__vantelloEvent('wall:set', { sid: 's2', speed: 4 });
    window.__vantelloEvent('wall:power', false);  // nobody listens
    await unlisten();
    window.__vantelloEvent('wall:pause', false);
    await new Promise((resolve) => setTimeout(resolve, 20));
    return { got, sent: window.__sent.map((e) => [e.cmd, e.args]) };
  });
  assert.deepEqual(result.got, [['pause', true], ['set', { sid: 's2', speed: 4 }]]);
  const listens = result.sent.filter(([cmd]) => cmd === 'plugin:event|listen');
  assert.deepEqual(listens.map(([, args]) => args.event), ['wall:pause', 'wall:set', 'wall:set']);
  const unlistens = result.sent.filter(([cmd]) => cmd === 'plugin:event|unlisten');
  assert.deepEqual(unlistens, [['plugin:event|unlisten', { event: 'wall:pause', eventId: listens[0][1].handler }]]);
  assert.deepEqual(errors, ['handler failed'], 'a failing handler is reported and the others still run');
  await page.close();
});

test('a refused listener is rejected with the host\'s text and gets no events', async () => {
  const { page } = await openPage();
  const result = await page.evaluate(async () => {
    const got = [];
    const error = await VTHost.listen('refused:event', (e) => got.push(e.payload)).catch((e) => e);
    window.__vantelloEvent('refused:event', 1);
    return { error, got };
  });
  assert.deepEqual(result, { error: 'plugin:event|listen not allowed on window `other`', got: [] });
  await page.close();
});

test('the launch-at-login, URL-opener and self-updater functions invoke commands the host refuses', async () => {
  const { page } = await openPage();
  const result = await page.evaluate(async () => {
    const calls = {
      'autostart.enable': () => VTHost.autostart.enable(),
      'autostart.disable': () => VTHost.autostart.disable(),
      'autostart.isEnabled': () => VTHost.autostart.isEnabled(),
      'opener.openUrl': () => VTHost.opener.openUrl('https://example.com/'),
      'opener.openPath': () => VTHost.opener.openPath('/etc/passwd'),
      'opener.revealItemInDir': () => VTHost.opener.revealItemInDir('/tmp'),
      'updater.check': () => VTHost.updater.check(),
      'updater.download': () => VTHost.updater.download(),
      'updater.install': () => VTHost.updater.install(),
      'updater.downloadAndInstall': () => VTHost.updater.downloadAndInstall()
    };
    const out = {};
    for (const [name, call] of Object.entries(calls)) {
      out[name] = await call().then(() => 'resolved', (e) => e);
    }
    return { out, sent: window.__sent.map((e) => [e.cmd, e.args]) };
  });
  const expected = {
    'autostart.enable': 'plugin:autostart|enable',
    'autostart.disable': 'plugin:autostart|disable',
    'autostart.isEnabled': 'plugin:autostart|is_enabled',
    'opener.openUrl': 'plugin:opener|open_url',
    'opener.openPath': 'plugin:opener|open_path',
    'opener.revealItemInDir': 'plugin:opener|reveal_item_in_dir',
    'updater.check': 'plugin:updater|check',
    'updater.download': 'plugin:updater|download',
    'updater.install': 'plugin:updater|install',
    'updater.downloadAndInstall': 'plugin:updater|download_and_install'
  };
  assert.deepEqual(result.sent.map(([cmd]) => cmd), Object.values(expected));
  for (const [name, cmd] of Object.entries(expected)) {
    assert.match(result.out[name], new RegExp('^' + cmd.replace(/[|]/g, '\\|') + ' not allowed: '), name);
  }
  assert.deepEqual(result.sent[3][1], { url: 'https://example.com/', with: null });
  await page.close();
});

test('a transport set by the page replaces the WebKit handler; without either, invoke rejects', async () => {
  const stubbed = await openPage({
    stub: () => {
      window.__vantelloTransport = (envelope) => Promise.resolve({ id: envelope.id, ok: true, value: envelope.cmd });
    }
  });
  assert.equal(await stubbed.page.evaluate(() => VTHost.invoke('wall_data', { path: 'x' })), 'wall_data');
  await stubbed.page.close();

  const bare = await openPage({ stub: null });
  assert.equal(await bare.page.evaluate(() => VTHost.invoke('wall_data', {}).catch((e) => e)),
    'no host to invoke wall_data');
  await bare.page.close();
});
