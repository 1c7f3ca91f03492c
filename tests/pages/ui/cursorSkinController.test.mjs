// The pet page's cursor skin controller: debounce, unchanged settings, a skin switched off mid-way, custom
// looks it cannot follow, failures, and the order of its back-end calls.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createCursorSkinController } from '../../../frontend-dist/src/ui/cursorSkinController.js?v=1';
import { createFakeLoop } from '../engine/fakeTimers.mjs';

const settle = async () => { for (let i = 0; i < 12; i += 1) await Promise.resolve(); };

function rig(config = {}, { generate } = {}) {
  const loop = createFakeLoop();
  const calls = [];
  const statuses = [];
  const logs = [];
  const state = { config: { skin: 'liquid_black', cursorSkinEnabled: true, ...config } };
  let generated = 0;
  const art = {
    buildCursorPackFingerprint: (profile, opts) => JSON.stringify([profile.skinId, opts.styleId, opts.sizePx]),
    generateCursorPackPayload: (profile, opts) => {
      generated += 1;
      return generate ? generate(profile, opts) : Promise.resolve({ packName: profile.name, sizePx: opts.sizePx, roles: [] });
    },
  };
  const ctrl = createCursorSkinController({
    invoke: (cmd, args) => { calls.push([cmd, args && args.payload ? args.payload.sizePx : undefined]); return Promise.resolve(null); },
    getConfig: () => state.config, getSkinDef: () => null, onStatusChange: (s) => statuses.push(s),
    loadArt: () => Promise.resolve(art), timers: loop, log: (...a) => logs.push(a.join(' ')),
  });
  return { ctrl, loop, calls, statuses, logs, state, generated: () => generated };
}

test('a burst of changes within 280 ms makes one pack; unchanged settings send nothing', async () => {
  const { ctrl, loop, calls, statuses, state, generated } = rig();
  for (const size of [32, 48, 64]) {
    state.config.cursorSkinSize = size;
    ctrl.sync();
    loop.advance(100);
    await settle();
  }
  loop.advance(280);
  await settle();
  assert.deepEqual(calls, [['apply_cursor_skin_frames', 64]], 'only the last settings are applied');
  assert.deepEqual(statuses, [{ active: true, label: '液态黑猫', unsupportedReason: '' }]);
  assert.equal(ctrl.isActive(), true);
  ctrl.sync({ immediate: true });
  loop.advance(300);
  await settle();
  assert.equal(generated(), 1, 'same fingerprint: no new pack');
  assert.equal(calls.length, 1);
});

test('switching off while a pack is generated sends no pack; after it was sent, a disable follows it', async () => {
  let release;
  const held = rig({}, { generate: (p, o) => new Promise((r) => { release = () => r({ sizePx: o.sizePx, roles: [] }); }) });
  held.ctrl.sync({ immediate: true });
  held.loop.advance(0);
  await settle();
  held.state.config.cursorSkinEnabled = false;
  held.ctrl.sync({ forceDisable: true });
  release();
  await settle();
  assert.deepEqual(held.calls, [['disable_cursor_skin', undefined]], 'the voided pack never reaches the back end');
  assert.equal(held.ctrl.isActive(), false);

  // The pack is already on its way when the skin is switched off.
  let answer;
  const sent = rig();
  const slowInvoke = [];
  const ctrl = createCursorSkinController({
    invoke: (cmd) => { slowInvoke.push(cmd); return cmd === 'apply_cursor_skin_frames' ? new Promise((r) => { answer = r; }) : Promise.resolve(); },
    getConfig: () => sent.state.config, getSkinDef: () => null,
    loadArt: () => Promise.resolve({ buildCursorPackFingerprint: () => 'fp', generateCursorPackPayload: () => Promise.resolve({}) }),
    timers: sent.loop,
  });
  ctrl.sync({ immediate: true });
  sent.loop.advance(0);
  await settle();
  sent.state.config.cursorSkinEnabled = false;
  ctrl.sync();
  await settle();
  assert.deepEqual(slowInvoke, ['apply_cursor_skin_frames'], 'the withdrawal waits for the pack call to settle');
  answer(null);
  await settle();
  // The switch-off withdraws (an apply is in flight) and the late pack is undone once more: both queued after it.
  assert.deepEqual(slowInvoke, ['apply_cursor_skin_frames', 'disable_cursor_skin', 'disable_cursor_skin'], 'in order: the pack, then its withdrawal');
  assert.equal(ctrl.isActive(), false);
});

test('looks it cannot follow withdraw with their reason, reported once', async () => {
  const rows = [
    // [config, reason]
    [{ skin: 'custom:abc', cursorSkinSource: 'follow_pet' }, 'custom_skin_unsupported'],
    [{ cursorSkinEnabled: false }, ''],
  ];
  for (const [config, reason] of rows) {
    const { ctrl, calls, statuses } = rig(config);
    ctrl.sync();
    ctrl.sync();
    await settle();
    assert.deepEqual(calls, [], `${JSON.stringify(config)}: nothing installed, nothing to withdraw`);
    assert.deepEqual(statuses, reason ? [{ active: false, label: '', unsupportedReason: reason }] : [], 'reported only on a change');
    assert.equal(ctrl.getDisplayLabel(), '');
  }
  const pinned = rig({ skin: 'custom:abc', cursorSkinSource: 'pinned_skin' });
  pinned.ctrl.sync({ immediate: true });
  pinned.loop.advance(0);
  await settle();
  assert.deepEqual(pinned.calls, [['apply_cursor_skin_frames', 48]], 'a pinned official look works with a custom pet');
});

test('restoring works while switched off; a failed pack is logged and the next change tries again', async () => {
  const off = rig({ cursorSkinEnabled: false });
  off.ctrl.restoreNow();
  await settle();
  assert.deepEqual(off.calls, [['disable_cursor_skin', undefined]]);

  let fail = true;
  const { ctrl, loop, calls, logs, state } = rig({}, {
    generate: (p, o) => (fail ? Promise.reject(new Error('CURSOR_SPRITE_LOAD_FAILED:meme/cat')) : Promise.resolve({ sizePx: o.sizePx })),
  });
  ctrl.sync({ immediate: true });
  loop.advance(0);
  await settle();
  assert.equal(ctrl.isActive(), false);
  assert.deepEqual(logs, ['[Pawvella] Failed to apply cursor skin: Error: CURSOR_SPRITE_LOAD_FAILED:meme/cat']);
  fail = false;
  state.config.cursorSkinSize = 64;
  ctrl.sync();
  loop.advance(280);
  await settle();
  assert.deepEqual(calls, [['apply_cursor_skin_frames', 64]]);
  assert.equal(ctrl.getDisplayLabel(), '液态黑猫');
});
