// The pet page's day activity with a scripted shell: the boot merge and its save guard, today's counts,
// the minute tick, the flush, and the recap window's requests.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createActivityHost, MINUTE_MS } from '../../../frontend-dist/src/desktop/activityHost.js';
import { createPetPersistence } from '../../../frontend-dist/src/desktop/persistence.js?v=1';
import { ACTIVITY_STORAGE_KEY, localDateKey } from '../../../frontend-dist/src/notes/activityStore.js';
import { createFakeLoop } from '../engine/fakeTimers.mjs';

const T0 = new Date(2026, 5, 10, 14, 0, 0).getTime();
const TODAY = localDateKey(T0);
const settle = async () => { for (let i = 0; i < 6; i += 1) await new Promise((r) => setImmediate(r)); };

function memoryStorage(initial = {}) {
  const map = new Map(Object.entries(initial));
  return { getItem: (k) => (map.has(k) ? map.get(k) : null), setItem: (k, v) => map.set(k, String(v)), removeItem: (k) => map.delete(k), map };
}

const dayState = (revision, days) => JSON.stringify({ version: 1, revision, updatedAt: T0, preferredTheme: 'warm_paper', days });
const day = (keys, clicks) => ({ date: TODAY, keys, clicks });

function rig({ stored = '', storage = memoryStorage(), recap = false } = {}) {
  const loop = createFakeLoop();
  const calls = [];
  const counters = [];
  const host = createActivityHost({
    invoke: (cmd, args) => {
      calls.push([cmd, args && args.payload ? JSON.parse(args.payload) : undefined]);
      if (cmd === 'load_activity_state') return stored instanceof Error ? Promise.reject(stored) : Promise.resolve(stored);
      return Promise.resolve(null);
    },
    emitTo: (label, event, payload) => calls.push(['emit', label, event, payload]), inShell: () => true, storage,
    now: () => T0 + loop.now(), timers: loop, log: () => {}, getSpecies: () => 'cat', getPetMeta: () => ({ skinId: 'liquid_black' }),
    isFocusRunning: () => false, setTodayCounters: (c) => counters.push(c),
  });
  if (recap) host.setRecapVisible(true);
  return { host, loop, calls, storage, saves: () => calls.filter((c) => c[0] === 'save_activity_state').map((c) => c[1]) };
}

test('boot: the local copy and the stored file are merged; saved once, and never over a file that failed to load', async () => {
  const storage = memoryStorage({ [ACTIVITY_STORAGE_KEY]: dayState(2, { [TODAY]: day(5, 1) }) });
  const r = rig({ storage, stored: dayState(4, { [TODAY]: day(9, 0) }) });
  await r.host.load();
  await settle();
  assert.deepEqual(r.host.todayCounts(), { keys: 9, clicks: 1 }, 'the larger count of each copy');
  assert.equal(r.saves().length, 1);
  const failed = rig({ storage: memoryStorage({ [ACTIVITY_STORAGE_KEY]: dayState(2, { [TODAY]: day(5, 1) }) }), stored: new Error('disk') });
  await failed.host.load();
  await settle();
  assert.deepEqual(failed.host.todayCounts(), { keys: 5, clicks: 1 });
  assert.equal(failed.saves().length, 0, 'a file that failed to load is not overwritten at boot');
  failed.host.runtime.noteKeyActivityForRecap();
  failed.host.runtime.flushActivityBatchNow({ persistNow: true });
  await settle();
  assert.equal(failed.saves().length, 0, 'nor by later batches');
  const empty = rig();
  await empty.host.load();
  await settle();
  assert.deepEqual([empty.host.todayCounts(), empty.saves().length], [{ keys: 0, clicks: 0 }, 0], 'nothing yet: nothing saved');
});

test('keys and clicks reach the day in batches; a flush before a reload writes them at once', async () => {
  const r = rig();
  await r.host.load();
  const persistence = createPetPersistence({ invoke: async () => null, storage: memoryStorage(), timers: r.loop });
  persistence.hooks.activity = r.host.runtime;
  for (let i = 0; i < 3; i += 1) r.host.runtime.noteKeyActivityForRecap();
  r.host.runtime.noteClickActivityForRecap();
  assert.deepEqual(r.host.todayCounts(), { keys: 0, clicks: 0 }, 'still in the batch');
  await persistence.flushAllPendingSaves({});
  await settle();
  assert.deepEqual(r.host.todayCounts(), { keys: 3, clicks: 1 });
  const saved = r.saves().at(-1);
  assert.deepEqual([saved.days[TODAY].keys, saved.days[TODAY].clicks], [3, 1]);
  assert.equal(JSON.parse(r.storage.getItem(ACTIVITY_STORAGE_KEY)).days[TODAY].keys, 3, 'mirrored locally');
});

test('the minute tick counts an active minute after recent input, and none after an idle one', async () => {
  const r = rig();
  await r.host.load();
  r.host.startMinuteTimer();
  r.host.runtime.noteKeyActivityForRecap();
  r.loop.advance(MINUTE_MS);
  const first = r.host.runtime.getState().days[TODAY];
  assert.deepEqual([first.keys, first.activeMin], [1, 1]);
  r.loop.advance(3 * MINUTE_MS);
  assert.equal(r.host.runtime.getState().days[TODAY].activeMin, 1, 'idle minutes are not counted');
  r.host.runtime.noteClickActivityForRecap();
  r.loop.advance(MINUTE_MS);
  assert.equal(r.host.runtime.getState().days[TODAY].activeMin, 2);
});

test('the recap window: opening sends the day without writing the file; meta edits are saved and sent', async () => {
  const r = rig();
  await r.host.load();
  r.host.runtime.noteKeyActivityForRecap();
  const [[syncEvent, onSync], [metaEvent, onMeta]] = r.host.listeners;
  assert.deepEqual([syncEvent, metaEvent], ['recap-request-sync', 'recap-update-meta']);
  onSync({ source: 'recap_init' }, 'shop');
  assert.equal(onMeta({ dateKey: TODAY, note: '别人写的' }, 'shop'), false, 'meta from another window');
  await settle();
  assert.deepEqual(r.calls.filter((c) => c[0] === 'emit'), [], 'a sync asked from another window sends nothing');
  onSync({ source: 'recap_init' }, 'recap');
  await settle();
  const sent = r.calls.filter((c) => c[0] === 'emit' && c[2] === 'activity-state-updated');
  assert.equal(sent.length, 1);
  assert.equal(sent[0][1], 'recap');
  assert.equal(sent[0][3].activity.days[TODAY].keys, 1);
  assert.equal(sent[0][3].todayKey, TODAY);
  assert.equal(r.saves().length, 0, 'not written to the file');
  assert.equal(onMeta({ dateKey: TODAY, note: '写完了', preferredTheme: 'thermal_ink' }, 'recap'), true);
  await settle();
  const saved = r.saves().at(-1);
  assert.deepEqual([saved.days[TODAY].note, saved.preferredTheme], ['写完了', 'thermal_ink']);
  assert.equal(onMeta({ dateKey: TODAY, note: '写完了', preferredTheme: 'thermal_ink' }, 'recap'), false, 'unchanged: nothing saved');
  assert.equal(onMeta('x', 'recap'), false);
  await settle();
});

function promptEl(all) {
  const classes = new Set();
  const handlers = {};
  return {
    title: '', classList: { add: (...c) => c.forEach((x) => classes.add(x)), remove: (...c) => c.forEach((x) => classes.delete(x)), contains: (c) => classes.has(c) },
    addEventListener: (type, fn) => { handlers[type] = fn; },
    click() { handlers.click({ stopPropagation() {} }); },
    getBoundingClientRect: () => (classes.has('is-shown') ? { left: 100, top: 280, width: 220, height: 34 } : { left: 0, top: 0, width: 0, height: 0 }),
    all,
  };
}

function promptRig({ config = {}, inShell = true, docked = false, passthrough = false, muted = false } = {}) {
  const loop = createFakeLoop();
  const els = {};
  for (const id of ['desktop-recap-prompt', 'desktop-recap-prompt-open', 'desktop-recap-prompt-close']) els[id] = promptEl(els);
  const s = { config: { offWorkRecapPrompt: true, ...config }, running: false, pushes: 0, calls: [] };
  const host = createActivityHost({
    invoke: (cmd) => { s.calls.push(cmd); return Promise.resolve(cmd === 'load_activity_state' ? '' : true); },
    emitTo: () => {}, inShell: () => inShell, storage: memoryStorage(), now: () => T0 + loop.now(), timers: loop, log: () => {},
    getSpecies: () => 'cat', getPetMeta: () => ({}), isFocusRunning: () => false, setTodayCounters: () => {},
    el: (id) => els[id], config: () => s.config, docked: () => docked, gamePassthrough: () => passthrough, minigameMuted: () => muted,
    offWorkRunning: () => s.running, pushHitRects: () => { s.pushes += 1; },
  });
  const shown = () => els['desktop-recap-prompt'].classList.contains('is-shown');
  return { host, loop, els, s, shown };
}

test('recap prompt: shown only in the shell, with the setting on and the pet free', () => {
  const rows = [
    // [name, options, shown]
    ['free', {}, true],
    ['outside the shell', { inShell: false }, false],
    ['setting off', { config: { offWorkRecapPrompt: false } }, false],
    ['docked', { docked: true }, false],
    ['click-through locked', { config: { lockClickThrough: true } }, false],
    ['stream capture', { config: { streamCaptureMode: true } }, false],
    ['game passthrough', { passthrough: true }, false],
    ['the fishing window mutes the pet', { muted: true }, false],
  ];
  for (const [name, options, shown] of rows) {
    const r = promptRig(options);
    assert.equal(r.host.showDesktopRecapPrompt(), shown, name);
    assert.equal(r.shown(), shown, `${name}: drawn`);
    assert.equal(r.s.pushes, shown ? 1 : 0, `${name}: hit rectangles pushed`);
    assert.equal(!!r.host.promptBox(), shown, `${name}: hit box`);
  }
});

test('recap prompt: armed at the end of work, checked 16 s later, shown once the celebration is over', () => {
  const quick = promptRig();
  quick.host.armRecapPrompt();
  quick.loop.advance(15999);
  assert.equal(quick.shown(), false);
  quick.loop.advance(1);
  assert.equal(quick.shown(), true, 'shown at 16 s when the celebration is over');

  const r = promptRig();
  assert.equal(r.host.armRecapPrompt(), true);
  r.s.running = true;
  r.loop.advance(16000);
  assert.equal(r.shown(), false, 'the celebration still runs: it waits');
  assert.equal(r.host.promptPending, true);
  r.s.running = false;
  r.host.startMinuteTimer();
  r.loop.advance(MINUTE_MS);
  assert.equal(r.shown(), true, 'the minute tick shows it');
  assert.equal(r.host.promptPending, false);
  r.loop.advance(11999);
  assert.equal(r.shown(), true);
  r.loop.advance(1);
  assert.equal(r.shown(), false, 'hidden after 12 s');
  assert.equal(r.s.pushes, 2, 'pushed on show and on hide');

  const off = promptRig({ config: { offWorkRecapPrompt: false } });
  assert.equal(off.host.armRecapPrompt(), false, 'not armed with the setting off');
  off.loop.advance(16000);
  assert.equal(off.shown(), false);
});

test('recap prompt: the open button hides it and opens the recap; close hides; turning the setting off clears it', async () => {
  const r = promptRig();
  r.host.showDesktopRecapPrompt();
  assert.equal(r.els['desktop-recap-prompt-open'].title, '打开今日工作复盘与陪工小票');
  assert.equal(r.els['desktop-recap-prompt-close'].title, '关闭提示');
  r.els['desktop-recap-prompt-open'].click();
  await settle();
  assert.equal(r.shown(), false);
  assert.deepEqual(r.s.calls, ['open_recap_window']);
  r.host.showDesktopRecapPrompt();
  r.els['desktop-recap-prompt-close'].click();
  assert.equal(r.shown(), false);
  assert.deepEqual(r.s.calls, ['open_recap_window'], 'close opens nothing');

  r.host.armRecapPrompt();
  r.host.showDesktopRecapPrompt();
  r.host.onPromptSettingChanged(false);
  assert.deepEqual([r.shown(), r.host.promptPending], [false, false]);
  r.loop.advance(16000);
  assert.equal(r.shown(), false, 'the earlier check finds nothing pending');
});
