// When the pet page syncs its cursor skin controller, with what urgency, and the cursor pet actions' toasts.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createCursorSkinWiring } from '../../../frontend-dist/src/desktop/cursorSkinWiring.js?v=1';

function rig() {
  const calls = [];
  const controller = { sync: (o) => calls.push(['sync', o]), restoreNow: () => calls.push('restore') };
  return { wiring: createCursorSkinWiring({ controller, findLook: () => null }), calls };
}

test('settings changes sync the controller: cursor keys and the skin only, at once for the switch and the style', () => {
  const rows = [
    // [name, changed, before, next, replaced package, sync options or null]
    ['size', ['cursorSkinSize'], { cursorSkinEnabled: true }, { cursorSkinEnabled: true }, false, { immediate: false, forceDisable: false }],
    ['style', ['cursorSkinStyle'], { cursorSkinEnabled: true }, { cursorSkinEnabled: true }, false, { immediate: true, forceDisable: false }],
    ['switched on', ['cursorSkinEnabled'], {}, { cursorSkinEnabled: true }, false, { immediate: true, forceDisable: false }],
    ['switched off', ['cursorSkinEnabled'], { cursorSkinEnabled: true }, { cursorSkinEnabled: false }, false, { immediate: true, forceDisable: true }],
    ['pet skin', ['skin'], {}, {}, false, { immediate: false, forceDisable: false }],
    ['skin package replaced', [], {}, {}, true, { immediate: false, forceDisable: false }],
    ['unrelated', ['petScale'], {}, {}, false, null],
  ];
  for (const [name, changed, before, next, replaced, want] of rows) {
    const { wiring, calls } = rig();
    wiring.applyConfig(changed, before, next, replaced);
    assert.deepEqual(calls, want ? [['sync', want]] : [], name);
  }
});

test('cursor pet actions: the switch toasts by whether the look can be followed; restore withdraws at once', () => {
  const rows = [
    // [config, patch, toast]
    [{ cursorSkinEnabled: true }, { cursorSkinEnabled: false }, '🖱 鼠标指针皮肤：已恢复系统默认'],
    [{ skin: 'liquid_black' }, { cursorSkinEnabled: true }, '🖱 鼠标指针皮肤：已开启'],
    [{ skin: 'custom:abc' }, { cursorSkinEnabled: true }, '🖱 自定义皮肤暂不支持跟随指针（可在设置改用固定官方形象）'],
    [{ skin: 'custom:abc', cursorSkinSource: 'pinned_skin' }, { cursorSkinEnabled: true }, '🖱 鼠标指针皮肤：已开启'],
  ];
  for (const [config, patch, toast] of rows) {
    const { wiring } = rig();
    const patches = [];
    assert.equal(wiring.runAction('toggle_cursor_skin', config, (p) => patches.push(p)), toast, JSON.stringify(config));
    assert.deepEqual(patches, [patch]);
  }
  const { wiring, calls } = rig();
  const patches = [];
  assert.equal(wiring.runAction('restore_system_cursors', {}, (p) => patches.push(p)), '已恢复系统默认鼠标指针');
  assert.deepEqual([patches, calls], [[{ cursorSkinEnabled: false }], ['restore']]);
  assert.equal(wiring.runAction('toggle_snow', {}, () => {}), undefined);
});
