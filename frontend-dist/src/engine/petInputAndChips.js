// Operations every species renderer shares: desk keys and chips, pointer keys, hit tests and hit rectangles,
// drag motion, dock forwarding, the switch actor, sparkles, accessory slots, the desk theme and the shared
// part of a settings patch. Each takes the species renderer first.
import { NUMPAD_FALLBACK_MAP, SPECIAL_KEY_FALLBACK_MAP } from './petTimingTables.js?v=1';
import {
  spawnFloatingKeyChip, updateFloatingKeyChips, sweepExpiredKeyChips, releaseFloatingKeyChips, clearFloatingKeyChips,
  MAX_KEY_CHIPS, CHIP_LATE_MS,
} from './keyChipLifecycle.js?v=1';
import { computeEffectiveKeyBubbleScale } from '../ui/petRuntimeShared.js?v=12';
import {
  createEdgeDockController, setEdgeDockTarget, setEdgeDockPreviewTarget, setEdgeDockHoverState, triggerEdgeDockPatState,
  spawnEdgeDockPatHearts, expandDockedHitRectForHover, spawnSparkleGlyphs, normalizeDockEdge,
} from './edgeDockMath.js?v=1';
import { notifyPetDragStateChange, getPetDragProfile } from './petDragPhysics.js?v=1';
import { getAccessorySlot } from './shopCatalog.js?v=1';
import { resolveDeskTheme, resolveGamepadTheme, resolveTabletTheme } from './petPresets.js?v=1';
import { applyKeyboardStyle3D, updateKeyboardThemeFrame3D } from './deskKeyboardStyle3D.js?v=1';
import { hexLuminance, mixHexColors, normalizeHexColor } from './colorUtils.js?v=5';
import { random } from './random.js?v=1';

const DESK_THEME_PATCH_KEYS = Object.freeze([
  'deskThemePreset', 'deskKeyboardStyle', 'deskKeyboardTheme', 'keyBubbleTheme', 'deskBaseColor', 'deskKeyColor',
  'deskAccentColor', 'deskMouseColor', 'gamepadThemePreset', 'gamepadStyle', 'gamepadFaceStyle', 'gamepadShellColor',
  'gamepadGripColor', 'gamepadStickColor', 'gamepadAccentColor', 'tabletThemePreset', 'tabletStyle', 'tabletBodyColor',
  'tabletCanvasColor', 'tabletPenColor', 'tabletAccentColor',
]);
const ACCESSORY_PATCH_KEYS = Object.freeze([
  'headAccessory', 'faceAccessory', 'bodyAccessory', 'wingsAccessory', 'mouseAccessory', 'headAccessoryColor',
  'faceAccessoryColor', 'bodyAccessoryColor', 'wingsAccessoryColor', 'mouseAccessoryColor', 'headAccessoryScale',
  'headAccessoryMaterial', 'faceAccessoryScale', 'bodyAccessoryScale', 'wingsAccessoryScale', 'mouseAccessoryScale',
  'headphoneStyle', 'headphoneColor', 'headphoneMode',
]);
const MOUSE_CHIP_CODES = Object.freeze(['MouseLeft', 'MouseRight', 'MouseMiddle', 'MouseX1', 'MouseX2']);
const CHIP_THEMES = Object.freeze(['bubble_xmas_holiday', 'bubble_shiny_prismatic', 'bubble_rhythm_beat', 'bubble_restaurant_wok']);
const BUILTIN_HEAD_MODELS = Object.freeze(['classic', 'retro', 'glasses']);
const SLOT_NAMES = Object.freeze(['head', 'face', 'body', 'wings']);

const clamp = (v, lo, hi) => (v < lo ? lo : v > hi ? hi : v);
const round4 = (v) => Math.round(v * 10000) / 10000;
const guard = (fn) => {
  try {
    return fn();
  } catch {
    return undefined;
  }
};

// --- Keys and chips ---

function getPetKeyObj(r, code, { numpadFallbackMap = NUMPAD_FALLBACK_MAP, specialFallbackMap = SPECIAL_KEY_FALLBACK_MAP } = {}) {
  const map = r.keyMap;
  if (!map || !code) return null;
  const numpadShown = !!(r.config && r.config.showNumpad);
  if (!numpadShown && numpadFallbackMap[code]) return map.get(numpadFallbackMap[code]) || null;
  const own = map.get(code);
  if (own && (!own.isNumpad || numpadShown)) return own;
  const special = specialFallbackMap[code];
  return (special && map.get(special)) || null;
}

function isPetPrivate(r) {
  return !!((r.config && r.config.privacyMode) || (r.sm && r.sm.passwordShield));
}

function isPetKeyObjHeld(r, key) {
  if (!key || isPetPrivate(r) || !r.sm || !r.sm.down) return false;
  for (const code of r.sm.down.keys()) if (getPetKeyObj(r, code) === key) return true;
  return false;
}

function chipHeld(r, chip) {
  const sm = r.sm;
  if (!sm) return null;
  if (chip.key && chip.key.isMouse) return sm.mouseButtonsDown ? sm.mouseButtonsDown.has(chip.key.button) : null;
  if (chip.key && chip.key.isGamepad) return sm.gamepad && sm.gamepad.pressed ? sm.gamepad.pressed.has(chip.key.gpBtn) : null;
  if (sm.down) return sm.down.has(chip.rawCode) || isPetKeyObjHeld(r, chip.key);
  return null;
}

function spawnPetKeyChip(r, { code, label, now, eventAt, mouseButton, stackStepPx = 20, maxStackCount = 2, maxChips = MAX_KEY_CHIPS, skipPrivacyCheck = false, useKeyObjCode = false } = {}) {
  if (!code || r.disposed) return null;
  if (!skipPrivacyCheck && isPetPrivate(r)) return null;
  const cfg = r.config || {};
  const isMouse = mouseButton !== undefined || MOUSE_CHIP_CODES.includes(code);
  const isGamepad = /^GP_|^Gamepad:/.test(code);
  let key;
  if (isMouse) {
    if (!cfg.showMouseChips) return null;
    key = { isMouse: true, button: mouseButton !== undefined ? mouseButton : MOUSE_CHIP_CODES.indexOf(code), code, label };
  } else if (isGamepad) {
    if (cfg.showGamepadChips === false) return null;
    key = { isGamepad: true, gpBtn: code.replace(/^GP_|^Gamepad:/, ''), code, label };
  } else {
    if (cfg.showKeyChips === false) return null;
    key = getPetKeyObj(r, code);
    if (!key) return null;
  }
  const t = Number.isFinite(now) ? now : performance.now();
  const probe = { code, rawCode: code, key };
  const held = !!chipHeld(r, probe);
  if (Number.isFinite(eventAt) && t - eventAt > CHIP_LATE_MS && !held) return null;
  const chips = r.chips || (r.chips = []);
  const doc = r.chipLayer && r.chipLayer.ownerDocument;
  let el = null;
  if (doc) {
    el = doc.createElement('div');
    el.className = isMouse ? 'floating-key-chip is-mouse-chip' : 'floating-key-chip';
    el.textContent = label || (key && key.label) || code;
    r.chipLayer.appendChild(el);
  }
  const chip = spawnFloatingKeyChip(chips, {
    code: useKeyObjCode && key.code ? key.code : code, rawCode: code, key, el, now: t, held, stackStepPx, maxStackCount, maxChips, isMouse,
  });
  sweepExpiredKeyChips(chips, (c) => chipHeld(r, c));
  return chip;
}

function updatePetChipsFrame(r, now, width, height, { getMousePos, keyTopY = 0.72 } = {}) {
  const chips = r.chips;
  if (!chips || !chips.length) return;
  updateFloatingKeyChips(chips, now, (c) => chipHeld(r, c));
  const scale = computeEffectiveKeyBubbleScale(width, r.config && r.config.keyBubbleScale);
  const proj = r.proj || (r.proj = new r.THREE.Vector3());
  for (const c of chips) {
    if (!c.el) continue;
    const k = c.key;
    if (k && k.isMouse) {
      const p = getMousePos ? getMousePos() : r.mouseGroup ? r.mouseGroup.position : null;
      if (!p) continue;
      proj.set(p.x, 0.72, p.z);
    } else if (k && k.isGamepad) {
      const p = r.deskGamepad && r.deskGamepad.getChipWorldPos ? r.deskGamepad.getChipWorldPos(k.gpBtn, r._chipGp || (r._chipGp = new r.THREE.Vector3())) : null;
      if (!p) continue;
      proj.set(p.x, p.y, p.z);
    } else if (k) {
      const x = k.mesh ? k.mesh.getWorldPosition(proj).x : k.x;
      const z = k.mesh ? proj.z : k.z;
      proj.set(x, keyTopY, z);
    }
    proj.project(r.camera);
    const left = ((proj.x + 1) / 2) * width;
    const top = ((1 - proj.y) / 2) * height;
    const lift = (c.stackOffset + 10 * c.fade) * scale;
    const tr = `translate(${left.toFixed(1)}px, ${top.toFixed(1)}px) translate(-50%, calc(-100% - ${lift.toFixed(1)}px))${scale !== 1 ? ` scale(${scale.toFixed(3)})` : ''}`;
    if (c._tr !== tr) {
      c.el.style.transform = tr;
      c._tr = tr;
    }
    const op = c.opacity.toFixed(3);
    if (c._op !== op) {
      c.el.style.opacity = op;
      c._op = op;
    }
  }
}

function clearPetChipsOnly(r) {
  if (r.chips) clearFloatingKeyChips(r.chips);
}

function releasePetChips(r, code, now) {
  if (r.chips) releaseFloatingKeyChips(r.chips, code, now);
}

function clearPetVisualKeysAndChips(r, { resetKeyExtra, defaultKeyY = 0.145 } = {}) {
  clearPetChipsOnly(r);
  const keys = r.uniqueKeys || (r.keyMap ? new Set(r.keyMap.values()) : []);
  for (const k of keys) {
    k.down = false;
    k.glow = 0;
    k.flashUntil = 0;
    if (k.mesh) k.mesh.position.y = Number.isFinite(k.y0) ? k.y0 : defaultKeyY;
    if (k.material && k.base && k.material.color) k.material.color.copy(k.base);
    if (resetKeyExtra) resetKeyExtra(k);
  }
}

function releaseAllPetSvgKeys(r, { notifyUp = false } = {}) {
  const pressed = r._canvasPressedKeys;
  if (!pressed || !pressed.size) return [];
  const codes = [...new Set(pressed.values())];
  pressed.clear();
  if (notifyUp) {
    for (const code of codes) {
      if (r.handlers && typeof r.handlers.onSvgKeyUp === 'function') guard(() => r.handlers.onSvgKeyUp(code));
      else if (r.sm && r.sm.keyUp) guard(() => r.sm.keyUp(code, performance.now()));
    }
  }
  return codes;
}

// --- Rays and hit tests ---

function setPetRayFromClient(r, x, y, { useStageRectReader = false } = {}) {
  const el = r.renderer && r.renderer.domElement;
  const rect = useStageRectReader && r._stageRectReader ? r._stageRectReader.read() : el && el.getBoundingClientRect ? el.getBoundingClientRect() : null;
  if (!rect || !(rect.width > 0) || !(rect.height > 0)) return false;
  const ndc = r.rayNdc || (r.rayNdc = new r.THREE.Vector2());
  ndc.set(((x - rect.left) / rect.width) * 2 - 1, -(((y - rect.top) / rect.height) * 2 - 1));
  if (!r.raycaster) r.raycaster = new r.THREE.Raycaster();
  r.raycaster.setFromCamera(ndc, r.camera);
  return true;
}

function visibleInScene(o) {
  for (let p = o; p; p = p.parent) if (!p.visible) return false;
  return true;
}

function firstHit(r, objects) {
  const list = objects.filter((o) => o && visibleInScene(o));
  if (!list.length) return null;
  const hits = r.raycaster.intersectObjects(list, true);
  for (const h of hits) if (visibleInScene(h.object) && !h.object.userData.noHit) return h;
  return null;
}

function hitTestPetKey(r, x, y) {
  if (!r.board || !visibleInScene(r.board) || !setPetRayFromClient(r, x, y)) return null;
  const meshes = (r.keyMeshes || []).concat(r.config && r.config.showNumpad ? r.numpadKeyMeshes || [] : []);
  const hit = firstHit(r, meshes);
  if (!hit) return null;
  let o = hit.object;
  while (o && !o.userData.keyCode) o = o.parent;
  return o ? { code: o.userData.keyCode, label: o.userData.keyLabel || o.userData.keyCode } : null;
}

function hitTestPetMouse(r, x, y) {
  if (!r.mouseGroup || !visibleInScene(r.mouseGroup) || !setPetRayFromClient(r, x, y)) return false;
  return !!firstHit(r, [r.mouseGroup]);
}

// What the pet wears and shows now (built-in and shop items alike), each model once with its slot.
const WORN_FIELDS = Object.freeze([
  ['head', '_activeHeadAccessory'], ['face', '_activeFaceAccessory'], ['body', '_activeBodyAccessory'], ['wings', '_activeWingsAccessory'],
]);
function shownWornModels(r) {
  const out = r._wornHitList || (r._wornHitList = []);
  out.length = 0;
  const models = r.headphoneModels;
  if (!models) return out;
  for (const [slot, field] of WORN_FIELDS) {
    const id = r[field];
    const model = id && Object.prototype.hasOwnProperty.call(models, id) ? models[id] : null;
    if (model && visibleInScene(model) && !out.some((e) => e.model === model)) out.push({ slot, model });
  }
  return out;
}

// The worn item a press at (x, y) lands on ({slot, point, distance}), or null: what the pet wears is part of
// it, so a press on a hat or a wing is a press on the pet. A part of `own` (the pet's and the desk's objects)
// drawn in front of the item takes the press instead. The ray is set here.
function wornHitAt(r, x, y, own = null) {
  const worn = shownWornModels(r);
  if (!worn.length || !setPetRayFromClient(r, x, y)) return null;
  const hit = firstHit(r, worn.map((e) => e.model));
  if (!hit) return null;
  const front = own ? firstHit(r, own) : null;
  if (front && front.distance < hit.distance) return null;
  for (let o = hit.object; o; o = o.parent) {
    const entry = worn.find((e) => e.model === o);
    if (entry) return { slot: entry.slot, point: hit.point, distance: hit.distance };
  }
  return null;
}

// The slot of the worn item hit at (x, y), or null.
function hitTestPetWorn(r, x, y, own = null) {
  const hit = wornHitAt(r, x, y, own);
  return hit ? hit.slot : null;
}

// A worn head or face item hit at (x, y) counts as the head: the hit, or null.
function hitTestPetWornHead(r, x, y, own = null) {
  const hit = wornHitAt(r, x, y, own);
  return hit && (hit.slot === 'head' || hit.slot === 'face') ? hit : null;
}

function hitTestPetAnySolid(r, x, y, { getDockTargets, getTargets } = {}) {
  if (!setPetRayFromClient(r, x, y)) return false;
  const docked = r.edgeDockCtrl && r.edgeDockCtrl.blend > 0.15;
  const targets = docked ? (getDockTargets ? getDockTargets() : [r.head]) : getTargets ? getTargets() : [];
  if (firstHit(r, targets)) return true;
  return !docked && hitTestPetWorn(r, x, y) !== null;
}

const _box = { b: null, v: null };

function projectObjectRect(r, object, pad) {
  const THREE = r.THREE;
  if (!_box.b) {
    _box.b = new THREE.Box3();
    _box.v = new THREE.Vector3();
  }
  object.updateWorldMatrix(true, true);
  _box.b.setFromObject(object);
  if (_box.b.isEmpty()) return null;
  let x0 = Infinity;
  let y0 = Infinity;
  let x1 = -Infinity;
  let y1 = -Infinity;
  for (let c = 0; c < 8; c += 1) {
    _box.v.set(c & 1 ? _box.b.max.x : _box.b.min.x, c & 2 ? _box.b.max.y : _box.b.min.y, c & 4 ? _box.b.max.z : _box.b.min.z).project(r.camera);
    const sx = (_box.v.x + 1) / 2;
    const sy = (1 - _box.v.y) / 2;
    x0 = Math.min(x0, sx);
    x1 = Math.max(x1, sx);
    y0 = Math.min(y0, sy);
    y1 = Math.max(y1, sy);
  }
  x0 = clamp(x0 - pad, 0, 1);
  y0 = clamp(y0 - pad, 0, 1);
  x1 = clamp(x1 + pad, 0, 1);
  y1 = clamp(y1 + pad, 0, 1);
  if (!(x1 > x0) || !(y1 > y0)) return null;
  return { x: round4(x0), y: round4(y0), w: round4(x1 - x0), h: round4(y1 - y0) };
}

function elementRect(host, el, pad = 0) {
  if (!el || !host || el.hidden || (el.style && el.style.display === 'none')) return null;
  const hr = host.getBoundingClientRect();
  const er = el.getBoundingClientRect();
  if (!(hr.width > 0) || !(er.width > 0) || !(er.height > 0)) return null;
  const x0 = clamp((er.left - hr.left) / hr.width - pad, 0, 1);
  const y0 = clamp((er.top - hr.top) / hr.height - pad, 0, 1);
  const x1 = clamp((er.right - hr.left) / hr.width + pad, 0, 1);
  const y1 = clamp((er.bottom - hr.top) / hr.height + pad, 0, 1);
  return x1 > x0 && y1 > y0 ? { x: round4(x0), y: round4(y0), w: round4(x1 - x0), h: round4(y1 - y0) } : null;
}

function appendOverlayHitRects(r, rects, { extraDomEls = [], pomoPad = 0 } = {}) {
  const clock = r.pomoLedEl && r.pomoLedEl.style && r.pomoLedEl.style.display !== 'none' ? elementRect(r.host, r.pomoLedEl, pomoPad) : null;
  if (clock) rects.push(clock);
  for (const el of extraDomEls) {
    const rect = elementRect(r.host, el);
    if (rect) rects.push(rect);
  }
  const overlay = r.daydreamOverlay;
  const bubble = overlay && r.host && typeof overlay.getNormalizedHitRect === 'function' ? overlay.getNormalizedHitRect(r.host.getBoundingClientRect()) : null;
  if (bubble) rects.push(bubble);
  return rects;
}

function computeNormalizedHitRects(r, { getObjects, pad = 0.015, extraDomEls = [], pomoPad = 0 } = {}) {
  const rects = [];
  if (!r.camera || r.disposed) return rects;
  const list = getObjects ? getObjects() : [];
  const docked = r.edgeDockCtrl && r.edgeDockCtrl.blend > 0.15;
  for (const entry of list) {
    const object = entry && entry.object ? entry.object : entry;
    if (!object || !visibleInScene(object)) continue;
    const rect = projectObjectRect(r, object, entry && Number.isFinite(entry.pad) ? entry.pad : pad);
    if (!rect) continue;
    rects.push(docked ? expandDockedHitRectForHover(rect, r.edgeDockCtrl.edge || r.edgeDockCtrl.lastEdge) : rect);
  }
  if (!docked) appendOverlayHitRects(r, rects, { extraDomEls, pomoPad });
  return rects;
}

function getPetPomoClockRect(r, { includeDaydream = true } = {}) {
  if (r._pomoClockRect) return r._pomoClockRect;
  if (includeDaydream && r.daydreamOverlay && typeof r.daydreamOverlay.getLayoutRect === 'function') return r.daydreamOverlay.getLayoutRect() || null;
  return null;
}

// --- Pointer keys on the canvas ---

// Canvas-pressed keys go back to the state machine on up, cancel, lost capture and unbind. `pressKeys` false:
// the canvas never presses keys; `onPointerMove(e)` hears every move.
function bindCanvasPointerKeys(r, {
  dragGrabbing = false, invertPetSide = false, rubScale = 0.018, rubCap = 0.35, rubbing = true, resolveHoverCursor, headScreenX, pressKeys = true,
  onPointerMove = null,
} = {}) {
  const canvas = r.renderer && r.renderer.domElement;
  if (!canvas) return () => {};
  r._canvasPressedKeys = r._canvasPressedKeys || new Map();
  const pressed = r._canvasPressedKeys;
  let last = null;
  const setCursor = (c) => {
    if (canvas.style.cursor !== c) canvas.style.cursor = c;
  };
  const release = (e) => {
    const code = pressed.get(e.pointerId);
    if (code === undefined) return;
    pressed.delete(e.pointerId);
    const h = r.handlers || {};
    if (typeof h.onSvgKeyUp === 'function') guard(() => h.onSvgKeyUp(code));
    else if (r.sm && r.sm.keyUp) guard(() => r.sm.keyUp(code, performance.now()));
  };
  const onDown = (e) => {
    if (!pressKeys || e.button !== 0 || (r.handlers && r.handlers.externalKeyPointer)) return;
    const hit = hitTestPetKey(r, e.clientX, e.clientY);
    if (!hit) return;
    pressed.set(e.pointerId, hit.code);
    guard(() => canvas.setPointerCapture && canvas.setPointerCapture(e.pointerId));
    const h = r.handlers || {};
    if (typeof h.onSvgKeyDown === 'function') guard(() => h.onSvgKeyDown(hit.code, hit.label));
    else if (r.sm && r.sm.keyDown) guard(() => r.sm.keyDown(hit.code, hit.label, performance.now()));
  };
  const onMove = (e) => {
    if (onPointerMove) guard(() => onPointerMove(e));
    const sm = r.sm;
    const petting = !!(sm && sm.pet);
    if (petting || (dragGrabbing && r.isDragging)) {
      setCursor('grabbing');
      if (petting && rubbing) {
        const hx = headScreenX ? headScreenX() : null;
        if (hx !== null && Number.isFinite(hx)) sm.petSide = (e.clientX > hx ? -1 : 1) * (invertPetSide ? -1 : 1);
        if (last) {
          const d = Math.hypot(e.clientX - last.x, e.clientY - last.y);
          if (d > 0.5) r.petRubImpulse = clamp((r.petRubImpulse || 0) + Math.min(rubCap, rubScale * d), 0, 1);
        }
      }
    } else if (resolveHoverCursor) {
      setCursor(resolveHoverCursor(e.clientX, e.clientY) || 'default');
    }
    last = { x: e.clientX, y: e.clientY };
  };
  const onLeave = () => {
    last = null;
    if (!(r.sm && r.sm.pet)) setCursor('default');
  };
  const onWindowUp = (e) => {
    if (canvas.style.cursor === 'grabbing') {
      const overHead = r.hitTestHead ? guard(() => r.hitTestHead(e.clientX, e.clientY)) : 0;
      setCursor(overHead ? 'grab' : 'default');
    }
  };
  canvas.addEventListener('pointerdown', onDown);
  canvas.addEventListener('pointermove', onMove);
  canvas.addEventListener('pointerleave', onLeave);
  canvas.addEventListener('pointerup', release);
  canvas.addEventListener('pointercancel', release);
  canvas.addEventListener('lostpointercapture', release);
  const win = canvas.ownerDocument && canvas.ownerDocument.defaultView;
  if (win) win.addEventListener('pointerup', onWindowUp);
  const unbind = () => {
    canvas.removeEventListener('pointerdown', onDown);
    canvas.removeEventListener('pointermove', onMove);
    canvas.removeEventListener('pointerleave', onLeave);
    canvas.removeEventListener('pointerup', release);
    canvas.removeEventListener('pointercancel', release);
    canvas.removeEventListener('lostpointercapture', release);
    if (win) win.removeEventListener('pointerup', onWindowUp);
    releaseAllPetSvgKeys(r, { notifyUp: true });
  };
  r._unbindCanvasPointerKeys = unbind;
  return unbind;
}

// --- Motion, dock and switch ---

function wakePetRenderLoop(r) {
  if (r.disposed) return;
  r._forceNextFrame = true;
  if (r._frameScheduler && r._frameScheduler.wake) r._frameScheduler.wake();
}

function setPetDragState(r, active, { species = 'cat', startKick = 0, earImpulse = 0, grabbingCursor = false, onStart, onEnd } = {}) {
  const on = !!active;
  if (on === !!r.isDragging) return;
  r.isDragging = on;
  const canvas = r.renderer && r.renderer.domElement;
  if (on) {
    r.dragTargetVx = 0;
    r.dragTargetVy = 0;
    r.dragBounceVel = (r.dragBounceVel || 0) + startKick;
    if (r.earSpring) {
      r.earSpring.L = (r.earSpring.L || 0) + earImpulse;
      r.earSpring.R = (r.earSpring.R || 0) - earImpulse;
    }
    if (grabbingCursor && canvas) canvas.style.cursor = 'grabbing';
    if (onStart) onStart();
  } else {
    r.dragBounceVel = (r.dragBounceVel || 0) + startKick * 0.5;
    if (r.earSpring) {
      r.earSpring.L = (r.earSpring.L || 0) - earImpulse;
      r.earSpring.R = (r.earSpring.R || 0) + earImpulse;
    }
    r.dragTargetVx = 0;
    r.dragTargetVy = 0;
    r.dragOffsetX = 0;
    r.dragOffsetY = 0;
    if (canvas) canvas.style.cursor = 'default';
    if (onEnd) onEnd();
  }
  if (r._dragPhysics) notifyPetDragStateChange(r, r._dragPhysics, on, getPetDragProfile(species), !!r.reduceMotion);
  wakePetRenderLoop(r);
}

// A finite number clamped to ±m, else 0 (by arithmetic: a call of Number.isFinite boxes its number).
const clampFinite = (v, m) => (typeof v === 'number' && v - v === 0 ? clamp(v, -m, m) : 0);

function updatePetDragMotion(r, vx, vy, offsetX, offsetY, { velMax = 6, offsetMax = 1, speedDivisor, smoothMix = 0 } = {}) {
  const tx = clampFinite(vx, velMax);
  const ty = clampFinite(vy, velMax);
  if (smoothMix > 0) {
    r.dragTargetVx = tx;
    r.dragTargetVy = ty;
    r.dragVx = (r.dragVx || 0) + (tx - (r.dragVx || 0)) * smoothMix;
    r.dragVy = (r.dragVy || 0) + (ty - (r.dragVy || 0)) * smoothMix;
  } else {
    r.dragTargetVx = Math.abs(tx) < 0.02 ? 0 : tx;
    r.dragTargetVy = Math.abs(ty) < 0.02 ? 0 : ty;
  }
  r.dragOffsetX = clampFinite(offsetX, offsetMax);
  r.dragOffsetY = clampFinite(offsetY, offsetMax);
  if (speedDivisor > 0 && r.sm && r.sm.setDragMotionSpeed) {
    const speed = Math.sqrt(r.dragTargetVx * r.dragTargetVx + r.dragTargetVy * r.dragTargetVy);
    try {
      r.sm.setDragMotionSpeed(clamp(speed / speedDivisor, 0, 1));
    } catch {
      // As guard(): a failing machine leaves the drag as it is (a closure per call would allocate).
    }
  }
  wakePetRenderLoop(r);
}

function dockCtrl(r) {
  if (!r.edgeDockCtrl) r.edgeDockCtrl = createEdgeDockController();
  return r.edgeDockCtrl;
}

function setPetEdgeDock(r, edge) {
  const e = normalizeDockEdge(edge);
  setEdgeDockTarget(dockCtrl(r), e);
  if (e) clearPetVisualKeysAndChips(r);
  wakePetRenderLoop(r);
}

function setPetEdgeDockPreview(r, edge) {
  setEdgeDockPreviewTarget(dockCtrl(r), edge);
  wakePetRenderLoop(r);
}

function setPetEdgeDockHover(r, on) {
  setEdgeDockHoverState(dockCtrl(r), on);
  wakePetRenderLoop(r);
}

function triggerPetEdgeDockPat(r, x, y, strength = 1) {
  if (!triggerEdgeDockPatState(dockCtrl(r), strength)) return false;
  const rect = r.host && r.host.getBoundingClientRect ? r.host.getBoundingClientRect() : { left: 0, top: 0 };
  spawnEdgeDockPatHearts(r.host, r.chipLayer || r.host, Number.isFinite(x) ? x - rect.left : undefined, Number.isFinite(y) ? y - rect.top : undefined);
  wakePetRenderLoop(r);
  return true;
}

function applySwitchActorState(r, actor, { bodyGroup, defaultScale = 1, onStateChange } = {}) {
  const had = !!r._switchActor;
  r._switchActor = actor || null;
  const canvas = r.renderer && r.renderer.domElement;
  const op = actor && Number.isFinite(actor.opacity) ? actor.opacity : 1;
  const text = op < 0.999 ? op.toFixed(3) : '';
  if (canvas && canvas.style.opacity !== text) canvas.style.opacity = text;
  if (r.webCanvas && r.webCanvas.style) r.webCanvas.style.opacity = text;
  const THREE = r.THREE;
  if (r.renderer) {
    if (actor && actor.clipBelowDesk) {
      if (!r._switchClipPlane) r._switchClipPlane = new THREE.Plane(new THREE.Vector3(0, 1, 0), 0);
      r._switchClipPlane.constant = -(Number.isFinite(actor.clipY) ? actor.clipY : 0.02);
      if (r.renderer.clippingPlanes.length !== 1 || r.renderer.clippingPlanes[0] !== r._switchClipPlane) r.renderer.clippingPlanes = [r._switchClipPlane];
    } else if (r.renderer.clippingPlanes.length) {
      r.renderer.clippingPlanes = [];
    }
  }
  if (actor && actor.parcelBox && typeof r.createParcelBox === 'function') {
    if (!r._parcelBox) {
      r._parcelBox = r.createParcelBox();
      if (r._parcelBox && r._parcelBox.group) {
        r.scene.add(r._parcelBox.group);
        if (r._outlineExclude) r._outlineExclude.push(r._parcelBox.group);
      }
    }
    if (r._parcelBox && r._parcelBox.group) r._parcelBox.group.visible = true;
    if (r._parcelBox && typeof r._parcelBox.update === 'function') r._parcelBox.update(actor.parcelBox);
  } else if (r._parcelBox && r._parcelBox.group) {
    r._parcelBox.group.visible = false;
    if (!actor) {
      if (r._parcelBox.group.parent) r._parcelBox.group.parent.remove(r._parcelBox.group);
      if (r._parcelBox.dispose) r._parcelBox.dispose();
      r._parcelBox = null;
    }
  }
  if (r.chipLayer) r.chipLayer.style.visibility = actor && actor.hideDesk ? 'hidden' : '';
  if (!actor && bodyGroup) bodyGroup.scale.setScalar(defaultScale);
  if (r.shopAccessories && r.shopAccessories.setBoxTuck) guard(() => r.shopAccessories.setBoxTuck(actor ? actor.hoodBoxTuck || 0 : 0, actor ? actor.inBoxTuck || 0 : 0));
  if (had !== !!actor) wakePetRenderLoop(r);
  if (onStateChange) onStateChange(actor);
}

const IMPACT_GLYPHS = (jx) => [['✦', -18, -12, 0], ['♥', 18, -18, 65], ['✦', jx, -24, 110]];

function spawnPetImpactSparkles(r, x, y, { defaultYRatio = 0.36 } = {}) {
  const host = r.host;
  if (!host) return [];
  const rect = host.getBoundingClientRect ? host.getBoundingClientRect() : { left: 0, top: 0, width: host.clientWidth || 0, height: host.clientHeight || 0 };
  const px = Number.isFinite(x) ? x - rect.left : rect.width / 2;
  const py = Number.isFinite(y) ? y - rect.top : rect.height * defaultYRatio;
  return spawnSparkleGlyphs(r.chipLayer || host, px, py, IMPACT_GLYPHS((random() * 2 - 1) * 13));
}

// --- Accessories ---

function slotScale(v) {
  return Number.isFinite(v) ? clamp(v, 0.7, 1.3) : 1;
}

function accessoryModelExists(r, id) {
  if (!id) return false;
  if (BUILTIN_HEAD_MODELS.includes(id) && r.headphoneModels && r.headphoneModels[id]) return true;
  if (r.builtInBodyIds && r.builtInBodyIds.includes(id)) return true;
  return !!(r.shopAccessories && typeof r.shopAccessories.has === 'function' && r.shopAccessories.has(id));
}

function slotOf(r, id) {
  if (id === 'glasses' && r.glassesSlot) return r.glassesSlot;
  return getAccessorySlot(id, r.species || 'cat');
}

// Puts each id into its own slot when its model exists; shop ids need the accessory builder.
function applyPetAccessorySlots(r, slots = {}) {
  const next = {
    head: { id: slots.headId || null, color: slots.headColor || 'default', scale: slotScale(slots.headScale) },
    face: { id: slots.faceId || null, color: slots.faceColor || 'default', scale: slotScale(slots.faceScale) },
    body: { id: slots.bodyId || null, color: slots.bodyColor || 'default', scale: slotScale(slots.bodyScale) },
    wings: { id: slots.wingsId || null, color: slots.wingsColor || 'default', scale: slotScale(slots.wingsScale) },
  };
  if (next.head.id && slotOf(r, next.head.id) === 'face' && !next.face.id) {
    next.face = next.head;
    next.head = { id: null, color: 'default', scale: 1 };
  }
  if (next.body.id && slotOf(r, next.body.id) === 'wings' && !next.wings.id) {
    next.wings = next.body;
    next.body = { id: null, color: 'default', scale: 1 };
  }
  for (const s of SLOT_NAMES) {
    const id = next[s].id;
    if (id && (!accessoryModelExists(r, id) || slotOf(r, id) !== s)) next[s].id = null;
  }
  const material = typeof slots.headMaterial === 'string' && slots.headMaterial ? slots.headMaterial : 'classic';
  const mode = slots.mode === 'off' ? 'off' : 'always';
  const shop = r.shopAccessories && typeof r.shopAccessories.has === 'function' ? r.shopAccessories : null;
  if (shop) {
    // The builder's order: build what is worn, free the rest, then material, colour and scale.
    for (const s of SLOT_NAMES) if (next[s].id && shop.has(next[s].id)) guard(() => shop.ensure(next[s].id));
    guard(() => shop.pruneUnused(SLOT_NAMES.map((s) => next[s].id).filter(Boolean)));
    for (const s of SLOT_NAMES) {
      const { id, color, scale } = next[s];
      if (!id || !shop.has(id)) continue;
      if (s === 'head') guard(() => shop.applyMaterial(id, material));
      guard(() => shop.applyColor(id, color));
      guard(() => shop.applyScale(id, scale));
    }
  }
  r._activeHeadAccessory = next.head.id;
  r._activeFaceAccessory = next.face.id;
  r._activeBodyAccessory = next.body.id;
  r._activeWingsAccessory = next.wings.id;
  r._headAccessoryScale = next.head.scale;
  r._headAccessoryMaterial = material;
  const cfg = r.config;
  Object.assign(cfg, {
    headAccessory: next.head.id, faceAccessory: next.face.id, bodyAccessory: next.body.id, wingsAccessory: next.wings.id,
    headAccessoryColor: next.head.color, faceAccessoryColor: next.face.color, bodyAccessoryColor: next.body.color,
    wingsAccessoryColor: next.wings.color, headAccessoryScale: next.head.scale, faceAccessoryScale: next.face.scale,
    bodyAccessoryScale: next.body.scale, wingsAccessoryScale: next.wings.scale, headAccessoryMaterial: material,
    headphoneMode: mode,
  });
  const first = SLOT_NAMES.find((s) => next[s].id);
  cfg.headphoneStyle = first ? next[first].id : null;
  cfg.headphoneColor = first ? next[first].color : 'default';
  const models = r.headphoneModels || {};
  for (const [id, model] of Object.entries(models)) {
    const slot = SLOT_NAMES.find((s) => next[s].id === id);
    if (!model) continue;
    if (shop && shop.has(id)) {
      model.visible = !!slot;
      continue;
    }
    model.visible = !!slot;
    if (slot) {
      if (r.applyBuiltInAccessory) r.applyBuiltInAccessory(id, next[slot].color, next[slot].scale, material);
      else model.scale.setScalar(next[slot].scale);
    }
  }
  if (r.deskMouse && r.deskMouse.setAccessory) {
    guard(() => r.deskMouse.setAccessory(cfg.mouseAccessory || r.defaultMouseAccessory || null, cfg.mouseAccessoryColor, slotScale(cfg.mouseAccessoryScale)));
  }
  return next;
}

function syncAccessorySlotsFromConfig(r, patch = null) {
  const cfg = r.config || {};
  const only = patch && Object.keys(patch).length && Object.keys(patch).every((k) => k === 'headphoneStyle' || k === 'headphoneColor');
  const slots = {
    headId: cfg.headAccessory || null, faceId: cfg.faceAccessory || null, bodyId: cfg.bodyAccessory || null, wingsId: cfg.wingsAccessory || null,
    headColor: cfg.headAccessoryColor, faceColor: cfg.faceAccessoryColor, bodyColor: cfg.bodyAccessoryColor, wingsColor: cfg.wingsAccessoryColor,
    headScale: cfg.headAccessoryScale, faceScale: cfg.faceAccessoryScale, bodyScale: cfg.bodyAccessoryScale, wingsScale: cfg.wingsAccessoryScale,
    headMaterial: cfg.headAccessoryMaterial, mode: cfg.headphoneMode,
  };
  if (only && patch.headphoneStyle !== undefined) {
    const id = patch.headphoneStyle;
    const slot = id ? slotOf(r, id) : 'head';
    slots[`${slot}Id`] = id || null;
    slots[`${slot}Color`] = cfg.headphoneColor;
  } else if (!slots.headId && !slots.faceId && !slots.bodyId && !slots.wingsId && (cfg.headphoneMode === 'off' || cfg.headphoneMode === 'always') && cfg.headphoneStyle !== null) {
    slots.headId = cfg.headphoneStyle || 'classic';
  }
  return r.setAccessorySlots ? r.setAccessorySlots(slots) : applyPetAccessorySlots(r, slots);
}

function applyHeadphoneConfig(r, id, color, mode) {
  const slot = id ? slotOf(r, id) : 'head';
  const slots = { mode, [`${slot}Id`]: id || null, [`${slot}Color`]: color };
  return r.setAccessorySlots ? r.setAccessorySlots(slots) : applyPetAccessorySlots(r, slots);
}

function applyDefaultHeadphoneMaterialTint(materials, color, { fallbackColor = '#6fa382', accentLerp = 0.45 } = {}) {
  const main = normalizeHexColor(color) || fallbackColor;
  const accent = mixHexColors(main, '#ffffff', accentLerp);
  const cushion = hexLuminance(main) < 0.24 ? '#43413e' : '#262523';
  if (materials.main) materials.main.color.set(main);
  if (materials.accent) materials.accent.color.set(accent);
  if (materials.cushion) materials.cushion.color.set(cushion);
  return { main, accent, cushion };
}

// --- Desk theme and the shared settings patch ---

// One part of the desk's theme: a part that fails is reported and the others are still dressed.
function dressDeskPart(what, fn) {
  try {
    fn();
  } catch (err) {
    console.warn(`petInputAndChips: the desk ${what} could not take its theme: ${err && err.message ? err.message : err}`);
  }
}

const colorHexOf = (c) => (c && c.isColor ? `#${c.getHexString()}` : normalizeHexColor(c));

// Dresses the whole desk from the skin's desk theme and the desk settings: the key chips' theme, the shatter's
// accent, the keyboard's look (plain style, decorated theme or custom package, with its base colour), the mouse,
// the gamepad and the tablet. Options: `skin` (else the renderer's), `hitColor` (else the renderer's hit colour,
// else the skin's), `haloColor` (else the skin's). A renderer may give its desk mouse its own theme
// (`_mouseTheme(theme)`). Answers the desk theme.
function applyPetDeskTheme(r, { skin = null, hitColor = null, haloColor = null } = {}) {
  const cfg = r.config || {};
  const sk = skin || r.activeSkin || null;
  const theme = resolveDeskTheme(sk, cfg);
  r.deskTheme = theme;
  const hit = colorHexOf(hitColor) || colorHexOf(r._hitColor) || normalizeHexColor(sk && sk.hitColor) || '#ffd166';
  const halo = colorHexOf(haloColor) || normalizeHexColor(sk && sk.halo);
  if (r.chipLayer) {
    const t = cfg.keyBubbleTheme;
    r.chipLayer.dataset.chipTheme = CHIP_THEMES.includes(t) ? t : 'bubble_default';
  }
  if (r.shatterCtrl) dressDeskPart('shatter', () => r.shatterCtrl.updateAccentColor(theme.keyAccent));
  if (r.boardBase && r.THREE) {
    dressDeskPart('keyboard', () => {
      const base = r.boardBase;
      base.userData.kbPetFrame ||= { boardBase: base, boardBase98: null, uniqueKeys: null, nowSec: 0.5, reduceMotion: false };
      applyKeyboardStyle3D({
        THREE: r.THREE, boardBase: base, boardBase98: r.boardBase98 || null, uniqueKeys: r.uniqueKeys || [], keyCapColors: r.keyCapColors || null,
        desk: theme, hitColor: hit, onAsyncReady: () => wakePetRenderLoop(r),
      });
    });
  }
  if (r.deskMouse && r.deskMouse.applyDeskTheme) {
    dressDeskPart('mouse', () => r.deskMouse.applyDeskTheme(typeof r._mouseTheme === 'function' ? r._mouseTheme(theme) : theme));
  }
  if (r.deskGamepad) dressDeskPart('gamepad', () => r.deskGamepad.applyGamepadTheme(resolveGamepadTheme(sk, cfg), hit));
  if (r.deskTablet) dressDeskPart('tablet', () => r.deskTablet.applyTabletTheme(resolveTabletTheme(sk, cfg), halo));
  return theme;
}

// One frame of the keyboard's animated look (lights, ripples from strong presses), after the keys took this
// frame's colours and before the draw; a plain style does nothing here. `now` defaults to the frame's time the
// renderer noted (`_lastAnimAt`): the frame loops leave it out, as a number passed to a call not inlined is boxed.
function updatePetKeyboardThemeFrame(r, now = r._lastAnimAt) {
  const base = r.boardBase;
  if (!base) return;
  const id = base.userData.kbThemeId;
  if (!id || id === 'kb_default') return;
  const f = base.userData.kbPetFrame;
  if (!f) return;
  f.boardBase98 = r.boardBase98 || null;
  f.uniqueKeys = r.uniqueKeys;
  f.nowSec = now / 1000;
  f.reduceMotion = !!r.reduceMotion;
  updateKeyboardThemeFrame3D(f);
}

function applySharedPetConfig(r, patch, { skipDeskThemeOnSkin = false, onLayoutChange } = {}) {
  if (!patch || typeof patch !== 'object') return;
  const prev = { ...r.config };
  const { _skipSwitchAnim, ...rest } = patch;
  Object.assign(r.config, rest);
  const has = (k) => Object.prototype.hasOwnProperty.call(patch, k);
  if (has('reduceMotion') && r.setReduceMotion) r.setReduceMotion(!!patch.reduceMotion);
  if ((has('petOutline') && patch.petOutline !== prev.petOutline) || (has('petOutlineColor') && patch.petOutlineColor !== prev.petOutlineColor)) r._forceNextFrame = true;
  const skinChanged = (has('skin') && patch.skin !== r._appliedSkinId) || has('_skinRevision');
  if (skinChanged && r.setSkin) r.setSkin(r.config.skin);
  if (DESK_THEME_PATCH_KEYS.some(has) && !(skipDeskThemeOnSkin && skinChanged)) applyPetDeskTheme(r);
  if (ACCESSORY_PATCH_KEYS.some(has)) syncAccessorySlotsFromConfig(r, patch);
  if (has('privacyMode') && patch.privacyMode && !prev.privacyMode) clearPetVisualKeysAndChips(r);
  if (has('showKeyChips') && patch.showKeyChips === false && !r.config.showMouseChips) clearPetChipsOnly(r);
  if (has('showMouseChips') && !patch.showMouseChips) for (const code of MOUSE_CHIP_CODES) releasePetChips(r, code, performance.now());
  const layout = (has('showNumpad') && !!patch.showNumpad !== !!prev.showNumpad) || (has('leftHandedMouse') && !!patch.leftHandedMouse !== !!prev.leftHandedMouse);
  if (layout || (r._layoutApplied === undefined && (has('showNumpad') || has('leftHandedMouse')))) {
    r._layoutApplied = true;
    if (r.applyDeskLayout) guard(() => r.applyDeskLayout(layout));
    if (onLayoutChange) onLayoutChange(layout);
  }
  if (has('showMouseTrail') && patch.showMouseTrail === false && r.mouseTrail && r.mouseTrail.clear) r.mouseTrail.clear();
  wakePetRenderLoop(r);
}

export {
  DESK_THEME_PATCH_KEYS, ACCESSORY_PATCH_KEYS, MOUSE_CHIP_CODES, getPetKeyObj, isPetKeyObjHeld, isPetPrivate,
  spawnPetKeyChip, updatePetChipsFrame, clearPetChipsOnly, releasePetChips, clearPetVisualKeysAndChips, releaseAllPetSvgKeys,
  setPetRayFromClient, hitTestPetKey, hitTestPetMouse, hitTestPetAnySolid, hitTestPetWorn, hitTestPetWornHead, shownWornModels,
  computeNormalizedHitRects, appendOverlayHitRects,
  getPetPomoClockRect, bindCanvasPointerKeys, wakePetRenderLoop, setPetDragState, updatePetDragMotion, setPetEdgeDock,
  setPetEdgeDockPreview, setPetEdgeDockHover, triggerPetEdgeDockPat, applySwitchActorState, spawnPetImpactSparkles,
  applyPetAccessorySlots, syncAccessorySlotsFromConfig, applyHeadphoneConfig, applyDefaultHeadphoneMaterialTint,
  applyPetDeskTheme, updatePetKeyboardThemeFrame, applySharedPetConfig, firstHit, visibleInScene,
};
