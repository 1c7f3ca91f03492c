// Note texts built after the board's first frame: the order, the time slices, building at once near the
// view, and dropping the queue when the rows are replaced.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createDeferredTexts } from '../../../frontend-dist/src/notes/deferredTexts.js';

// A window with hand-run timers and frames, a clock each job advances, and a recording observer.
function fakeWindow() {
  const win = { clock: 0, timers: [], frames: [], observers: [] };
  win.performance = { now: () => win.clock };
  win.setTimeout = (fn) => win.timers.push(fn);
  win.clearTimeout = () => { win.timers.length = 0; };
  win.requestAnimationFrame = (fn) => win.frames.push(fn);
  win.cancelAnimationFrame = () => { win.frames.length = 0; };
  win.IntersectionObserver = class {
    constructor(callback, options) { this.callback = callback; this.options = options; this.watched = new Set(); win.observers.push(this); }
    observe(box) { this.watched.add(box); }
    unobserve(box) { this.watched.delete(box); }
    disconnect() { this.watched.clear(); }
  };
  win.runFrame = () => win.frames.splice(0).forEach((fn) => fn());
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

test('queued texts wait for the first frame, then build in order a slice at a time', () => {
  const win = fakeWindow();
  const { texts, built } = queue(win, 7);
  win.runTimers();
  assert.deepEqual(built, [], 'nothing before the frame');
  win.runFrame();
  win.runTimers();
  assert.deepEqual(built, [0, 1, 2], 'one slice: jobs until 8 ms have passed');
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
  win.runFrame();
  win.runTimers();
  win.runTimers();
  assert.deepEqual(built, [3, 0, 1, 2, 4]);
  observer.callback([{ target: boxes[3], isIntersecting: true }]);
  assert.deepEqual(built, [3, 0, 1, 2, 4]);
  assert.equal(texts.pending, 0);
});

test('clearing drops the queue, its frame and its slices; new texts queue afresh', () => {
  const win = fakeWindow();
  const { texts, built } = queue(win, 4);
  texts.clear();
  win.runFrame();
  win.runTimers();
  assert.deepEqual(built, []);
  assert.equal(texts.pending, 0);
  texts.add({ id: 9 }, (b) => built.push(b.id));
  win.runFrame();
  win.runTimers();
  assert.deepEqual(built, [9]);
});

test('without frames or an observer the texts still get built', () => {
  const built = [];
  const timers = [];
  const texts = createDeferredTexts({ win: { setTimeout: (fn) => timers.push(fn), clearTimeout() {} }, root: null });
  texts.add({}, () => built.push(1));
  texts.add({}, () => built.push(2));
  timers.splice(0).forEach((fn) => fn());
  assert.deepEqual(built, [1, 2]);
});
