// What the pet page sends the other windows, and the page half of web-view
// recovery (flush handshake, shared recovery request, surface-recover stages).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { buildPetStateSnapshot, createBroadcaster } from '../../../frontend-dist/src/desktop/requestHub.js?v=1';
import { createRecoveryCoordinator, surfaceRecoverCheck } from '../../../frontend-dist/src/desktop/recovery.js?v=1';
import { createFakeLoop } from '../engine/fakeTimers.mjs';

const settle = () => new Promise((r) => setImmediate(r));

function broadcaster({ open = {}, inShell = true, slots = [] } = {}) {
  const sent = [];
  const broadcast = createBroadcaster({
    emitTo: (label, event) => { sent.push([label, event]); return Promise.resolve(); }, inShell: () => inShell,
    openWindows: () => open, liveStickySlots: () => slots, snapshot: () => ({ mode: 'idle' }), notesPetState: () => ({}),
  });
  return { sent, broadcast };
}

test('broadcasts go to the open windows only; forced or outside the shell to all', () => {
  const rows = [
    [{}, false, [], []],
    [{}, false, [2], [['sticky-2', 'notes-pet-state']]],
    [{ settings: true, fishing: true }, false, [], [['settings', 'pet-state-update'], ['fishing', 'pet-state-update']]],
    [{ notes: true }, false, [], [['notes', 'notes-pet-state']]],
    [{}, true, [], [['settings', 'pet-state-update'], ['shop', 'pet-state-update'], ['aquarium', 'pet-state-update'],
      ['fishing', 'pet-state-update'], ['notes', 'notes-pet-state']]],
  ];
  for (const [open, force, slots, expected] of rows) {
    const { sent, broadcast } = broadcaster({ open, slots });
    broadcast({ force });
    assert.deepEqual(sent, expected, JSON.stringify({ open, force, slots }));
  }
  const outside = broadcaster({ inShell: false });
  outside.broadcast();
  assert.equal(outside.sent.length, 5);
});

test('the snapshot carries the counts, the dock and the shop as the other windows read them', () => {
  const snap = buildPetStateSnapshot({
    sm: { mode: 'idle', todayKeystrokes: 7.9, todayClicks: 2, anger: 0.456, pomoPhase: 'idle' }, config: { skin: 'silver_fold', snowMode: 'auto' },
    species: 'cat', dock: { docked: true, edge: 'left' }, shop: { stars: 12.7, unlockedIds: ['a'], accessoryColors: { a: '#ffffff' } },
  });
  assert.equal(snap.todayKeystrokes, 7);
  assert.equal(snap.anger, 46);
  assert.deepEqual([snap.edgeDocked, snap.dockEdge], [true, 'left']);
  assert.equal(snap.shop.stars, 12);
  assert.deepEqual(snap.config.accessoryColors, { a: '#ffffff' });
  assert.equal(snap.snow.mode, 'auto');
  assert.equal(buildPetStateSnapshot({ sm: {}, dock: { docked: false, edge: 'left' } }).dockEdge, null);
});

function recoveryRig(answers = {}) {
  const loop = createFakeLoop();
  const calls = [];
  const frozen = [];
  let flushes = 0;
  const rec = createRecoveryCoordinator({
    invoke: (cmd, args) => { calls.push([cmd, args]); const a = answers[cmd]; return a instanceof Error ? Promise.reject(a) : Promise.resolve(a ?? null); },
    inShell: () => true, timers: loop, flush: async () => { flushes += 1; }, setNotesFrozen: (v) => frozen.push(v),
  });
  return { loop, calls, frozen, rec, flushes: () => flushes };
}

test('a flush request is flushed, acknowledged only for a token above 0, and notes are released 3.5 s later', async () => {
  for (const [token, acked] of [[0, []], [7, [['ack_pet_flush_state', { token: 7 }]]]]) {
    const r = recoveryRig();
    await r.rec.onFlushState({ token });
    assert.equal(r.flushes(), 1);
    assert.deepEqual(r.calls, acked, `token ${token}`);
    r.loop.advance(3499);
    assert.deepEqual(r.frozen, []);
    r.loop.advance(1);
    assert.deepEqual(r.frozen, [false]);
  }
});

test('one recovery request is shared while in flight; a refusal unfreezes notes', async () => {
  const r = recoveryRig({ recover_pet_webview: false });
  const a = r.rec.requestPetWebviewRecovery('webgl_recovery_exhausted');
  const b = r.rec.requestPetWebviewRecovery('other', { force: true });
  assert.equal(a, b);
  assert.equal(await a, false);
  await settle();
  assert.deepEqual(r.calls, [['recover_pet_webview', { reason: 'webgl_recovery_exhausted' }]]);
  assert.deepEqual(r.frozen, [false]);
  const forced = recoveryRig({ recover_pet_webview: true });
  assert.equal(await forced.rec.requestPetWebviewRecovery('user_rescue_blank', { force: true }), true);
  assert.deepEqual(forced.calls, [['recover_pet_webview', { reason: 'user_rescue_blank', force: true }]]);
  assert.deepEqual(forced.frozen, []);
});

test('surface recover: rescue reasons skip the early stages; later stages check for a blank canvas', () => {
  const rows = [
    [{ reason: 'rescue_pet_window', stage: 'immediate' }, null],
    [{ reason: 'activate_pet_window', stage: 'delayed_400' }, null],
    [{ reason: 'rescue_pet_window', stage: 'delayed_1500' }, { reason: 'surface_recover_rescue_pet_window_delayed_1500', checkBlankCanvas: true }],
    [{}, { reason: 'surface_recover_system_immediate', checkBlankCanvas: false }],
    [{ reason: 'unlock', stage: 'delayed_400' }, { reason: 'surface_recover_unlock_delayed_400', checkBlankCanvas: true }],
  ];
  for (const [payload, expected] of rows) assert.deepEqual(surfaceRecoverCheck(payload), expected, JSON.stringify(payload));
});
