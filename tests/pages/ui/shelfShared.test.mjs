import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  applyMultiSelectClick, attachPointerDragSession, classifyShelfBadge, formatShelfItemSubText, pickShelfWireframeIcon,
} from '../../../frontend-dist/src/ui/shelfShared.js';

const file = (ext, extra = {}) => ({ path: `/x/f.${ext}`, name: `f.${ext}`, ext, sizeBytes: 0, ...extra });

test('badges, wireframe icons and row sub-texts by kind', () => {
  const cases = [
    // [item, label, class, icon, sub-text]
    [{ kind: 'snippet', snippetType: 'url', content: 'https://a.b', path: 'snippet://1' }, 'URL', 'kind-url', 'wireLink', '网页链接'],
    [{ kind: 'snippet', snippetType: 'text', content: '你好ab', path: 'snippet://2' }, 'TXT', 'kind-snippet', 'wireText', '文本 · 4 字'],
    [file('', { isDir: true }), 'DIR', 'kind-dir', 'wireFolder', '文件夹'],
    [file('', { isDir: true, sizeBytes: 2048 }), 'DIR', 'kind-dir', 'wireFolder', '文件夹 · 2.0 KB'],
    [file('jpeg', { sizeBytes: 512 }), 'JPE', 'kind-img', 'wireDoc', '512 B'],
    [file('gz'), 'GZ', 'kind-zip', 'wireZip', '0 B'],
    [file('py'), 'PY', 'kind-code', 'wireCode', '0 B'],
    [file('blend'), 'BLEN', '', 'wireDoc', '0 B'],
    [{ path: '/x/Makefile', name: 'Makefile', ext: '' }, 'FILE', '', 'wireDoc', '0 B'],
    [file('pdf', { missing: true, sizeBytes: 99999 }), 'PDF', 'kind-doc', 'wireDoc', '原文件已移动'],
  ];
  for (const [item, label, cls, icon, sub] of cases) {
    const badge = classifyShelfBadge(item);
    assert.deepEqual(badge, { label, cls }, item.path);
    assert.equal(pickShelfWireframeIcon(item, badge), icon, item.path);
    assert.equal(formatShelfItemSubText(item), sub, item.path);
  }
});

test('multi-select clicks: shift ranges, toggles and plain clicks', () => {
  const items = ['a', 'b', 'c', 'd', 'e'].map((k) => ({ path: k }));
  const click = (index, { event = {}, selected = [], focusedPath = '', lastSelectedKey = '', selectMode = false } = {}) => {
    const selection = new Set(selected);
    const result = applyMultiSelectClick({ event, item: items[index], key: items[index].path, index, visibleItems: items,
      selection, focusedPath, lastSelectedKey, selectMode });
    return { ...result, selection: [...selection].sort() };
  };
  const cases = [
    ['shift from the anchor', click(4, { event: { shiftKey: true }, selected: ['b'], lastSelectedKey: 'b' }),
      { action: 'rerender', selectedPath: 'e', lastSelectedKey: 'b', selection: ['b', 'c', 'd', 'e'] }],
    ['ctrl+shift keeps the rest', click(4, { event: { shiftKey: true, ctrlKey: true }, selected: ['a', 'b'], lastSelectedKey: 'b' }),
      { action: 'rerender', selectedPath: 'e', lastSelectedKey: 'b', selection: ['a', 'b', 'c', 'd', 'e'] }],
    ['shift falls back to the focused path', click(0, { event: { shiftKey: true }, focusedPath: 'c' }),
      { action: 'rerender', selectedPath: 'a', lastSelectedKey: '', selection: ['a', 'b', 'c'] }],
    ['shift with an unknown anchor takes the one', click(2, { event: { shiftKey: true }, lastSelectedKey: 'zz' }),
      { action: 'rerender', selectedPath: 'c', lastSelectedKey: 'zz', selection: ['c'] }],
    ['ctrl toggles off', click(1, { event: { ctrlKey: true }, selected: ['a', 'b'] }),
      { action: 'rerender', selectedPath: 'b', lastSelectedKey: 'b', selection: ['a'] }],
    ['select mode toggles on', click(3, { selectMode: true, selected: ['a'] }),
      { action: 'rerender', selectedPath: 'd', lastSelectedKey: 'd', selection: ['a', 'd'] }],
    ['plain on the focused only one', click(1, { selected: ['b'], focusedPath: 'b' }),
      { action: 'noop', selectedPath: 'b', lastSelectedKey: 'b', selection: ['b'] }],
    ['plain on another', click(2, { selected: ['b'], focusedPath: 'b' }),
      { action: 'focus_only', selectedPath: 'c', lastSelectedKey: 'c', selection: ['c'] }],
    ['plain with three selected', click(1, { selected: ['a', 'b', 'c'], focusedPath: 'b' }),
      { action: 'rerender', selectedPath: 'b', lastSelectedKey: 'b', selection: ['b'] }],
  ];
  for (const [label, got, want] of cases) assert.deepEqual(got, want, label);
});

function fakeElement() {
  const view = new EventTarget();
  const element = new EventTarget();
  element.ownerDocument = { defaultView: view };
  element.captured = new Set();
  element.setPointerCapture = (id) => element.captured.add(id);
  element.hasPointerCapture = (id) => element.captured.has(id);
  element.releasePointerCapture = (id) => element.captured.delete(id);
  const fire = (target, type, props) => target.dispatchEvent(Object.assign(new Event(type), { pointerId: 1, button: 0, buttons: 1, ...props }));
  return { element, view, fire };
}

test('the pointer drag tracker: threshold, release before start, a lost button and finish once', () => {
  const log = [];
  const { element, view, fire } = fakeElement();
  attachPointerDragSession(element, {
    onDown: (e) => (e.clientX >= 0 ? { id: 'ctx' } : null),
    onStart: (e, ctx) => log.push(['start', ctx.id, element.captured.size]),
    onMove: (e, dx, dy) => log.push(['move', dx, dy]),
    onUp: (e, started) => log.push(['up', started]),
    onCancel: (started) => log.push(['cancel', started]),
  });
  fire(element, 'pointerdown', { clientX: 10, clientY: 10 });
  fire(view, 'pointermove', { clientX: 14, clientY: 10 });
  fire(view, 'pointerup', { clientX: 14, clientY: 10 });
  assert.deepEqual(log.splice(0), [['up', false]], 'a 4 px move is no drag');
  fire(view, 'pointermove', { clientX: 40, clientY: 10 });
  assert.deepEqual(log.splice(0), [], 'listeners are gone after the release');

  fire(element, 'pointerdown', { clientX: 10, clientY: 10 });
  fire(view, 'pointermove', { clientX: 10, clientY: 16 });
  fire(view, 'pointermove', { clientX: 12, clientY: 20, buttons: 0 });
  assert.deepEqual(log.splice(0), [['start', 'ctx', 1], ['move', 0, 6], ['cancel', true]]);
  assert.equal(element.captured.size, 0, 'the capture is released');

  fire(element, 'pointerdown', { clientX: -1, clientY: 0 });
  fire(view, 'pointermove', { clientX: 30, clientY: 30 });
  fire(element, 'pointerdown', { clientX: 0, clientY: 0, button: 2 });
  fire(view, 'pointermove', { clientX: 30, clientY: 30 });
  assert.deepEqual(log, [], 'refused presses and other buttons bind nothing');
});
