// three.js loaded on demand: one script for any number of callers, the namespace once it ran, a failed load
// reported and tried again on the next call.
import { test, beforeEach } from 'node:test';
import assert from 'node:assert/strict';

// A fresh instance of the loader for each case: it keeps its load for the page's life.
let instance = 0;
const freshLoader = () => import(`../../../frontend-dist/src/shop/threeLoader.js?case=${instance += 1}`);

// A document whose scripts load (defining THREE or not) or fail when the test says so.
function fakeDocument() {
  const scripts = [];
  const doc = {
    createElement: (tag) => {
      assert.equal(tag, 'script');
      const el = new EventTarget();
      el.remove = () => { el.removed = true; };
      return el;
    },
    head: { append: (el) => scripts.push(el) },
  };
  const finish = (i, { defines = true, fails = false } = {}) => {
    if (defines && !fails) globalThis.THREE = { REVISION: '128' };
    scripts[i].dispatchEvent(new Event(fails ? 'error' : 'load'));
  };
  return { doc, scripts, finish };
}

beforeEach(() => { delete globalThis.THREE; });

test('callers before the load share one script and get the namespace it defined', async () => {
  const { loadThree, threeOrNull } = await freshLoader();
  const { doc, scripts, finish } = fakeDocument();
  const a = loadThree({ doc, src: './vendor/three.min.js' });
  const b = threeOrNull({ doc });
  assert.equal(scripts.length, 1);
  assert.equal(scripts[0].src, './vendor/three.min.js');
  finish(0);
  assert.equal((await a).REVISION, '128');
  assert.equal(await b, globalThis.THREE);
  assert.equal(await loadThree({ doc }), globalThis.THREE, 'once in, no further script');
  assert.equal(scripts.length, 1);
});

test('a script that fails, or runs without defining THREE, is reported, and the next call tries again', async () => {
  for (const outcome of [{ fails: true }, { defines: false }]) {
    delete globalThis.THREE;
    const { loadThree, threeOrNull } = await freshLoader();
    const { doc, scripts, finish } = fakeDocument();
    const first = loadThree({ doc });
    finish(0, outcome);
    await assert.rejects(first, /three\.min\.js/);
    const second = threeOrNull({ doc });
    finish(1, outcome);
    assert.equal(await second, null, 'threeOrNull settles with null');
    assert.equal(scripts.length, 2, 'tried again');
    const third = loadThree({ doc });
    finish(2);
    assert.equal(await third, globalThis.THREE);
  }
});
