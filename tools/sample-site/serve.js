#!/usr/bin/env node
'use strict';
// Loopback server for the sample replay site: serves a generated tree at /wall/data/<name>, as
// the maker's site does, with faults that can be switched on per file name.
//
//   node tools/sample-site/serve.js [--root DIR] [--port N] [--fail NAME=STATUS] [--stall NAME]
//                                   [--break NAME] [--wrong-length NAME[=BYTES]]

const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const { isValidDataPath } = require('./data-path');

const DATA_PREFIX = '/wall/data/';
// One byte above the largest body the program accepts, so a bare --wrong-length trips its
// size limit.
const OVERSIZE = 67108865;

function statusHasBody(status) {
  return status >= 200 && status !== 204 && status !== 304;
}

function plain(res, status) {
  const body = Buffer.from(`${status} ${http.STATUS_CODES[status] || ''}\n`);
  const headers = { 'Content-Type': 'text/plain' };
  if (statusHasBody(status)) headers['Content-Length'] = body.length;
  res.writeHead(status, headers);
  res.end(statusHasBody(status) ? body : undefined);
}

// Sends the headers and part of the body, then drops the connection: the client sees a body
// that ends before its declared length.
function sendCut(res, declared, body) {
  res.writeHead(200, { 'Content-Type': 'application/json', 'Content-Length': declared });
  res.write(body, () => res.socket && res.socket.destroy());
}

async function handle(req, res, root, faults) {
  if (req.method !== 'GET' && req.method !== 'HEAD') {
    plain(res, 405);
    return;
  }
  const pathname = req.url.split('?')[0];
  if (!pathname.startsWith(DATA_PREFIX)) {
    plain(res, 404);
    return;
  }
  const name = pathname.slice(DATA_PREFIX.length);
  if (!isValidDataPath(name)) {
    plain(res, 404);
    return;
  }
  const fault = faults.get(name);
  if (fault && fault.status !== undefined) {
    plain(res, fault.status);
    return;
  }
  if (fault && fault.stall) return; // never answered; close() drops the connection
  let body;
  try {
    body = await fs.promises.readFile(path.join(root, ...name.split('/')));
  } catch {
    plain(res, 404);
    return;
  }
  if (fault && fault.breakBody) {
    sendCut(res, body.length, body.subarray(0, Math.floor(body.length / 2)));
  } else if (fault && fault.declaredLength !== undefined) {
    const declared = fault.declaredLength;
    if (declared <= body.length) {
      res.writeHead(200, { 'Content-Type': 'application/json', 'Content-Length': declared });
      res.end(body.subarray(0, declared));
    } else {
      sendCut(res, declared, body);
    }
  } else {
    res.writeHead(200, { 'Content-Type': 'application/json', 'Content-Length': body.length });
    res.end(body);
  }
}

function start({ root, port = 0 }) {
  const faults = new Map();
  const server = http.createServer((req, res) => {
    handle(req, res, root, faults).catch(() => {
      if (!res.headersSent) plain(res, 500);
      else res.destroy();
    });
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => {
      server.off('error', reject);
      const bound = server.address().port;
      resolve({
        port: bound,
        url: `http://127.0.0.1:${bound}`,
        setFault(name, fault) {
          if (fault) faults.set(name, fault);
          else faults.delete(name);
        },
        close() {
          return new Promise((done) => {
            server.close(() => done());
            server.closeAllConnections();
          });
        },
      });
    });
  });
}

function parseArgs(argv) {
  const opts = { root: null, port: 0, faults: [] };
  const value = (i, flag) => {
    if (i >= argv.length) throw new Error(`${flag} needs a value`);
    return argv[i];
  };
  for (let i = 0; i < argv.length; i++) {
    const flag = argv[i];
    if (flag === '--root') opts.root = value(++i, flag);
    else if (flag === '--port') opts.port = Number(value(++i, flag));
    else if (flag === '--fail') {
      const [name, status] = value(++i, flag).split('=');
      const code = Number(status);
      if (!name || !Number.isInteger(code) || code < 100 || code > 599) throw new Error('--fail needs NAME=STATUS');
      opts.faults.push([name, { status: code }]);
    } else if (flag === '--stall') opts.faults.push([value(++i, flag), { stall: true }]);
    else if (flag === '--break') opts.faults.push([value(++i, flag), { breakBody: true }]);
    else if (flag === '--wrong-length') {
      const [name, bytes] = value(++i, flag).split('=');
      const declared = bytes === undefined ? OVERSIZE : Number(bytes);
      if (!name || !Number.isInteger(declared) || declared < 0) throw new Error('--wrong-length needs NAME[=BYTES]');
      opts.faults.push([name, { declaredLength: declared }]);
    } else throw new Error(`unknown argument: ${flag}`);
  }
  if (!Number.isInteger(opts.port) || opts.port < 0 || opts.port > 65535) throw new Error('--port needs 0 to 65535');
  return opts;
}

async function main() {
  let opts;
  try {
    opts = parseArgs(process.argv.slice(2));
  } catch (err) {
    console.error(`${err.message}\nusage: node tools/sample-site/serve.js [--root DIR] [--port N] ` +
      '[--fail NAME=STATUS] [--stall NAME] [--break NAME] [--wrong-length NAME[=BYTES]]');
    process.exit(2);
  }
  let root = opts.root;
  let scratch = null;
  if (!root) {
    scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'vantello-sample-site-'));
    require('./generate').writeTree(scratch);
    root = scratch;
  }
  const site = await start({ root, port: opts.port });
  for (const [name, fault] of opts.faults) site.setFault(name, fault);
  process.stdout.write(`listening on ${site.url}\n`);
  const stop = async () => {
    await site.close();
    if (scratch) fs.rmSync(scratch, { recursive: true, force: true });
    process.exit(0);
  };
  process.on('SIGINT', stop);
  process.on('SIGTERM', stop);
}

if (require.main === module) {
  main().catch((err) => {
    console.error(err.message);
    process.exit(1);
  });
}

module.exports = { start, DATA_PREFIX };
