// The pet page's pointer gestures with a recording bridge, a fake stage and a fake clock: presses become drags
// with the native contract, releases of every kind end them, taps and docked taps, the context menu, the
// drag-motion classification and the lock button.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createPetPointerGestures, DOCK_TOAST } from '../../../frontend-dist/src/desktop/petPointerGestures.js?v=1';
import { createFakeLoop } from '../engine/fakeTimers.mjs';

function pointer(type, fields = {}) {
  const e = new Event(type, { cancelable: true });
  return Object.assign(e, { pointerId: 1, button: 0, buttons: type === 'pointerup' ? 0 : 1, clientX: 0, clientY: 0, ...fields });
}

function classList() {
  const set = new Set();
  return { toggle: (c, on) => (on ? set.add(c) : set.delete(c)), contains: (c) => set.has(c) };
}

// `hit`: what the renderer answers at a point ({head, key, solid}); everything else misses.
function setup({ hit = () => ({ solid: true }), inShell = true, docked = false, config = {}, beginFails = false } = {}) {
  const loop = createFakeLoop();
  const calls = [];
  const toasts = [];
  const patches = [];
  const stage = Object.assign(new EventTarget(), { style: {}, classList: classList(), clientWidth: 420, clientHeight: 330, captured: [], setPointerCapture(id) { this.captured.push(id); } });
  const win = new EventTarget();
  const btn = Object.assign(new EventTarget(), { hidden: true, style: {}, classList: classList(), title: '' });
  const label = { textContent: '' };
  const sm = {
    mode: 'awake', pet: false, dragging: false, keys: [], log: [],
    setDragging(on) { this.dragging = on; this.log.push(['setDragging', on]); },
    keyDown(code) { this.keys.push(['down', code]); },
    keyUp(code) { this.keys.push(['up', code]); },
    petHeadTap(side) { this.log.push(['petHeadTap', side]); return { outcome: 'happy' }; },
    setPetting(on) { this.pet = on; this.log.push(['setPetting', on]); },
    strokePet() { this.log.push(['strokePet']); },
    wake() {},
  };
  const renderer = {
    isDragging: false, dockHover: false, preview: [], pats: 0, motion: [],
    hitTestHead: (x, y) => hit(x, y).head || 0, hitTestKey: (x, y) => hit(x, y).key || null, hitTestAnySolid: (x, y) => !!hit(x, y).solid,
    setDragState(on) { this.isDragging = on; }, updateDragMotion(...a) { this.motion.push(a); }, setEdgeDockPreview(e) { this.preview.push(e); },
    setEdgeDockHover(on) { this.dockHover = on; }, triggerEdgeDockPat() { this.pats += 1; return true; }, triggerPetImpact() {},
    getNormalizedHitRects: () => [{ x: 0.3, y: 0.2, w: 0.4, h: 0.6 }],
  };
  const state = { native: false, config: { passthroughHoverDrag: true, ...config }, docked, lockUi: { visible: false, btnHovered: false }, obstacles: [] };
  const g = createPetPointerGestures({
    doc: null, win, stage: () => stage, lockEls: () => ({ btn, label }),
    invoke: (cmd, args) => {
      calls.push([cmd, args]);
      if (cmd === 'begin_pet_drag' && beginFails) return Promise.reject('refused');
      return Promise.resolve(null);
    },
    inShell: () => inShell, now: loop.now, timers: loop, renderer: () => renderer, sm: () => sm, species: () => 'cat', config: () => state.config,
    dockEdge: () => (state.docked ? 'left' : null), hitRects: { captureHeld() {}, pressInHeld: () => false, pushNow() { calls.push(['pushNow']); } },
    memoryTarget: () => {}, wake: () => {}, blocked: () => !!state.config.lockClickThrough, docked: () => state.docked, minigameOpen: () => false,
    widgetDrag: { cancel() {}, isDragging: () => false }, nativeDragActive: () => state.native, setNativeDragActive: (on) => { state.native = on; },
    sounds: { playLiftPop() {}, playLandPlop() {}, playPetBoop() {}, playWebPluck() {}, playSpeciesInteractSound() {} },
    toast: (text) => toasts.push(text), applyConfigPatch: (p) => { patches.push(p); Object.assign(state.config, p); },
    menuSnapshot: () => ({ menu: 1 }), startWindowDrag: () => { calls.push(['startDragging']); return Promise.reject(new Error('no')); },
    lockUi: () => state.lockUi, gamePassthrough: () => false, windowSize: () => ({ width: 420, height: 330 }), insets: () => null,
    lockObstacles: () => state.obstacles, onDragChanged: () => {}, onDockedDoubleTap: () => calls.push(['undock_pet']), log: () => {},
  });
  g.install();
  const names = (cmd) => calls.filter((c) => c[0] === cmd);
  return { g, loop, calls, names, toasts, patches, stage, win, btn, label, sm, renderer, state };
}

async function settle() {
  for (let i = 0; i < 4; i += 1) await Promise.resolve();
}

test('a press, a hold and a move become a native drag with a clamped grab point and a session; the release ends it', async () => {
  const s = setup();
  s.stage.dispatchEvent(pointer('pointerdown', { clientX: 418, clientY: 2 }));
  assert.deepEqual(s.names('set_pointer_pressed'), [['set_pointer_pressed', { pressed: true }]]);
  assert.deepEqual(s.stage.captured, [1], 'the pointer is captured');
  s.loop.advance(120);
  s.stage.dispatchEvent(pointer('pointermove', { clientX: 412, clientY: 2 }));
  assert.deepEqual(s.names('begin_pet_drag'), [['begin_pet_drag', { grabNx: 0.98, grabNy: 0.02, sessionId: 1 }]]);
  assert.equal(s.stage.classList.contains('dragging'), true);
  assert.equal(s.sm.dragging, true);
  s.stage.dispatchEvent(pointer('pointerup', { clientX: 300, clientY: 2 }));
  assert.deepEqual(s.names('end_pet_drag'), [['end_pet_drag', { sessionId: 1 }]]);
  assert.equal(s.renderer.isDragging, false);
  assert.equal(s.stage.classList.contains('dragging'), false);
  s.loop.advance(120);
  assert.ok(s.names('pushNow').length >= 1, 'hit rectangles 120 ms after the drop');
});

test('pointercancel, lost capture and window blur end a drag like an up, and none of them taps', () => {
  for (const end of ['pointercancel', 'lostpointercapture', 'blur']) {
    const s = setup();
    s.stage.dispatchEvent(pointer('pointerdown', { clientX: 100, clientY: 100 }));
    s.stage.dispatchEvent(pointer('pointermove', { clientX: 120, clientY: 100 }));
    assert.equal(s.names('begin_pet_drag').length, 1, `${end}: dragging`);
    if (end === 'blur') s.win.dispatchEvent(new Event('blur'));
    else s.stage.dispatchEvent(pointer(end));
    assert.deepEqual(s.names('end_pet_drag'), [['end_pet_drag', { sessionId: 1 }]], end);
    assert.equal(s.g.isDragging(), false, `${end}: no drag believed`);

    const t = setup({ hit: () => ({ head: 1, solid: true }) });
    t.stage.dispatchEvent(pointer('pointerdown', { clientX: 100, clientY: 100 }));
    if (end === 'blur') t.win.dispatchEvent(new Event('blur'));
    else t.stage.dispatchEvent(pointer(end));
    assert.deepEqual(t.sm.log.filter((l) => l[0] === 'petHeadTap'), [], `${end}: no tap`);
    assert.deepEqual(t.names('set_pointer_pressed').map((c) => c[1].pressed), [true, false], `${end}: the press is released`);
  }
});

test('an up taps the head; a held desk key is pressed until the release and is no tap', () => {
  const s = setup({ hit: () => ({ head: -1, solid: true }) });
  s.stage.dispatchEvent(pointer('pointerdown', { clientX: 200, clientY: 80 }));
  s.stage.dispatchEvent(pointer('pointerup', { clientX: 200, clientY: 80 }));
  assert.deepEqual(s.sm.log.filter((l) => l[0] === 'petHeadTap'), [['petHeadTap', -1]]);

  const k = setup({ hit: () => ({ key: { code: 'KeyF', label: 'F' }, solid: true }) });
  k.stage.dispatchEvent(pointer('pointerdown', { clientX: 200, clientY: 280 }));
  k.loop.advance(110);
  assert.deepEqual(k.sm.keys, [['down', 'KeyF']], 'the hold presses the key');
  k.loop.advance(2000);
  k.stage.dispatchEvent(pointer('pointerup', { clientX: 200, clientY: 280 }));
  assert.deepEqual(k.sm.keys, [['down', 'KeyF'], ['up', 'KeyF']], 'released on up, not tapped again');
});

test('a move without buttons ends a drag whose end was lost, and a new press ends a stale one first', () => {
  const s = setup();
  s.stage.dispatchEvent(pointer('pointerdown', { clientX: 100, clientY: 100 }));
  s.stage.dispatchEvent(pointer('pointermove', { clientX: 130, clientY: 100 }));
  s.stage.dispatchEvent(pointer('pointermove', { pointerId: 7, buttons: 0, clientX: 10, clientY: 10 }));
  assert.deepEqual(s.names('end_pet_drag'), [['end_pet_drag', { sessionId: 1 }]], 'orphan recovery');
  assert.equal(s.g.isDragging(), false);

  const t = setup();
  t.stage.dispatchEvent(pointer('pointerdown', { clientX: 100, clientY: 100 }));
  t.stage.dispatchEvent(pointer('pointermove', { clientX: 130, clientY: 100 }));
  t.stage.dispatchEvent(pointer('pointerdown', { pointerId: 2, clientX: 50, clientY: 50 }));
  assert.deepEqual(t.names('end_pet_drag'), [['end_pet_drag', { sessionId: 1 }]], 'the stale session is ended');
  t.stage.dispatchEvent(pointer('pointermove', { pointerId: 2, clientX: 80, clientY: 50 }));
  assert.deepEqual(t.names('begin_pet_drag').map((c) => c[1].sessionId), [1, 2], 'the next drag has the next session');
});

test('a refused begin_pet_drag falls back to the shell drag, then ends the drag locally', async () => {
  const s = setup({ beginFails: true });
  s.stage.dispatchEvent(pointer('pointerdown', { clientX: 100, clientY: 100 }));
  s.stage.dispatchEvent(pointer('pointermove', { clientX: 130, clientY: 100 }));
  await settle();
  await settle();
  assert.equal(s.names('startDragging').length, 1);
  assert.equal(s.g.isDragging(), false, 'finished locally');
  assert.deepEqual(s.names('end_pet_drag'), [], 'the native side refused it: nothing to end');
});

test('"pet-drag-motion": ignore a foreign session, adopt a native drag, move with a dock preview and its toast, end', () => {
  const s = setup();
  assert.equal(s.g.onDragMotion({ dragging: true, sessionId: 9 }), 'ignore');
  assert.equal(s.g.onDragMotion({ dragging: true, sessionId: 0, vx: 1, vy: 0 }), 'adopt');
  assert.equal(s.renderer.isDragging, true);
  assert.equal(s.g.onDragMotion({ dragging: true, sessionId: 0, vx: 2, vy: 0, previewEdge: 'left' }), 'motion');
  assert.equal(s.g.onDragMotion({ dragging: true, sessionId: 0, vx: 2, vy: 0, previewEdge: 'left' }), 'motion');
  assert.deepEqual(s.toasts, [DOCK_TOAST], 'one toast when the edge appears');
  assert.deepEqual(s.renderer.preview, ['left']);
  assert.equal(s.g.onDragMotion({ dragging: false, sessionId: 0 }), 'end');
  assert.equal(s.renderer.isDragging, false);
  assert.deepEqual(s.names('end_pet_drag'), [], 'the native side ended it itself');
});

test('docked: a tap pats, a second within 320 ms undocks, one 400 ms later pats again', () => {
  const s = setup({ docked: true, hit: () => ({ head: 1, solid: true }) });
  const tapAt = () => {
    s.stage.dispatchEvent(pointer('pointerdown', { clientX: 30, clientY: 100 }));
    s.stage.dispatchEvent(pointer('pointerup', { clientX: 30, clientY: 100 }));
  };
  tapAt();
  s.loop.advance(300);
  tapAt();
  assert.equal(s.renderer.pats, 1);
  assert.equal(s.names('undock_pet').length, 1, 'double tap within 320 ms');
  s.loop.advance(1000);
  tapAt();
  s.loop.advance(400);
  tapAt();
  assert.equal(s.renderer.pats, 3, 'taps 400 ms apart are two pats');
  assert.equal(s.names('undock_pet').length, 1);
});

test('the right press holds the pointer once; context menus 150 ms apart open once, and never while locked', () => {
  const s = setup();
  s.stage.dispatchEvent(pointer('pointerdown', { button: 2, buttons: 2 }));
  s.stage.dispatchEvent(pointer('pointerdown', { button: 2, buttons: 2 }));
  assert.deepEqual(s.names('set_pointer_pressed'), [['set_pointer_pressed', { pressed: true }]]);
  s.win.dispatchEvent(new Event('contextmenu', { cancelable: true }));
  assert.deepEqual(s.names('set_pointer_pressed').map((c) => c[1].pressed), [true, false], 'the menu releases the right press');
  s.loop.advance(150);
  s.win.dispatchEvent(new Event('contextmenu', { cancelable: true }));
  assert.deepEqual(s.names('show_pet_context_menu'), [['show_pet_context_menu', { snapshot: { menu: 1 } }]]);
  s.loop.advance(250);
  s.state.config.lockClickThrough = true;
  const e = new Event('contextmenu', { cancelable: true });
  s.win.dispatchEvent(e);
  assert.equal(e.defaultPrevented, true);
  assert.equal(s.names('show_pet_context_menu').length, 1, 'locked: no menu');
});

test('the lock button sits where its rectangles say, and a click flips the lock with its toast', () => {
  const s = setup({ config: { lockClickThrough: true } });
  const out = s.g.layoutLockButton({ minX: 0.3, maxX: 0.7, minY: 0.2, maxY: 0.9 });
  const [[, sent]] = s.names('update_lock_button_rects');
  s.state.lockUi = { visible: true, btnHovered: false };
  s.g.renderLockButton();
  assert.equal(s.btn.hidden, false);
  assert.equal(s.label.textContent, '解锁穿透');
  // The rectangles sent keep a 3 px margin around the drawn button.
  const px = (k) => parseFloat(s.btn.style[k]);
  const drawn = { x: (px('left') - 3) / 420, y: (px('top') - 3) / 330, w: (px('width') + 6) / 420, h: (px('height') + 6) / 330 };
  for (const k of ['x', 'y', 'w', 'h']) assert.ok(Math.abs(drawn[k] - sent.rects.expanded[k]) < 0.003, `drawn ${k} ${drawn[k]} = sent ${sent.rects.expanded[k]}`);
  assert.equal(out.alwaysExpanded, true);
  const click = new Event('click', { cancelable: true });
  s.btn.dispatchEvent(click);
  assert.deepEqual(s.patches, [{ lockClickThrough: false }]);
  assert.deepEqual(s.toasts, ['锁定穿透：已解锁，可自由拖动']);
  assert.equal(s.btn.hidden, true);
  s.state.config.passthroughHoverDrag = false;
  s.btn.dispatchEvent(new Event('click', { cancelable: true }));
  assert.equal(s.patches.length, 1, 'ignored without hover drag');
});

test('an appearing lock button is placed anew, clear of a pomodoro clock shown since, where its rectangles say', () => {
  const s = setup({ config: { lockClickThrough: true } });
  const bounds = { minX: 0.3, maxX: 0.7, minY: 0.2, maxY: 0.9 };
  const before = s.g.layoutLockButton(bounds);
  // The clock now sits where the button was laid out; no hit rectangles were pushed since (locked).
  const clock = { left: before.left - 60, top: before.top - 4, width: 160, height: 40 };
  s.state.obstacles = [clock];
  s.state.lockUi = { visible: true, btnHovered: false };
  s.g.renderLockButton();
  const px = (k) => parseFloat(s.btn.style[k]);
  const drawn = { left: px('left'), top: px('top'), right: px('left') + px('width'), bottom: px('top') + px('height') };
  const overlaps = drawn.left < clock.left + clock.width && drawn.right > clock.left && drawn.top < clock.top + clock.height && drawn.bottom > clock.top;
  assert.equal(overlaps, false, `the button ${JSON.stringify(drawn)} keeps clear of the clock ${JSON.stringify(clock)}`);
  const sent = s.names('update_lock_button_rects').at(-1)[1].rects.expanded;
  const asSent = { x: (drawn.left - 3) / 420, y: (drawn.top - 3) / 330, w: (drawn.right - drawn.left + 6) / 420, h: (drawn.bottom - drawn.top + 6) / 330 };
  for (const k of ['x', 'y', 'w', 'h']) assert.ok(Math.abs(asSent[k] - sent[k]) < 0.003, `drawn ${k} ${asSent[k]} = sent ${sent[k]}`);
  // Shown already: no layout on every hover change.
  const count = s.names('update_lock_button_rects').length;
  s.state.obstacles = [];
  s.state.lockUi = { visible: true, btnHovered: true };
  s.g.renderLockButton();
  assert.equal(s.names('update_lock_button_rects').length, count, 'a hover on the shown button keeps its place');
});

test('strokes over the head without a button start petting; leaving the head ends it', () => {
  const s = setup({ hit: (x) => (x < 200 ? { head: 1, solid: true } : {}) });
  for (let i = 0; i < 6; i += 1) s.stage.dispatchEvent(pointer('pointermove', { buttons: 0, clientX: 100 + (i % 2) * 14, clientY: 80 }));
  assert.equal(s.sm.pet, true, 'petting after enough strokes');
  assert.ok(s.sm.log.some((l) => l[0] === 'strokePet'), 'strokes');
  s.stage.dispatchEvent(pointer('pointermove', { buttons: 0, clientX: 300, clientY: 80 }));
  assert.equal(s.sm.pet, true, 'a brief excursion off the head keeps petting');
  s.loop.advance(250);
  s.stage.dispatchEvent(pointer('pointermove', { buttons: 0, clientX: 310, clientY: 80 }));
  assert.equal(s.sm.pet, false, 'off the head for 250 ms ends it');
});

test('a quick press with a few pixels of jitter is a tap; the same jitter after the hold time is a drag', () => {
  const rows = [
    // [jitter px, ms before the move, a drag?]
    [5, 40, false], [7, 80, false], [9, 100, false], [9, 120, true], [10, 20, true],
  ];
  for (const [px, ms, drag] of rows) {
    const s = setup({ hit: () => ({ head: 1, solid: true }) });
    s.stage.dispatchEvent(pointer('pointerdown', { clientX: 200, clientY: 80 }));
    s.loop.advance(ms);
    s.stage.dispatchEvent(pointer('pointermove', { clientX: 200 + px * 0.6, clientY: 80 + px * 0.8 }));
    s.stage.dispatchEvent(pointer('pointerup', { clientX: 200 + px * 0.6, clientY: 80 + px * 0.8 }));
    const name = `${px} px after ${ms} ms`;
    assert.equal(s.names('begin_pet_drag').length, drag ? 1 : 0, `${name}: drag`);
    assert.equal(s.sm.log.filter((l) => l[0] === 'petHeadTap').length, drag ? 0 : 1, `${name}: tap`);
  }
});

test('an end from another or an older drag session leaves the current drag going', () => {
  const s = setup();
  const drag = (x) => {
    s.stage.dispatchEvent(pointer('pointerdown', { clientX: x, clientY: 100 }));
    s.stage.dispatchEvent(pointer('pointermove', { clientX: x + 30, clientY: 100 }));
  };
  drag(100);
  s.stage.dispatchEvent(pointer('pointerup', { clientX: 130, clientY: 100 }));
  drag(150);
  assert.deepEqual(s.names('begin_pet_drag').map((c) => c[1].sessionId), [1, 2]);
  for (const sessionId of [1, 7]) {
    assert.equal(s.g.onDragMotion({ dragging: false, sessionId }), 'ignore', `an end of session ${sessionId}`);
    assert.equal(s.g.isDragging(), true, `session ${sessionId} does not stop session 2`);
    assert.equal(s.renderer.isDragging, true, `session ${sessionId}: the pet is still held`);
  }
  assert.equal(s.g.onDragMotion({ dragging: true, sessionId: 2, vx: 3, vy: 0 }), 'motion', 'session 2 still moves');
  assert.equal(s.g.onDragMotion({ dragging: false, sessionId: 2 }), 'end');
  assert.equal(s.renderer.isDragging, false);
});

test('petting starts only after a stroke of the full start distance, not a small wiggle', () => {
  const s = setup({ hit: () => ({ head: 1, solid: true }) });
  // 7 px a move: 42 px after seven moves, 49 px after eight.
  for (let i = 0; i < 7; i += 1) s.stage.dispatchEvent(pointer('pointermove', { buttons: 0, clientX: 100 + (i % 2) * 7, clientY: 80 }));
  assert.equal(s.sm.pet, false, 'a 42 px wiggle does not pet');
  s.stage.dispatchEvent(pointer('pointermove', { buttons: 0, clientX: 107, clientY: 80 }));
  assert.equal(s.sm.pet, true, 'petting from 48 px of strokes');
});
