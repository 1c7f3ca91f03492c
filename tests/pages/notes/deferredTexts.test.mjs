// Note texts built after the board's render: the wait, the order, the time slices, building at once near
// the view, and dropping the queue when the rows are replaced.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createDeferredTexts } from '../../../frontend-dist/src/notes/deferredTexts.js';

// A window with hand-run timers, a clock each job advances, and a recording observer.
function fakeWindow() {
  const win = { clock: 0, timers: [], delays: [], observers: [] };
  win.performance = { now: () => win.clock };
  win.setTimeout = (fn, ms) => { win.delays.push(ms); return win.timers.push(fn); };
  win.clearTimeout = () => { win.timers.length = 0; };
  win.IntersectionObserver = class {
    constructor(callback, options) { this.callback = callback; this.options = options; this.watched = new Set(); win.observers.push(this); }
    observe(box) { this.watched.add(box); }
    unobserve(box) { this.watched.delete(box); }
    disconnect() { this.watched.clear(); }
  };
  win.runTimers = () => win.timers.splice(0).forEach((fn) => fn());
  return win;
}

function queue(win, count, jobMs = 3) {
  const texts = createDeferredTexts({ win, root: 'list', sliceMs: 8 });
  const built = [];
  const boxes = Array.from({ length: count }, (_, i) => ({ id: i }));
  for (const box of boxes) texts.add(box, (b) => { built.push(b.id); win.clock += jobMs; });
  return { texts, built, boxes };
}

test('queued texts wait 50 ms, then build in order a slice at a time', () => {
  const win = fakeWindow();
  const { texts, built } = queue(win, 7);
  assert.deepEqual(built, [], 'nothing at once');
  assert.deepEqual(win.delays, [50], 'one timer for the whole queue');
  win.runTimers();
  assert.deepEqual(built, [0, 1, 2], 'one slice: jobs until 8 ms have passed');
  assert.deepEqual(win.delays, [50, 0], 'the next slice right after');
  assert.equal(texts.pending, 4);
  win.runTimers();
  win.runTimers();
  assert.deepEqual(built, [0, 1, 2, 3, 4, 5, 6]);
  assert.equal(texts.pending, 0);
  assert.equal(win.timers.length, 0, 'no slice scheduled once the queue is empty');
  assert.equal(win.observers[0].watched.size, 0, 'built boxes are no longer watched');
});

test('a box coming near the view is built at once, and only once', () => {
  const win = fakeWindow();
  const { texts, built, boxes } = queue(win, 5);
  const [observer] = win.observers;
  assert.equal(observer.options.root, 'list');
  observer.callback([{ target: boxes[3], isIntersecting: true }, { target: boxes[4], isIntersecting: false }]);
  assert.deepEqual(built, [3]);
  win.runTimers();
  win.runTimers();
  assert.deepEqual(built, [3, 0, 1, 2, 4]);
  observer.callback([{ target: boxes[3], isIntersecting: true }]);
  assert.deepEqual(built, [3, 0, 1, 2, 4]);
  assert.equal(texts.pending, 0);
});

test('clearing drops the queue and its timer; new texts queue afresh', () => {
  const win = fakeWindow();
  const { texts, built } = queue(win, 4);
  texts.clear();
  win.runTimers();
  assert.deepEqual(built, []);
  assert.equal(texts.pending, 0);
  texts.add({ id: 9 }, (b) => built.push(b.id));
  win.runTimers();
  assert.deepEqual(built, [9]);
});

test('without an observer or a clock the texts still get built', () => {
  const built = [];
  const timers = [];
  const texts = createDeferredTexts({ win: { setTimeout: (fn) => timers.push(fn), clearTimeout() {} }, root: null });
  texts.add({}, () => built.push(1));
  texts.add({}, () => built.push(2));
  timers.splice(0).forEach((fn) => fn());
  assert.deepEqual(built, [1, 2]);
});
