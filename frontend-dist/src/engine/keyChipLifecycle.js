// Floating key chips: spawn, hold, fade and sweep.
import { QUILO_TIMING } from './petTimingTables.js?v=1';

const Q = QUILO_TIMING;
const MAX_KEY_CHIPS = 24;
const CHIP_LATE_MS = 600;
const SWEEP_MS = 80;

// Sends every live chip of `code` fading and adds the new chip; answers it.
function spawnFloatingKeyChip(chips, { code, rawCode = code, key, el, now, held = false, stackStepPx = 20, maxStackCount = 2, maxChips = MAX_KEY_CHIPS, isMouse = false }) {
  let same = 0;
  for (const c of chips) {
    const match = isMouse ? c.key && c.key.isMouse : c.code === code;
    if (c.code === code && !c.gone) c.gone = now;
    if (match && (!c.gone || c.gone > now - Q.CHIP_FADE_OUT_MS)) same += 1;
  }
  const stack = Math.min(maxStackCount, same);
  const chip = { code, rawCode, key, el, born: now, gone: held ? 0 : now + Q.CHIP_MIN_TAP_MS, held, stack, stackStep: stackStepPx, stackOffset: stack * stackStepPx, opacity: 0, fade: 0 };
  if (el && el.style) el.style.opacity = '0';
  chips.push(chip);
  while (chips.length > maxChips) removeChip(chips, 0);
  return chip;
}

function removeChip(chips, index) {
  const [chip] = chips.splice(index, 1);
  if (chip && chip.el && chip.el.remove) chip.el.remove();
}

// Ages every chip; `isHeld(chip)` says whether its key is still down (or null when there is no held test).
function updateFloatingKeyChips(chips, now, isHeld) {
  for (let i = chips.length - 1; i >= 0; i -= 1) {
    const c = chips[i];
    if (c.born > now) c.born = now;
    if (c.gone > now + Q.CHIP_MIN_TAP_MS) c.gone = now + Q.CHIP_MIN_TAP_MS;
    const age = now - c.born;
    if (!c.gone) {
      const held = isHeld ? isHeld(c) : null;
      if ((held === false && age >= Q.CHIP_MIN_TAP_MS) || (held === null && age >= Q.HOLD_MAX_MS + 300)) c.gone = now;
    }
    const fade = c.gone && now >= c.gone ? (now - c.gone) / Q.CHIP_FADE_OUT_MS : 0;
    if (fade >= 1 || (c.gone && now - c.gone >= Q.CHIP_FADE_OUT_MS + 300)) {
      removeChip(chips, i);
      continue;
    }
    c.fade = fade;
    c.opacity = Math.min(1, age / Q.CHIP_FADE_IN_MS) * (1 - fade);
  }
  return chips;
}

const sweepers = new WeakMap();

// Keeps an 80 ms sweep running while chips exist (frames may be skipped meanwhile).
function sweepExpiredKeyChips(chips, isHeld, now = () => performance.now(), { setInterval: si = (cb, ms) => globalThis.setInterval(cb, ms), clearInterval: ci = (id) => globalThis.clearInterval(id) } = {}) {
  if (sweepers.has(chips) || !si) return;
  const id = si(() => {
    updateFloatingKeyChips(chips, now(), isHeld);
    for (const c of chips) if (c.el && c.el.style) c.el.style.opacity = c.opacity.toFixed(3);
    if (!chips.length) {
      ci(id);
      sweepers.delete(chips);
    }
  }, SWEEP_MS);
  sweepers.set(chips, { id, ci });
}

function stopChipSweep(chips) {
  const s = sweepers.get(chips);
  if (s) {
    s.ci(s.id);
    sweepers.delete(chips);
  }
}

function releaseFloatingKeyChips(chips, code, now) {
  for (const c of chips) {
    if (c.code === code && !c.gone) c.gone = Math.max(now, c.born + Q.CHIP_MIN_TAP_MS);
  }
}

function clearFloatingKeyChips(chips) {
  while (chips.length) removeChip(chips, chips.length - 1);
  stopChipSweep(chips);
}

export {
  MAX_KEY_CHIPS, CHIP_LATE_MS, spawnFloatingKeyChip, updateFloatingKeyChips, sweepExpiredKeyChips, stopChipSweep,
  releaseFloatingKeyChips, clearFloatingKeyChips,
};
