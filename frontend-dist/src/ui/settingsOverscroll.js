// Decides when a wheel burst past the top or bottom of a panel steps to the neighbouring tab.
const FAR_PAST = -1e9;

function round(value, digits) {
  const f = 10 ** digits;
  return Math.round(value * f) / f;
}

function createOverscrollStepper({
  threshold = 135,
  maxEventDelta = 52,
  cooldownMs = 420,
  inertiaGapMs = 170,
  decayIdleMs = 320,
  maxPullPx = 16,
} = {}) {
  let accum = 0;
  let dir = 0;
  let lastAt = FAR_PAST;
  let cooldownUntil = FAR_PAST;
  let absorbDir = 0;

  const reset = () => {
    accum = 0;
    dir = 0;
  };
  const pullPx = () => {
    if (dir === 0 || accum <= 0) return 0;
    const f = Math.min(1, accum / Math.max(1, threshold));
    const c = 1 - (1 - f) ** 1.85;
    return round(-dir * c * maxPullPx, 2) + 0;
  };
  const answer = (action, d, progress, px, absorbed, absorbedInertia) => ({
    action, dir: d, progress, pullPx: px, absorbed, absorbedInertia,
  });

  function onWheel({ deltaY, atTop, atBottom, canPrev, canNext, now }) {
    if (!Number.isFinite(deltaY) || Math.abs(deltaY) < 0.5) {
      return answer('none', dir, Math.min(1, accum / threshold), pullPx(), false, false);
    }
    const sign = deltaY > 0 ? 1 : -1;
    const gap = now - lastAt;
    lastAt = now;
    if (absorbDir !== 0) {
      if (sign === absorbDir && (gap < inertiaGapMs || now < cooldownUntil)) {
        return answer('none', 0, 0, 0, true, true);
      }
      absorbDir = 0;
    }
    if (now < cooldownUntil) return answer('none', 0, 0, 0, true, false);
    if (dir !== 0 && gap > decayIdleMs) reset();
    const forward = sign > 0 && atBottom && canNext;
    const back = sign < 0 && atTop && canPrev;
    if (!forward && !back) {
      reset();
      return answer('none', 0, 0, 0, false, false);
    }
    if (dir !== 0 && dir !== sign) reset();
    dir = sign;
    accum += Math.min(Math.abs(deltaY), maxEventDelta);
    if (accum >= threshold) {
      const action = dir > 0 ? 'next' : 'prev';
      absorbDir = dir;
      cooldownUntil = now + cooldownMs;
      reset();
      return answer(action, 0, 1, 0, false, false);
    }
    return answer('none', dir, round(Math.min(1, accum / threshold), 3), pullPx(), false, false);
  }

  function notifyManualSwitch(now) {
    reset();
    absorbDir = 0;
    cooldownUntil = now + 180;
  }

  return {
    onWheel,
    reset,
    notifyManualSwitch,
    getState: () => ({ accum, dir, absorbDir, cooldownUntil }),
  };
}

export { createOverscrollStepper };
