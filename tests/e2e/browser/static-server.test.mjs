// The page test server: right content types, several roots, and nothing outside them.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { request } from 'node:http';
import { mkdtempSync, mkdirSync, writeFileSync, symlinkSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startStaticServer } from '../lib/static-server.mjs';

const SECRET = 'secret beside the site';
let dir;
let server;

before(async () => {
  // site/ is served, secret.txt sits beside it, extra/ is a second root behind site/.
  dir = mkdtempSync(join(tmpdir(), 'pawvella-static-'));
  const site = join(dir, 'site');
  const extra = join(dir, 'extra');
  mkdirSync(join(site, 'sub'), { recursive: true });
  mkdirSync(extra);
  writeFileSync(join(dir, 'secret.txt'), SECRET);
  for (const name of ['page.html', 'app.js', 'mod.mjs', 'style.css', 'data.json', 'icon.svg', 'image.png', 'blob.bin', 'sub/deep.html']) {
    writeFileSync(join(site, name), `site:${name}`);
  }
  writeFileSync(join(site, 'both.txt'), 'site:both');
  writeFileSync(join(extra, 'both.txt'), 'extra:both');
  writeFileSync(join(extra, 'only-extra.js'), 'extra:only');
  symlinkSync(join(dir, 'secret.txt'), join(site, 'leak.txt'));
  server = await startStaticServer([site, extra]);
});

after(async () => {
  await server?.close();
  if (dir) rmSync(dir, { recursive: true, force: true });
});

// Sends the path exactly as written: no client-side normalisation of dots or escapes.
function get(path, method = 'GET') {
  return new Promise((resolve, reject) => {
    const req = request({ host: '127.0.0.1', port: server.port, path, method }, (res) => {
      let body = '';
      res.setEncoding('utf8');
      res.on('data', (chunk) => { body += chunk; });
      res.on('end', () => resolve({ status: res.statusCode, type: res.headers['content-type'], body }));
    });
    req.on('error', reject);
    req.end();
  });
}

test('serves files with their content types', async () => {
  const cases = [
    ['/page.html', 'text/html; charset=utf-8', 'site:page.html'],
    ['/app.js', 'text/javascript; charset=utf-8', 'site:app.js'],
    ['/mod.mjs', 'text/javascript; charset=utf-8', 'site:mod.mjs'],
    ['/style.css', 'text/css; charset=utf-8', 'site:style.css'],
    ['/data.json', 'application/json; charset=utf-8', 'site:data.json'],
    ['/icon.svg', 'image/svg+xml', 'site:icon.svg'],
    ['/image.png', 'image/png', 'site:image.png'],
    ['/blob.bin', 'application/octet-stream', 'site:blob.bin'],
    ['/sub/deep.html?v=16', 'text/html; charset=utf-8', 'site:sub/deep.html'],
    ['/sub/./deep.html', 'text/html; charset=utf-8', 'site:sub/deep.html'],
  ];
  for (const [path, type, body] of cases) {
    const res = await get(path);
    assert.deepEqual(res, { status: 200, type, body }, path);
  }
});

test('looks a path up in each root in order', async () => {
  assert.equal((await get('/both.txt')).body, 'site:both', 'a file in both roots comes from the first');
  assert.equal((await get('/only-extra.js')).body, 'extra:only', 'a file only in the second root');
});

test('refuses paths that leave the root', async () => {
  const escapes = [
    '/../secret.txt',
    '/%2e%2e/secret.txt',
    '/%2E%2E%2Fsecret.txt',
    '/.%2e/secret.txt',
    '/sub/../../secret.txt',
    '/sub/%2e%2e/%2e%2e/secret.txt',
    '/..%5csecret.txt',
    '/page.html%00.png',
    '/%E0%A4%A',
  ];
  for (const path of escapes) {
    const res = await get(path);
    assert.equal(res.status, 403, path);
    assert.ok(!res.body.includes(SECRET), `${path} leaked the file outside the root`);
  }
  const viaLink = await get('/leak.txt');
  assert.equal(viaLink.status, 404, 'a symbolic link out of the root');
  assert.ok(!viaLink.body.includes(SECRET), 'a symbolic link out of the root leaked its target');
});

test('answers 404 for what is not a file and 405 for other methods', async () => {
  for (const path of ['/missing.html', '/sub', '/', '/sub/']) {
    assert.equal((await get(path)).status, 404, path);
  }
  assert.equal((await get('/page.html', 'POST')).status, 405, 'POST');
  const head = await get('/page.html', 'HEAD');
  assert.deepEqual([head.status, head.body], [200, ''], 'HEAD');
});
