// A lazily loaded controller: its stand-in answers until first use, the first command loads it once and
// waits for it, calls keep their order, and the page's first idle moment after its first frame loads it
// when nothing used it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { lazyController, whenLoaded } from '../../../frontend-dist/src/shop/afterFrame.js';

// Frames and idle callbacks run only when the test says so.
function fakeFrames() {
  const queue = [];
  globalThis.requestAnimationFrame = (fn) => queue.push(fn);
  globalThis.requestIdleCallback = (fn) => queue.push(fn);
  return {
    async settle() {
      while (queue.length > 0) {
        queue.shift()();
        await new Promise((r) => setTimeout(r, 0));
      }
    },
  };
}

// A spotlight-like controller whose module arrives when `arrive()` is called; `log` records what it did.
function deferredSpotlight() {
  const log = [];
  let loads = 0;
  let arrive;
  const load = () => {
    loads += 1;
    return new Promise((resolve) => {
      arrive = () => {
        let open = null;
        resolve({
          isOpen: () => open !== null,
          open: (id) => { open = id; log.push(`open ${id}`); return `opened ${id}`; },
          close: () => { log.push(`close ${open}`); open = null; },
          onResult: (p) => log.push(`result ${p.ok}`),
        });
      };
    });
  };
  const c = lazyController(load, { answers: { isOpen: () => false }, idle: ['close'] });
  return { c, log, loads: () => loads, arrive: () => arrive() };
}

test('until used the stand-in answers and idle commands do nothing, loading nothing', async () => {
  fakeFrames();
  const s = deferredSpotlight();
  assert.equal(s.c.isOpen(), false);
  s.c.close();
  await new Promise((r) => setTimeout(r, 0));
  assert.equal(s.loads(), 0);
  assert.equal(await s.c, s.c, 'the stand-in is no thenable');
});

test('commands sent while the module loads wait for it and run in their order, idle ones behind them', async () => {
  fakeFrames();
  const s = deferredSpotlight();
  const opened = s.c.open('scarf');
  s.c.onResult({ ok: true });
  s.c.close();
  assert.equal(s.c.isOpen(), false, 'not open before it is in');
  await new Promise((r) => setTimeout(r, 0));
  assert.deepEqual(s.log, []);
  assert.equal(s.loads(), 1, 'loaded once for every call');
  s.arrive();
  assert.equal(await opened, 'opened scarf', 'a call gives a promise of its result');
  await new Promise((r) => setTimeout(r, 0));
  assert.deepEqual(s.log, ['open scarf', 'result true', 'close scarf']);
  s.c.open('hat');
  assert.equal(s.c.isOpen(), true, 'once in, the controller itself answers, at once');
});

test('loaded when idle after the first frame when nothing used it', async () => {
  const frames = fakeFrames();
  const s = deferredSpotlight();
  let arrived = false;
  whenLoaded(s.c).then(() => { arrived = true; });
  await frames.settle();
  assert.equal(s.loads(), 1);
  assert.equal(arrived, false);
  s.arrive();
  await new Promise((r) => setTimeout(r, 0));
  assert.equal(arrived, true, 'whenLoaded settles once it is in');
  s.c.open('bell');
  assert.deepEqual(s.log, ['open bell'], 'a loaded controller is called at once');
});

test('a load that failed rejects the calls that waited and is tried again on the next use', async () => {
  fakeFrames();
  let attempts = 0;
  const c = lazyController(() => {
    attempts += 1;
    if (attempts === 1) return Promise.reject(new Error('offline'));
    return { open: () => 'opened' };
  });
  await assert.rejects(c.open(), /offline/);
  assert.equal(await c.open(), 'opened');
  assert.equal(attempts, 2);
});
