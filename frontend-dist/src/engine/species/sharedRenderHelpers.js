// Helpers shared by the species renderers.

// Ties a species renderer's loop tick to its frame scheduler; called once per tick, drawn or skipped.
function schedulePetRenderFrame(renderer, { syncOnly = false, isIdle = false, isAsleep = false, isHidden = false, now } = {}) {
  if (!renderer || syncOnly) return;
  renderer._lastLoopTickAt = now;
  renderer._scheduledFrameCount = (renderer._scheduledFrameCount || 0) + 1;
  if (!renderer._frameScheduler) return;
  renderer._frameScheduler.schedule({
    isIdle, isAsleep, isHidden, contextLost: !!renderer._contextLost, now, lastRenderTime: renderer._lastRenderTime,
  });
}

export { schedulePetRenderFrame };
