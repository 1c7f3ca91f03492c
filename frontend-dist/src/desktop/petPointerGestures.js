// The pet answers the pointer: a press on the stage, its promotion to a window drag, taps and pats, strokes
// over the head, the docked pet's hover and pat, the right press and the context menu, and the click-through
// lock button.
import {
  GESTURE_DRAG_HOLD_MS, createGestureState, shouldPromoteGestureToDrag, shouldExecuteTapOnRelease,
  createDragSessionCoordinator, shouldApplyDragMotion, shouldRecoverOrphanedDrag,
} from '../engine/gestureLogic.js?v=1';
import { createDockedHoverHysteresis, evaluateDockedHoverHysteresis, resetDockedHoverHysteresis } from '../engine/edgeDockMath.js?v=1';
import { samplePetStageHits, executePetTapAction, armGestureHoldTimer } from '../ui/petRuntimeShared.js?v=12';
import { clampGrab, createLockButtonLayout, createContextMenuGate } from './hitGeometry.js?v=1';

const DOCK_TOAST = '松手贴边免打扰（单击摸头 · 双击还原）';
const DOCKED_DOUBLE_TAP_MS = 320;
const DOCKED_HOVER_RECHECK_MS = 165;
const HIT_RECTS_AFTER_DROP_MS = 120;
// Strokes over the head without a button: this much pointer travel starts petting, which ends once the
// pointer has been off the head for STROKE_OFF_HEAD_MS or rested this long.
const STROKE_START_PX = 48;
const STROKE_IDLE_MS = 650;
const BELLY_RUB_PX = 70;
const STROKE_OFF_HEAD_MS = 250;

const clamp = (v, lo, hi) => Math.min(hi, Math.max(lo, v));
const swallow = (p) => Promise.resolve(p).catch(() => null);

// `deps`: doc, win, stage(), lockEls() {btn, label}, invoke, inShell(), now(), timers, renderer(), sm(),
// species(), config(), dockEdge(), hitRects (captureHeld, pressInHeld, pushNow), memoryTarget(v), wake(), blocked() (locked
// or passthrough), docked(), minigameOpen(), widgetDrag {cancel, isDragging}, nativeDragActive(),
// setNativeDragActive(on), sounds, toast(text), applyConfigPatch(patch), menuSnapshot(), startWindowDrag(),
// lockUi() {visible, btnHovered}, gamePassthrough(), windowSize(), insets(), lockObstacles(), onDragChanged(),
// onDockedDoubleTap() (undock), log(text).
function createPetPointerGestures(deps) {
  const coordinator = createDragSessionCoordinator();
  const hover = createDockedHoverHysteresis();
  const contextMenuGate = createContextMenuGate({ now: deps.now });
  const sendLockRects = createLockButtonLayout({ invoke: (cmd, args) => (deps.inShell() ? deps.invoke(cmd, args) : Promise.resolve(null)) });
  const st = {
    gesture: null, rightHeld: false, rightPointer: null, lastDockedTapAt: -Infinity, local: null,
    stroke: { dist: 0, petting: false, last: null, idleTimer: null, bellyDist: 0, offSince: null }, hoverTimer: null,
    lockLayout: null, lockShown: false, removers: [],
  };
  const sm = () => deps.sm();
  const r = () => deps.renderer();
  const t = () => deps.now();
  const invoke = (cmd, args) => (deps.inShell() ? swallow(deps.invoke(cmd, args)) : Promise.resolve(null));
  const soundOn = () => {
    const c = deps.config() || {};
    return !deps.minigameOpen() && (c.keySoundEnabled !== false || c.mouseSoundEnabled !== false);
  };
  const ambientVolume = () => {
    const c = deps.config() || {};
    return Math.max(Number(c.keySoundVolume) || 0, Number(c.mouseSoundVolume) || 0) || 0.7;
  };
  const playLift = () => { if (soundOn() && deps.sounds.playLiftPop) deps.sounds.playLiftPop(true, ambientVolume()); };
  const playLand = () => { if (soundOn() && deps.sounds.playLandPlop) deps.sounds.playLandPlop(true, ambientVolume()); };
  const setStageCursor = (name) => {
    const stage = deps.stage();
    if (stage) stage.style.cursor = name === 'default' ? '' : name;
  };
  const setStageDragging = (on) => {
    const stage = deps.stage();
    if (stage) stage.classList.toggle('dragging', on);
  };

  // --- Drag ---

  const dragging = () => !!(st.gesture && st.gesture.isDragging) || coordinator.isActive() || deps.nativeDragActive();

  function setDragVisuals(on, opts) {
    const machine = sm();
    if (machine && typeof machine.setDragging === 'function') machine.setDragging(on, t());
    if (r()) r().setDragState(on, opts);
  }

  function beginPetGestureDrag(g, x, y) {
    deps.widgetDrag.cancel();
    hideLockButton();
    if (g.holdTimer) deps.timers.clearTimeout(g.holdTimer);
    g.holdTimer = null;
    if (g.keyPressedCode) {
      releaseKey(g.keyPressedCode);
      g.keyPressedCode = null;
    }
    endStroke();
    const sessionId = coordinator.beginDrag();
    g.sessionId = sessionId;
    g.isDragging = true;
    resetDockedHover();
    if (deps.inShell()) deps.setNativeDragActive(true);
    setStageDragging(true);
    deps.memoryTarget(false);
    setDragVisuals(true, { vx: 0, vy: 0 });
    playLift();
    deps.onDragChanged();
    if (!deps.inShell()) return;
    const { width, height } = deps.windowSize();
    const grab = clampGrab(g.startX, g.startY, width, height);
    Promise.resolve(deps.invoke('begin_pet_drag', { grabNx: grab.grabNx, grabNy: grab.grabNy, sessionId })).catch((error) => {
      deps.log(`petPointerGestures: begin_pet_drag failed (${error}); the shell drags the window`);
      Promise.resolve().then(() => deps.startWindowDrag()).catch(() => {
        if (coordinator.getActiveSessionId() === sessionId) finishPetGestureDrag({ notify: false, sessionId });
      });
    });
  }

  // Ends the page's side of a drag; `notify` tells the native side with `end_pet_drag`.
  function finishPetGestureDrag({ notify = true, sessionId } = {}) {
    const g = st.gesture;
    const id = sessionId !== undefined ? sessionId : (g && g.sessionId) || coordinator.getActiveSessionId();
    const was = dragging() || !!(r() && r().isDragging);
    coordinator.endDrag(id > 0 ? id : 0);
    if (g && g.isDragging) st.gesture = null;
    if (notify && was && deps.inShell()) invoke('end_pet_drag', id > 0 ? { sessionId: id } : {});
    deps.setNativeDragActive(false);
    setStageDragging(false);
    setStageCursor('default');
    setDragVisuals(false);
    if (r()) r().setEdgeDockPreview(null);
    st.previewEdge = null;
    if (was && !deps.docked()) playLand();
    if (!deps.blocked()) deps.timers.setTimeout(() => deps.hitRects.pushNow(), HIT_RECTS_AFTER_DROP_MS);
    deps.onDragChanged();
  }

  // "pet-drag-motion" from the native drag thread.
  function onDragMotion(payload) {
    const p = payload && typeof payload === 'object' ? payload : {};
    const kind = shouldApplyDragMotion(coordinator, p);
    if (kind === 'ignore') return kind;
    if (kind === 'adopt') {
      coordinator.adoptNativeDrag();
      deps.setNativeDragActive(true);
      hideLockButton();
      setStageDragging(true);
      setDragVisuals(true, { vx: Number(p.vx) || 0, vy: Number(p.vy) || 0 });
      playLift();
      deps.onDragChanged();
      return kind;
    }
    if (kind === 'end') {
      finishPetGestureDrag({ notify: false, sessionId: Number(p.sessionId) || 0 });
      return kind;
    }
    const renderer = r();
    if (renderer && typeof renderer.updateDragMotion === 'function') renderer.updateDragMotion(Number(p.vx) || 0, Number(p.vy) || 0, 0, 0);
    const edge = ['left', 'right', 'top'].includes(p.previewEdge) ? p.previewEdge : null;
    if (edge !== st.previewEdge) {
      st.previewEdge = edge;
      if (renderer) renderer.setEdgeDockPreview(edge);
      if (edge) deps.toast(DOCK_TOAST);
    }
    return kind;
  }

  // Outside the shell the page animates the drag itself.
  function localDragMotion(g, x, y, now) {
    const stage = deps.stage();
    const W = Math.max(200, (stage && stage.clientWidth) || 0);
    const H = Math.max(160, (stage && stage.clientHeight) || 0);
    const prev = st.local || { x: g.startX, y: g.startY, t: g.startedAt };
    const dt = Math.max(8, now - prev.t);
    const vx = clamp((x - prev.x) / (W * dt) * 1000, -8, 8);
    const vy = clamp((y - prev.y) / (H * dt) * 1000, -8, 8);
    st.local = { x, y, t: now };
    const renderer = r();
    if (renderer && typeof renderer.updateDragMotion === 'function') {
      renderer.updateDragMotion(vx, vy, clamp((x - g.anchorX) / (0.42 * W), -1, 1), clamp((y - g.anchorY) / (0.42 * H), -1, 1));
    }
  }

  // --- Keys, taps and strokes ---

  function pressKey(code, label) {
    const machine = sm();
    if (machine) machine.keyDown(code, label, t());
  }
  function releaseKey(code) {
    const machine = sm();
    if (machine) machine.keyUp(code, t());
  }

  function tap(g) {
    const machine = sm();
    if (!machine) return null;
    const h = g.hits || {};
    if (deps.docked()) {
      if (!h.head && !h.anySolid) return null;
      const at = t();
      if (at - st.lastDockedTapAt <= DOCKED_DOUBLE_TAP_MS) {
        st.lastDockedTapAt = -Infinity;
        deps.onDockedDoubleTap();
        return 'undock';
      }
      st.lastDockedTapAt = at;
      if (r() && r().triggerEdgeDockPat(g.startX, g.startY, 1) && soundOn() && deps.sounds.playPetBoop) {
        deps.sounds.playPetBoop(true, deps.species(), ambientVolume());
      }
      return 'docked_pat';
    }
    const volume = ambientVolume();
    const result = executePetTapAction(h, {
      stateMachine: machine, renderer: r(), species: deps.species(), x: g.startX, y: g.startY, now: t(), timers: deps.timers,
      pressKey, releaseKey,
      playPetBoop: (species) => { if (soundOn()) deps.sounds.playPetBoop(true, species, volume); },
      playWebPluck: () => { if (soundOn()) deps.sounds.playWebPluck(true, volume); },
      playSpeciesInteractSound: (species, act) => { if (soundOn()) deps.sounds.playSpeciesInteractSound(true, species, act, volume); },
    });
    deps.wake();
    return result;
  }

  function endStroke() {
    const s = st.stroke;
    if (s.idleTimer) deps.timers.clearTimeout(s.idleTimer);
    s.idleTimer = null;
    s.dist = 0;
    s.bellyDist = 0;
    s.last = null;
    s.offSince = null;
    if (s.petting) {
      s.petting = false;
      const machine = sm();
      if (machine) machine.setPetting(false, -1, t());
    }
  }

  // A pointer move over the pet with no button held: strokes over the head pet it, over the belly of a cat on
  // its back they rub the belly.
  function strokeMove(x, y) {
    const renderer = r();
    const machine = sm();
    const s = st.stroke;
    if (!renderer || !machine || deps.blocked() || deps.docked() || dragging()) {
      endStroke();
      return;
    }
    const belly = machine.act === 'belly_up' && !!renderer.hitTestBelly(x, y);
    const side = belly ? 0 : Number(renderer.hitTestHead(x, y)) || 0;
    if (!belly && !side) {
      // Strokes cross the head's edge: only a pointer that stays off it ends them.
      if (s.offSince === null) s.offSince = t();
      else if (t() - s.offSince >= STROKE_OFF_HEAD_MS) endStroke();
      return;
    }
    s.offSince = null;
    const d = s.last ? Math.hypot(x - s.last.x, y - s.last.y) : 0;
    const dx = s.last ? x - s.last.x : 0;
    const dy = s.last ? y - s.last.y : 0;
    s.last = { x, y };
    if (s.idleTimer) deps.timers.clearTimeout(s.idleTimer);
    s.idleTimer = deps.timers.setTimeout(endStroke, STROKE_IDLE_MS);
    if (d <= 0.5) return;
    if (typeof renderer.triggerPetRub === 'function') renderer.triggerPetRub(dx, dy);
    if (belly) {
      s.bellyDist += d;
      if (s.bellyDist >= BELLY_RUB_PX) {
        s.bellyDist = 0;
        machine.triggerBellyRub(t());
      }
    } else if (!s.petting) {
      s.dist += d;
      if (s.dist >= STROKE_START_PX) {
        s.petting = true;
        machine.setPetting(true, side, t());
      }
    } else {
      machine.strokePet(Math.min(0.5, 0.012 * d), side, t());
    }
    deps.wake();
  }

  // --- Docked hover ---

  function resetDockedHover() {
    resetDockedHoverHysteresis(hover);
    if (st.hoverTimer) deps.timers.clearTimeout(st.hoverTimer);
    st.hoverTimer = null;
    if (r()) r().setEdgeDockHover(false);
  }

  // The cursor at window point (x, y) (`inWindow` false when it is outside the window).
  function evaluateDockedHover(x, y, inWindow = true) {
    const renderer = r();
    if (!renderer || !deps.docked()) {
      if (hover.hovered) resetDockedHover();
      return false;
    }
    const { width, height } = deps.windowSize();
    const nx = x / width;
    const ny = y / height;
    const rects = typeof renderer.getNormalizedHitRects === 'function' ? renderer.getNormalizedHitRects() || [] : [];
    const was = hover.hovered;
    const on = evaluateDockedHoverHysteresis(hover, {
      docked: true, edge: deps.dockEdge(), inWindow, hitLiveHead: inWindow && !!renderer.hitTestHead(x, y), nx, ny, dockRects: rects, nowMs: t(),
    });
    if (on !== was) {
      renderer.setEdgeDockHover(on);
      deps.wake();
    }
    if (st.hoverTimer) deps.timers.clearTimeout(st.hoverTimer);
    st.hoverTimer = on && hover.outsideSinceMs !== null
      ? deps.timers.setTimeout(() => { st.hoverTimer = null; evaluateDockedHover(x, y, inWindow); }, DOCKED_HOVER_RECHECK_MS) : null;
    return on;
  }

  // --- Pointer events ---

  function finishStale() {
    const g = st.gesture;
    if (g && g.holdTimer) deps.timers.clearTimeout(g.holdTimer);
    if (g && g.keyPressedCode) releaseKey(g.keyPressedCode);
    if ((g && g.isDragging) || coordinator.isActive()) finishPetGestureDrag({ notify: true });
    st.gesture = null;
  }

  function onPointerDown(e) {
    deps.wake();
    deps.memoryTarget(false);
    if (deps.blocked()) {
      e.preventDefault();
      return;
    }
    if (e.button === 2) {
      capture(e);
      if (!st.rightHeld) {
        st.rightHeld = true;
        invoke('set_pointer_pressed', { pressed: true });
      }
      st.rightPointer = e.pointerId;
      return;
    }
    if (e.button !== 0) return;
    invoke('hide_quick_menu');
    const hits = samplePetStageHits(r(), sm(), e.clientX, e.clientY, deps.species());
    if (!hits.hasAnyHit) {
      const { width, height } = deps.windowSize();
      if (!deps.hitRects.pressInHeld(e.clientX / width, e.clientY / height)) return;
    } else {
      deps.hitRects.captureHeld();
    }
    e.preventDefault();
    finishStale();
    endStroke();
    invoke('set_pointer_pressed', { pressed: true });
    capture(e);
    const g = createGestureState(e.clientX, e.clientY, t(), { hits, pointerId: e.pointerId, sessionId: 0 });
    st.gesture = g;
    st.local = null;
    armGestureHoldTimer(g, {
      timers: deps.timers, holdMs: GESTURE_DRAG_HOLD_MS, isCurrent: (x) => st.gesture === x, setCursor: setStageCursor,
      mode: () => (sm() ? sm().mode : ''), pressKey,
    });
  }

  function capture(e) {
    const stage = deps.stage();
    try {
      if (stage && stage.setPointerCapture) stage.setPointerCapture(e.pointerId);
    } catch {
      // a pointer that is already gone cannot be captured
    }
  }

  function onPointerMove(e) {
    const g = st.gesture;
    const machine = sm();
    const renderer = r();
    if (e.buttons === 0 && shouldRecoverOrphanedDrag({
      gesture: g, smDragging: !!(machine && machine.dragging), rendererDragging: !!(renderer && renderer.isDragging),
      backendDragActive: coordinator.isActive(), nativeDragActive: coordinator.isNativeActive(), buttonsReleased: true,
    })) {
      finishPetGestureDrag({ notify: true });
      st.gesture = null;
      return;
    }
    if (g && e.pointerId === g.pointerId) {
      if (g.isDragging) {
        if (!deps.inShell()) localDragMotion(g, e.clientX, e.clientY, t());
        return;
      }
      if (shouldPromoteGestureToDrag(g, e.clientX, e.clientY, t())) beginPetGestureDrag(g, e.clientX, e.clientY);
      return;
    }
    if (e.buttons !== 0) return;
    if (deps.docked()) evaluateDockedHover(e.clientX, e.clientY, true);
    else strokeMove(e.clientX, e.clientY);
  }

  // Pointer up, pointer cancel, lost capture, window blur: the gesture ends; only an up may tap.
  function release(e, cancelled) {
    if (st.rightHeld && (!e || e.pointerId === st.rightPointer) && (!e || e.button === 2 || cancelled || e.buttons === 0)) releaseRight();
    const g = st.gesture;
    if (!g || (e && e.pointerId !== undefined && e.pointerId !== g.pointerId)) {
      if (!e) endStroke();
      return;
    }
    st.gesture = null;
    if (g.holdTimer) deps.timers.clearTimeout(g.holdTimer);
    g.holdTimer = null;
    setStageCursor('default');
    if (g.isDragging) {
      st.gesture = g;
      finishPetGestureDrag({ notify: true });
      st.gesture = null;
      return;
    }
    if (!st.rightHeld) invoke('set_pointer_pressed', { pressed: false });
    endStroke();
    const machine = sm();
    if (machine && machine.pet) machine.setPetting(false, -1, t());
    const pressed = g.keyPressedCode;
    if (pressed) releaseKey(pressed);
    if (shouldExecuteTapOnRelease(g, cancelled)) tap(g);
  }

  function releaseRight() {
    if (!st.rightHeld) return;
    st.rightHeld = false;
    st.rightPointer = null;
    if (!st.gesture) invoke('set_pointer_pressed', { pressed: false });
  }

  function openPetContextMenu() {
    releaseRight();
    if (!deps.inShell() || deps.blocked() || dragging()) return false;
    if (!contextMenuGate()) return false;
    invoke('show_pet_context_menu', { snapshot: deps.menuSnapshot() });
    return true;
  }

  function onContextMenu(e) {
    e.preventDefault();
    deps.wake();
    deps.memoryTarget(false);
    return openPetContextMenu();
  }

  function onPointerLeave() {
    if (!st.gesture) endStroke();
  }

  // A global pointer move at window point (x, y), for the docked hover.
  function onGlobalPointer(x, y) {
    if (!deps.docked()) return;
    const { width, height } = deps.windowSize();
    evaluateDockedHover(x, y, x >= 0 && y >= 0 && x <= width && y <= height);
  }

  function onDockChanged() {
    if (!deps.docked()) resetDockedHover();
    st.lastDockedTapAt = -Infinity;
    endStroke();
  }

  // --- Lock button ---

  function lockEls() {
    return deps.lockEls() || {};
  }

  // Places the button where the rectangles sent to the window control say.
  function layoutLockButton(petBounds) {
    const { width, height } = deps.windowSize();
    const c = deps.config() || {};
    const out = sendLockRects({ winW: width, winH: height, insets: deps.insets(), petBounds, obstacles: deps.lockObstacles(), locked: !!c.lockClickThrough });
    st.lockLayout = out;
    renderLockButton();
    return out;
  }

  function lockButtonAllowed() {
    const c = deps.config() || {};
    return c.passthroughHoverDrag !== false && !deps.gamePassthrough() && !deps.minigameOpen() && !deps.docked()
      && !deps.nativeDragActive() && !dragging() && !deps.widgetDrag.isDragging();
  }

  function renderLockButton() {
    const { btn, label } = lockEls();
    if (!btn) return;
    const c = deps.config() || {};
    const ui = deps.lockUi() || {};
    const show = !!ui.visible && lockButtonAllowed();
    const locked = !!c.lockClickThrough;
    const expanded = locked || !!ui.btnHovered;
    st.lockShown = show;
    btn.hidden = !show;
    btn.classList.toggle('is-expanded', expanded);
    if (label) label.textContent = locked ? '解锁穿透' : '锁定穿透';
    btn.title = locked ? '点击解锁穿透（恢复拖动与互动）' : '点击锁定穿透（防误触）';
    const L = st.lockLayout;
    if (!L) return;
    const width = expanded ? L.expandedW : L.btnSize;
    const left = expanded && L.side === 'right' ? L.left + L.btnSize - L.expandedW : L.left;
    const compact = L.btnSize <= 29;
    Object.assign(btn.style, {
      left: `${left}px`, top: `${L.top}px`, width: `${width}px`, height: `${L.btnSize}px`, right: 'auto',
      fontSize: `${L.fontSize}px`, gap: `${compact ? 4 : 5}px`, padding: `0 ${compact ? 9 : 11}px`,
    });
  }

  function hideLockButton() {
    const { btn } = lockEls();
    if (btn) btn.hidden = true;
    st.lockShown = false;
  }

  function onLockClick(e) {
    e.preventDefault();
    e.stopPropagation();
    const c = deps.config() || {};
    if (deps.gamePassthrough() || c.passthroughHoverDrag === false) return;
    const locked = !c.lockClickThrough;
    deps.applyConfigPatch({ lockClickThrough: locked });
    hideLockButton();
    deps.toast(locked ? '锁定穿透：已开启' : '锁定穿透：已解锁，可自由拖动');
  }

  // --- Wiring ---

  function add(target, type, fn, opts) {
    if (!target) return;
    target.addEventListener(type, fn, opts);
    st.removers.push(() => target.removeEventListener(type, fn, opts));
  }

  function install() {
    const stage = deps.stage();
    add(stage, 'pointerdown', onPointerDown);
    add(stage, 'pointermove', onPointerMove);
    add(stage, 'pointerup', (e) => release(e, false));
    add(stage, 'pointercancel', (e) => release(e, true));
    add(stage, 'lostpointercapture', (e) => release(e, true));
    add(stage, 'pointerleave', onPointerLeave);
    add(deps.win, 'blur', () => release(null, true));
    add(deps.win, 'contextmenu', onContextMenu);
    const { btn } = lockEls();
    add(btn, 'click', onLockClick);
    add(btn, 'pointerdown', (e) => e.stopPropagation());
    add(btn, 'contextmenu', (e) => { e.preventDefault(); e.stopPropagation(); });
  }

  function dispose() {
    finishStale();
    endStroke();
    resetDockedHover();
    while (st.removers.length) st.removers.pop()();
  }

  // Drops the gesture and any drag the page believes in (a rescue, a rebuild).
  function cancel() {
    releaseRight();
    finishStale();
    endStroke();
  }

  return {
    install, dispose, cancel, onDragMotion, onGlobalPointer, onDockChanged, layoutLockButton, renderLockButton, hideLockButton,
    beginPetGestureDrag, finishPetGestureDrag, openPetContextMenu, evaluateDockedHover,
    isDragging: dragging,
    get gesture() { return st.gesture; },
    get lockShown() { return st.lockShown; },
    get lockLayout() { return st.lockLayout; },
    get pettingByStroke() { return st.stroke.petting; },
  };
}

export { createPetPointerGestures, DOCK_TOAST, DOCKED_DOUBLE_TAP_MS, STROKE_START_PX };
