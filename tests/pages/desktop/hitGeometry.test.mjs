// Where the pet window takes clicks: hit rectangles sent only when they change and not at all once the pet
// settles, held rectangles after a press, the coalesced scale push and the memory target.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  createHitRectPusher, createScalePusher, createMemoryTarget, createContextMenuGate, createLockButtonLayout, petBoundsOf,
  widgetHitRect, listSignature, clampGrab,
} from '../../../frontend-dist/src/desktop/hitGeometry.js?v=1';

function rig({ rects = [{ x: 0.3, y: 0.2, w: 0.4, h: 0.6 }], mode = 'idle' } = {}) {
  const calls = [];
  const state = { time: 0, rects, mode, key: 'k1', blocked: false, widgets: [], dragging: false };
  const renderer = { active: {}, getNormalizedHitRects: () => state.rects };
  const pusher = createHitRectPusher({
    invoke: (cmd, args) => { calls.push({ cmd, args }); return Promise.resolve(null); },
    now: () => state.time, inShell: () => true, renderer: () => renderer, blocked: () => state.blocked,
    windowSize: () => ({ width: 420, height: 330 }), dragging: () => state.dragging, mode: () => state.mode, act: () => null,
    widgets: () => state.widgets, layoutKey: () => state.key, layoutLock: () => {},
  });
  const sent = () => calls.filter((c) => c.cmd === 'update_hit_rects').map((c) => c.args.rects);
  return { pusher, state, sent };
}

test('identical rectangles are not resent, and the periodic push stops after four unchanged rounds', () => {
  const { pusher, state, sent } = rig();
  assert.equal(pusher.pushNow(), true);
  for (let i = 0; i < 6; i += 1) pusher.pushIfStale();
  assert.equal(sent().length, 1, 'unchanged rectangles are sent once');
  assert.equal(pusher.unchangedRounds, 4, 'the rounds stop counting once the push stops');
  state.rects = [{ x: 0.31, y: 0.2, w: 0.4, h: 0.6 }];
  pusher.pushIfStale();
  assert.equal(sent().length, 1, 'a settled pet is not polled');
  state.key = 'k2';
  pusher.pushIfStale();
  assert.equal(sent().length, 2, 'a changed layout key pushes again');
  assert.deepEqual(sent()[1], state.rects);
});

test('the break reminder keeps the periodic push going', () => {
  const { pusher, state, sent } = rig({ mode: 'break_reminder' });
  pusher.pushNow();
  for (let i = 0; i < 6; i += 1) pusher.pushIfStale();
  state.rects = [{ x: 0.1, y: 0.1, w: 0.2, h: 0.2 }];
  pusher.pushIfStale();
  assert.equal(sent().length, 2);
});

test('a press on the pet holds its rectangles for 1.8 s and a later press inside them still counts', () => {
  const { pusher, state, sent } = rig();
  pusher.captureHeld();
  state.rects = [{ x: 0.6, y: 0.6, w: 0.1, h: 0.1 }];
  pusher.pushNow();
  assert.equal(sent()[0].length, 2, 'the held rectangle joins the new one');
  state.time = 1000;
  assert.equal(pusher.pressInHeld(0.4, 0.4), true, 'inside the held rectangle during the hold');
  state.time = 2700;
  assert.equal(pusher.pressInHeld(0.4, 0.4), true, 'the press extended the hold');
  state.time = 4600;
  assert.equal(pusher.pressInHeld(0.4, 0.4), false);
  pusher.pushNow();
  assert.equal(sent().at(-1).length, 1, 'held rectangles are dropped when the hold ends');
});

test('widgets join unless click-through is locked, and tiny ones never', () => {
  const { pusher, state, sent } = rig();
  state.widgets = [{ left: 42, top: 33, width: 84, height: 33 }, { left: 0, top: 0, width: 3, height: 30 }];
  pusher.pushNow();
  assert.deepEqual(sent()[0][1], { x: 0.1, y: 0.1, w: 0.2, h: 0.1 });
  assert.equal(sent()[0].length, 2);
  state.blocked = true;
  state.key = 'other';
  pusher.pushNow();
  assert.equal(sent()[1].length, 1);
  assert.ok(Math.abs(widgetHitRect({ left: 400, top: 0, width: 100, height: 50 }, 420, 330).w - 20 / 420) < 1e-12, 'cut at the right edge');
});

test('pet bounds, signatures and the grab point are clamped', () => {
  assert.deepEqual(petBoundsOf([{ x: 0, y: 0.5, w: 1, h: 0.1 }]), { minX: 0.04, maxX: 0.96, minY: 0.45, maxY: 0.6 });
  assert.deepEqual(petBoundsOf([]), { minX: 0.16, maxX: 0.84, minY: 0.16, maxY: 0.92 });
  assert.equal(listSignature([{ x: 0.1, y: 0.2, w: 0.3, h: 0.4 }, { x: 0.001, y: 0, w: 1, h: 1 }]), '20,40,60,80|0,0,200,200');
  assert.deepEqual(clampGrab(-5, 400, 420, 330), { grabNx: 0.02, grabNy: 0.98 });
});

test('five scale changes during one set_pet_scale give exactly one more call, with the last scale', async () => {
  const calls = [];
  let release;
  const push = createScalePusher({ invoke: (cmd, args) => { calls.push(args.scale); return new Promise((r) => { release = r; }); } });
  push(1);
  for (const s of [1.1, 1.2, 1.3, 1.4, 1.5]) push(s);
  assert.deepEqual(calls, [1]);
  release();
  await new Promise((r) => setImmediate(r));
  assert.deepEqual(calls, [1, 1.5]);
  release();
  await new Promise((r) => setImmediate(r));
  assert.deepEqual(calls, [1, 1.5]);
});

test('the memory target is sent only when it changes, and returns to the minigame state', () => {
  const sent = [];
  let minigame = false;
  const sync = createMemoryTarget({ invoke: (cmd, args) => { sent.push(args.low); return Promise.resolve(); }, minigameOpen: () => minigame });
  sync();
  sync();
  minigame = true;
  sync();
  sync(false);
  sync();
  assert.deepEqual(sent, [false, true, false, true]);
});

test('two context-menu requests 150 ms apart open the menu once', () => {
  let t = 0;
  const allow = createContextMenuGate({ now: () => t });
  const got = [0, 150, 350].map((at) => { t = at; return allow(); });
  assert.deepEqual(got, [true, false, true]);
});

test('lock-button rectangles are sent when they or the locked flag change', () => {
  const sent = [];
  const layout = createLockButtonLayout({ invoke: (cmd, args) => { sent.push(args.rects); return Promise.resolve(); } });
  const args = { winW: 420, winH: 330, insets: null, petBounds: null, obstacles: [], locked: false };
  layout(args);
  layout(args);
  layout({ ...args, locked: true });
  assert.equal(sent.length, 2);
  assert.ok(sent[1].expanded.w > sent[0].collapsed.w, 'locked is always expanded');
});
