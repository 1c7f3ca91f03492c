// The pet page's cursor skin controller on a scripted back end and a hand-driven clock: debounce, the
// token that voids superseded work, the one-at-a-time command queue, withdrawals and failures.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createCursorSkinController } from '../../../frontend-dist/src/ui/cursorSkinController.js';
import { buildCursorPackFingerprint } from '../../../frontend-dist/src/engine/cursorArtEngine.js';

const settle = async () => {
  for (let i = 0; i < 10; i++) await new Promise((resolve) => setImmediate(resolve));
};

function fakeClock() {
  let now = 0;
  const due = new Map();
  let next = 1;
  return {
    setTimeout: (fn, ms) => {
      due.set(next, { at: now + ms, fn });
      return next++;
    },
    clearTimeout: (id) => due.delete(id),
    async advance(ms) {
      now += ms;
      for (const [id, t] of [...due].sort((a, b) => a[1].at - b[1].at)) {
        if (t.at > now) continue;
        due.delete(id);
        t.fn();
      }
      await settle();
    },
    pending: () => due.size,
  };
}

// A back end that logs every call; `hold` keeps the named command's answer until released.
function fakeBackEnd() {
  const calls = [];
  const held = new Map();
  const fail = new Set();
  let status = { platform: 'windows', active: false, activePackName: '' };
  const invoke = async (command, args) => {
    calls.push(command);
    if (held.has(command)) await held.get(command).promise;
    if (fail.has(command)) throw new Error(`${command} refused`);
    if (command === 'apply_cursor_skin_frames') status = { ...status, active: true, activePackName: args.payload.packName };
    if (command === 'disable_cursor_skin') status = { ...status, active: false, activePackName: '' };
    return status;
  };
  const hold = (command) => {
    let release;
    const promise = new Promise((resolve) => { release = resolve; });
    held.set(command, { promise });
    return () => { held.delete(command); release(); };
  };
  return { invoke, calls, hold, fail, setStatus: (s) => { status = s; } };
}

function fakeArt() {
  const generated = [];
  let gate = null;
  return {
    generated,
    buildCursorPackFingerprint,
    async generateCursorPackPayload(profile, options) {
      generated.push(options);
      if (gate) await gate.promise;
      return { packName: profile.name, sizePx: options.sizePx, roles: [] };
    },
    holdGeneration() {
      let release;
      gate = { promise: new Promise((resolve) => { release = resolve; }) };
      return () => { gate = null; release(); };
    },
  };
}

function setup(config = {}) {
  const clock = fakeClock();
  const back = fakeBackEnd();
  const art = fakeArt();
  const statuses = [];
  const errors = [];
  const state = { config: { skin: 'golden_corgi', cursorSkinEnabled: true, ...config } };
  const looks = { golden_corgi: { id: 'golden_corgi', species: 'corgi' }, 'custom:abc': { id: 'custom:abc', species: 'cat', isCustom: true } };
  const controller = createCursorSkinController({
    invoke: back.invoke, getConfig: () => state.config, getSkinDef: (id) => looks[id] ?? null,
    onStatusChange: (s) => statuses.push(s), timers: clock, loadArt: async () => art,
    logError: (...args) => errors.push(args.map(String).join(' ')),
  });
  const change = (patch) => {
    state.config = { ...state.config, ...patch };
    controller.sync();
  };
  return { clock, back, art, statuses, errors, state, controller, change };
}

test('applies once the debounce has run, and not again for the same settings', async () => {
  const t = setup();
  t.controller.sync({ immediate: true });
  await t.clock.advance(0);
  assert.deepEqual(t.back.calls, ['apply_cursor_skin_frames']);
  assert.equal(t.controller.isActive(), true);
  assert.deepEqual(t.statuses.at(-1), { active: true, label: '吐司柯基', unsupportedReason: '' });
  assert.equal(t.controller.getDisplayLabel(), '吐司柯基');
  t.controller.sync();
  await t.clock.advance(500);
  assert.equal(t.clock.pending(), 0, 'an unchanged fingerprint sets no timer');
  assert.deepEqual(t.back.calls, ['apply_cursor_skin_frames']);
});

test('three changes within 280 ms make one pack and one apply', async () => {
  const t = setup();
  t.change({ cursorSkinSize: 64 });
  await t.clock.advance(100);
  t.change({ cursorSkinStyle: 'liquid' });
  await t.clock.advance(100);
  t.change({ cursorSkinOutline: 'auto' });
  await t.clock.advance(279);
  assert.deepEqual(t.back.calls, []);
  await t.clock.advance(1);
  assert.deepEqual(t.back.calls, ['apply_cursor_skin_frames']);
  assert.deepEqual(t.art.generated, [{ styleId: 'liquid', sizePx: 64, outlineMode: 'auto', macClickBounce: true, macOffset: 14 }]);
});

test('switching off while a pack is made: it is never sent', async () => {
  const t = setup();
  const release = t.art.holdGeneration();
  t.controller.sync({ immediate: true });
  await t.clock.advance(0);
  t.change({ cursorSkinEnabled: false });
  release();
  await settle();
  assert.deepEqual(t.back.calls, ['disable_cursor_skin'], 'the withdrawal with an apply in flight restores the cursors');
  assert.equal(t.controller.isActive(), false);
  assert.equal(t.controller.getDisplayLabel(), '');
});

test('switching off while a pack is on its way: the disable follows it, in order', async () => {
  const t = setup();
  const release = t.back.hold('apply_cursor_skin_frames');
  t.controller.sync({ immediate: true });
  await t.clock.advance(0);
  assert.deepEqual(t.back.calls, ['apply_cursor_skin_frames']);
  t.change({ cursorSkinEnabled: false });
  await settle();
  assert.deepEqual(t.back.calls, ['apply_cursor_skin_frames'], 'the disable waits for the apply to settle');
  release();
  await settle();
  assert.equal(t.back.calls[0], 'apply_cursor_skin_frames');
  assert.ok(t.back.calls.slice(1).length >= 1 && t.back.calls.slice(1).every((c) => c === 'disable_cursor_skin'));
  assert.equal(t.controller.isActive(), false);
});

test('a look that cannot be followed withdraws with its reason; a pinned look still applies', async () => {
  const t = setup({ skin: 'custom:abc' });
  t.controller.sync({ immediate: true });
  await t.clock.advance(0);
  assert.deepEqual(t.back.calls, []);
  assert.deepEqual(t.statuses, [{ active: false, label: '', unsupportedReason: 'custom_skin_unsupported' }]);
  assert.equal(t.controller.getDisplayLabel(), '');
  t.change({ cursorSkinSource: 'pinned_skin', cursorSkinPinnedId: 'cloud_sheep' });
  await t.clock.advance(280);
  assert.deepEqual(t.back.calls, ['apply_cursor_skin_frames']);
  assert.equal(t.controller.getDisplayLabel(), '云朵小羊');
  t.change({ cursorSkinSource: 'follow_pet' });
  await settle();
  assert.deepEqual(t.back.calls, ['apply_cursor_skin_frames', 'disable_cursor_skin'], 'an installed pack is withdrawn');
});

test('a refused apply is logged and the back end status is taken over', async () => {
  const t = setup();
  t.back.fail.add('apply_cursor_skin_frames');
  t.back.setStatus({ platform: 'windows', active: true, activePackName: '拿铁龙猫' });  // installed before
  t.controller.sync({ immediate: true });
  await t.clock.advance(0);
  assert.deepEqual(t.back.calls, ['apply_cursor_skin_frames', 'get_cursor_skin_status']);
  assert.match(t.errors[0], /^\[Pawvella\] Failed to apply cursor skin: Error: apply_cursor_skin_frames refused/);
  assert.equal(t.controller.isActive(), true);
  assert.deepEqual(t.statuses.at(-1), { active: true, label: '拿铁龙猫', unsupportedReason: '' });
  t.back.fail.clear();
  t.controller.sync();
  await t.clock.advance(280);
  assert.equal(t.back.calls.at(-1), 'apply_cursor_skin_frames', 'the adopted pack is not the wanted one: tried again');
});

test('restoring works while the skin is off, and every withdrawal voids the pending apply', async () => {
  const t = setup({ cursorSkinEnabled: false });
  t.controller.restoreNow();
  await settle();
  assert.deepEqual(t.back.calls, ['disable_cursor_skin']);
  t.change({ cursorSkinEnabled: true });
  t.controller.restoreNow();
  await t.clock.advance(1000);
  assert.deepEqual(t.back.calls, ['disable_cursor_skin', 'disable_cursor_skin'], 'the debounced apply never ran');
});
