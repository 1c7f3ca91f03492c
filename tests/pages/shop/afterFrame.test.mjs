// A lazily made controller: its stand-in answers until first use, the first other member makes it once,
// and the page's first idle moment after its first frame makes it when nothing used it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { lazyController } from '../../../frontend-dist/src/shop/afterFrame.js';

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

test('until used, the stand-in answers; the first other member makes it, once', () => {
  fakeFrames();
  let makes = 0;
  const c = lazyController(() => {
    makes += 1;
    let open = false;
    return { isOpen: () => open, open: () => { open = true; }, count: () => makes };
  }, { isOpen: () => false });
  assert.equal(c.isOpen(), false);
  assert.equal(makes, 0, 'a stand-in answer makes nothing');
  c.open();
  assert.equal(makes, 1);
  assert.equal(c.isOpen(), true, 'once made, the real controller answers, not the stand-in');
  c.count();
  assert.equal(makes, 1);
});

test('made when idle after the first frame when nothing used it', async () => {
  const frames = fakeFrames();
  let makes = 0;
  const c = lazyController(() => { makes += 1; return { isOpen: () => 'real' }; }, { isOpen: () => false });
  assert.equal(makes, 0);
  await frames.settle();
  assert.equal(makes, 1);
  assert.equal(c.isOpen(), 'real');
});
