'use strict';
// The icon script makes all five packaging icons from the page icon, and the committed ones are
// exactly what it makes.

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawnSync } = require('node:child_process');

const repo = path.join(__dirname, '..', '..');
const icons = ['32x32.png', '128x128.png', '128x128@2x.png', 'icon.icns', 'icon.ico'];

// Pixel size each icns entry type stands for.
const icnsSizes = {
  icp4: 16, icp5: 32, ic11: 32, ic12: 64, ic07: 128, ic13: 256, ic08: 256, ic14: 512, ic09: 512,
};

function pngSize(data) {
  assert.ok(data.subarray(0, 8).equals(Buffer.from('89504e470d0a1a0a', 'hex')), 'not a PNG');
  assert.equal(data.toString('latin1', 12, 16), 'IHDR');
  return [data.readUInt32BE(16), data.readUInt32BE(20)];
}

// Every entry in order; fails on a length that does not add up.
function icnsEntries(file) {
  assert.equal(file.toString('latin1', 0, 4), 'icns');
  assert.equal(file.readUInt32BE(4), file.length, 'the header length is the file length');
  const entries = [];
  for (let at = 8; at < file.length;) {
    const type = file.toString('latin1', at, at + 4);
    const length = file.readUInt32BE(at + 4);
    assert.ok(length > 8 && at + length <= file.length, `entry ${type} overruns the file`);
    entries.push({ type, data: file.subarray(at + 8, at + length) });
    at += length;
  }
  return entries;
}

test('the icon script makes the five icons the repository holds', () => {
  const out = fs.mkdtempSync(path.join(os.tmpdir(), 'icons-test-'));
  try {
    const run = spawnSync('sh', [path.join(repo, 'tools', 'make-icons.sh'), out], { encoding: 'utf8' });
    assert.equal(run.status, 0, run.stderr);
    for (const name of icons) {
      const made = fs.readFileSync(path.join(out, name));
      assert.ok(made.equals(fs.readFileSync(path.join(repo, 'icons', name))), `${name} differs from the committed one`);
    }
  } finally {
    fs.rmSync(out, { recursive: true, force: true });
  }
});

test('icon.icns holds one PNG of the right size for each of its types', () => {
  const entries = icnsEntries(fs.readFileSync(path.join(repo, 'icons', 'icon.icns')));
  assert.deepEqual(entries.map((e) => e.type).sort(), Object.keys(icnsSizes).sort());
  for (const { type, data } of entries) {
    const side = icnsSizes[type];
    assert.deepEqual(pngSize(data), [side, side], type);
  }
});
