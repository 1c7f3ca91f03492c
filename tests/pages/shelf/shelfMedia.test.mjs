import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createPreviewCache, createThumbLoader } from '../../../frontend-dist/src/shelf/shelfMedia.js';

function box(connected = true) {
  const node = { isConnected: connected, img: null, classes: new Set() };
  node.ownerDocument = { createElement: () => ({}) };
  node.querySelector = () => null;
  node.append = (img) => { node.img = img; };
  node.classList = { add: (c) => node.classes.add(c) };
  return node;
}

function heldInvoke() {
  const calls = [];
  let active = 0;
  let peak = 0;
  const invoke = (cmd, args) => new Promise((resolve) => {
    active += 1;
    peak = Math.max(peak, active);
    calls.push({ cmd, args, resolve: (v) => { active -= 1; resolve(v); } });
  });
  return { invoke, calls, peak: () => peak };
}

const settle = () => new Promise((r) => setImmediate(r));

test('thumbnails: three calls at once, one call per key, answers shown on every waiting box', async () => {
  const fake = heldInvoke();
  const loader = createThumbLoader(fake.invoke);
  const a1 = box();
  const a2 = box();
  const gone = box(false);
  loader.requestThumbForBox(a1, '/x/a.png', 76);
  loader.requestThumbForBox(a2, '/x/a.png', 76);
  loader.requestThumbForBox(gone, '/x/a.png', 76);
  for (const name of ['b', 'c', 'd', 'e']) loader.requestThumbForBox(box(), `/x/${name}.png`, 76);
  loader.requestThumbForBox(box(), '/x/a.png', 140);
  await settle();
  assert.equal(fake.calls.length, 3, 'at most 3 at once');
  assert.deepEqual(fake.calls[0].args, { path: '/x/a.png', maxPx: 76 });
  fake.calls[0].resolve('data:image/bmp;base64,Qk0=');
  fake.calls[1].resolve('not an image');
  await settle();
  await settle();
  assert.equal(a1.img.src, 'data:image/bmp;base64,Qk0=');
  assert.equal(a2.img.className, 'shelf-thumb-img');
  assert.ok(a2.classes.has('has-thumb'));
  assert.equal(gone.img, null, 'a box that left the document is not touched');
  for (let i = 0; i < 6; i += 1) {
    fake.calls.filter((c) => !c.done).forEach((c) => { c.done = true; c.resolve(null); });
    await settle();
    await settle();
  }
  assert.equal(fake.calls.length, 6, 'a, b, c, d, e at 76 and a at 140: each key once');
  assert.equal(fake.peak(), 3);
  const cached = box(false);
  loader.requestThumbForBox(cached, '/x/a.png', 76);
  assert.equal(cached.img.src, 'data:image/bmp;base64,Qk0=', 'a cached thumbnail is set at once, on a row still being built');
  const none = box();
  loader.requestThumbForBox(none, '/x/b.png', 76);
  assert.equal(none.img, null, 'a non-image answer is cached as none');
  assert.equal(fake.calls.length, 6);
});

test('thumbnail cache keeps the 120 most recently stored', async () => {
  const loader = createThumbLoader(async () => 'data:image/png;base64,x');
  for (let i = 0; i < 130; i += 1) loader.requestThumbForBox(box(), `/x/${i}.png`, 76);
  for (let i = 0; i < 50; i += 1) await settle();
  assert.equal(loader.size(), 120);
});

test('previews: snippets are made up, answers cached, failures fall back by the missing flag', async () => {
  const calls = [];
  const cache = createPreviewCache(async (cmd, args) => {
    calls.push(args.path);
    if (args.path.includes('bad')) throw new Error('no');
    return { kind: 'text', path: args.path, textSnippet: 'hi' };
  });
  const snip = await cache.loadItemPreview({ kind: 'snippet', path: 'snippet://1', name: 'n', content: 'https://a.b', snippetType: 'url', addedAt: 5 });
  assert.deepEqual([snip.kind, snip.snippetType, snip.url, snip.sizeBytes, snip.modifiedMs], ['snippet', 'url', 'https://a.b', 11, 5]);
  await cache.loadItemPreview({ path: '/x/a.txt', name: 'a.txt' });
  await cache.loadItemPreview({ path: '/x/a.txt', name: 'a.txt' });
  assert.deepEqual(calls, ['/x/a.txt']);
  assert.equal((await cache.loadItemPreview({ path: '/x/bad', name: 'bad', missing: true })).kind, 'missing');
  assert.equal((await cache.loadItemPreview({ path: '/x/bad2', name: 'bad2' })).kind, 'binary');
  for (let i = 0; i < 70; i += 1) await cache.loadItemPreview({ path: `/x/${i}`, name: String(i) });
  assert.equal(cache.size(), 61, 'at most 61 held');
});
