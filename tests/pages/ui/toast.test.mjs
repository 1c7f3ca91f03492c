// The shared toast controller on a fake clock: its element (fixed or looked up each time), show class,
// durations, the callbacks that replace the default look, and its single hide timer.
import '../quietMockTimers.mjs';
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createToastController } from '../../../frontend-dist/src/ui/toast.js';

function fakeEl() {
  const classes = new Set();
  return {
    textContent: '',
    classList: { add: (c) => classes.add(c), remove: (c) => classes.delete(c), contains: (c) => classes.has(c) },
    classes,
  };
}
const clock = (t) => t.mock.timers.enable({ apis: ['setTimeout'] });
const shown = (node, cls = 'show') => node.classList.contains(cls);

test('show writes the text, adds the show class and hides after the duration', async (t) => {
  const cases = [
    { name: 'defaults: class "show", 2200 ms', options: {}, args: ['已保存'], cls: 'show', upUntil: 2199 },
    { name: 'the page default duration', options: { defaultDurationMs: 3200 }, args: ['已保存'], cls: 'show', upUntil: 3199 },
    { name: 'a duration given to show', options: { defaultDurationMs: 3200 }, args: ['已保存', 1300], cls: 'show', upUntil: 1299 },
    { name: 'a page show class', options: { showClass: 'is-show' }, args: ['已保存', 1500], cls: 'is-show', upUntil: 1499 },
    { name: 'a duration that is no number counts as the default', options: {}, args: ['已保存', 'soon'], cls: 'show', upUntil: 2199 },
  ];
  for (const c of cases) {
    await t.test(c.name, (tt) => {
      clock(tt);
      const node = fakeEl();
      const toast = createToastController({ el: node, ...c.options });
      toast.show(...c.args);
      assert.equal(node.textContent, '已保存');
      assert.deepEqual([...node.classes], [c.cls]);
      tt.mock.timers.tick(c.upUntil);
      assert.equal(shown(node, c.cls), true, `still up at ${c.upUntil} ms`);
      tt.mock.timers.tick(1);
      assert.equal(shown(node, c.cls), false, `hidden at ${c.upUntil + 1} ms`);
    });
  }
});

test('a duration of 0 or less keeps the toast up until the next show or hide', (t) => {
  clock(t);
  for (const ms of [0, -5]) {
    const node = fakeEl();
    const toast = createToastController({ el: node });
    toast.show('一直在', ms);
    t.mock.timers.tick(60000);
    assert.equal(shown(node), true, `duration ${ms}`);
    toast.hide();
    assert.equal(shown(node), false);
  }
});

test('a second show replaces the text and restarts the one timer; an empty text hides at once', (t) => {
  clock(t);
  const node = fakeEl();
  let hides = 0;
  const toast = createToastController({ el: node, onHide: (n) => { hides += 1; n.classList.remove('show'); } });
  toast.show('第一条', 1000);
  t.mock.timers.tick(800);
  toast.show('第二条', 1000);
  assert.equal(node.textContent, '第二条');
  t.mock.timers.tick(900);
  assert.equal(shown(node), true, 'the first timer was cleared');
  assert.equal(hides, 0);
  t.mock.timers.tick(100);
  assert.equal(shown(node), false);
  assert.equal(hides, 1, 'one hide: no timer left from the first show');

  toast.show('第三条', 0);
  for (const empty of ['', null, undefined]) {
    toast.show('又一条', 0);
    toast.show(empty);
    assert.equal(shown(node), false, `show(${JSON.stringify(empty)}) hides`);
  }
  t.mock.timers.tick(10000);
  assert.equal(hides, 4, 'one hide per empty text, none from a timer');
});

test('getEl is asked at every call and wins over el; no element and no onShow does nothing', (t) => {
  clock(t);
  const fixed = fakeEl();
  let current = fakeEl();
  const first = current;
  const toast = createToastController({ el: fixed, getEl: () => current });
  toast.show('一', 500);
  assert.equal(shown(first), true);
  current = fakeEl();
  toast.show('二', 500);
  assert.equal(shown(current), true);
  assert.equal(fixed.textContent, '', 'getEl wins over el');
  t.mock.timers.tick(500);
  assert.equal(shown(current), false, 'the hide finds the element anew');

  current = null;
  toast.show('无处可显', 500);
  t.mock.timers.tick(500);
  assert.doesNotThrow(() => toast.hide());
  const none = createToastController({});
  assert.doesNotThrow(() => { none.show('x'); none.hide(); });
});

test('onShow and onHide replace the default look; they get the element (or null), the text and the extra value', (t) => {
  clock(t);
  const calls = [];
  const node = fakeEl();
  let target = node;
  const toast = createToastController({
    getEl: () => target,
    onShow: (n, text, extra) => calls.push(['show', n, text, extra]),
    onHide: (n) => calls.push(['hide', n]),
  });
  toast.show('同步失败', 3600, 'error');
  assert.equal(node.textContent, '', 'the callback replaces writing the text');
  assert.deepEqual([...node.classes], [], 'and adding the class');
  t.mock.timers.tick(3600);
  target = null;
  toast.show('已同步');
  t.mock.timers.tick(2200);
  assert.deepEqual(calls, [['show', node, '同步失败', 'error'], ['hide', node], ['show', null, '已同步', undefined], ['hide', null]]);
});
