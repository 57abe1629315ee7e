'use strict';
// The loopback site must answer like the real one, and its faults must look to a client like
// the failures they stand for.

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const { spawn } = require('node:child_process');
const { writeTree } = require('../../tools/sample-site/generate');
const { start } = require('../../tools/sample-site/serve');

const root = fs.mkdtempSync(path.join(os.tmpdir(), 'sample-site-test-'));
const files = writeTree(root);
test.after(() => fs.rmSync(root, { recursive: true, force: true }));

// A raw GET, so the client neither follows nor normalises anything. `complete` is false when
// the connection dropped before the declared body arrived; `stalled` when nothing came back.
function get(url, wait = 2000) {
  return new Promise((resolve) => {
    const req = http.get(url, { agent: false }, (res) => {
      const chunks = [];
      res.on('data', (c) => chunks.push(c));
      res.on('error', () => {});
      res.on('close', () => resolve({
        status: res.statusCode, headers: res.headers, body: Buffer.concat(chunks), complete: res.complete,
      }));
    });
    req.on('error', () => {});
    req.setTimeout(wait, () => {
      req.destroy();
      resolve({ stalled: true });
    });
  });
}

test('serves data files and refuses other names', async () => {
  const site = await start({ root });
  try {
    assert.match(site.url, /^http:\/\/127\.0\.0\.1:\d+$/);
    assert.ok(site.port > 0);
    const list = 'p/76561198040119201/de_mirage.json';
    const ok = await get(`${site.url}/wall/data/${list}`);
    assert.equal(ok.status, 200);
    assert.equal(ok.headers['content-type'], 'application/json');
    assert.equal(Number(ok.headers['content-length']), files.get(list).length);
    assert.ok(ok.body.equals(files.get(list)));

    for (const name of ['p/76561198040119206/de_nuke.json', 'cloud/de_dust2.json', 'index.JSON', 'p/..%2Fx.json',
      'a..b.json', 's/large/1.json', 'cloud']) {
      assert.equal((await get(`${site.url}/wall/data/${name}`)).status, 404, name);
    }
    assert.equal((await get(`${site.url}/index.json`)).status, 404, 'outside the data path');
  } finally {
    await site.close();
  }
});

test('faults per name', async () => {
  const site = await start({ root });
  const name = 'cloud/de_nuke.json';
  const size = files.get(name).length;
  const cases = [
    [{ status: 503 }, (r) => assert.equal(r.status, 503)],
    [{ status: 404 }, (r) => assert.equal(r.status, 404)],
    [{ stall: true }, (r) => assert.ok(r.stalled)],
    [{ breakBody: true }, (r) => {
      assert.equal(Number(r.headers['content-length']), size);
      assert.ok(!r.complete && r.body.length < size);
    }],
    [{ declaredLength: 67108865 }, (r) => {
      assert.equal(r.headers['content-length'], '67108865');
      assert.ok(!r.complete);
    }],
    [{ declaredLength: 10 }, (r) => {
      assert.equal(r.status, 200);
      assert.ok(r.complete);
      assert.ok(r.body.equals(files.get(name).subarray(0, 10)));
    }],
    [null, (r) => assert.ok(r.complete && r.body.equals(files.get(name)))],
  ];
  try {
    for (const [fault, check] of cases) {
      site.setFault(name, fault);
      check(await get(`${site.url}/wall/data/${name}`, fault && fault.stall ? 300 : 2000));
      assert.equal((await get(`${site.url}/wall/data/index.json`)).status, 200, 'other names unaffected');
    }
  } finally {
    await site.close();
  }
});

test('command line: first line names the address, faults from flags', async () => {
  const child = spawn(process.execPath, ['tools/sample-site/serve.js', '--root', root, '--port', '0',
    '--fail', 'index.json=500'], { stdio: ['ignore', 'pipe', 'inherit'] });
  try {
    const line = await new Promise((resolve, reject) => {
      let text = '';
      child.stdout.on('data', (c) => {
        text += c;
        if (text.includes('\n')) resolve(text.split('\n')[0]);
      });
      child.on('exit', () => reject(new Error('server exited')));
    });
    const [, url] = line.match(/^listening on (http:\/\/127\.0\.0\.1:\d+)$/);
    assert.equal((await get(`${url}/wall/data/index.json`)).status, 500);
    assert.equal((await get(`${url}/wall/data/cloud/de_mirage.json`)).status, 200);
  } finally {
    child.kill();
  }
});
