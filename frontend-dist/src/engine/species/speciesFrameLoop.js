// The frame a species renderer runs around its own poses: tick the state machine, ask the pacer whether to draw,
// size the stage and fill the frame record; then note the draw and schedule the next tick. The renderer gives
// `_decide(flags)` ({idle, asleep, hidden}) and keeps its records on itself, so nothing is allocated per frame.
import { shouldSkipRenderFrame } from '../framePacer.js?v=1';
import { schedulePetRenderFrame } from './sharedRenderHelpers.js?v=1';
import { syncCatViewport } from './cat/catInteractionAndDispose.js?v=1';

const clamp = (v, lo, hi) => (v < lo ? lo : v > hi ? hi : v);
const pageNow = () => performance.now();

function scheduleArgs(r, state) {
  const a = r._schedule || (r._schedule = { isIdle: false, isAsleep: false, isHidden: false, now: 0 });
  a.isIdle = !!state.idle;
  a.isAsleep = !!state.asleep;
  a.isHidden = !!state.hidden;
  a.now = r._lastAnimAt;
  return a;
}

// The frame record to draw, or null when this tick draws nothing (already scheduled again).
function beginSpeciesFrame(r, now, syncInit = false) {
  if (r.disposed) return null;
  const t = typeof now === 'number' && now - now === 0 ? now : pageNow();
  const tickDt = Math.min(0.05, clamp((t - r._lastAnimAt) / 1000, 0.001, 1));
  r._lastAnimAt = t;
  const step = r._tickStep || (r._tickStep = { dt: 0.5, now: 0.5 });
  step.dt = tickDt;
  step.now = t;
  const sm = r.sm;
  const f = sm.tickWith ? sm.tickWith(step) : sm.tick(tickDt, t);
  const state = r._decide(f);
  r._frameState = state;
  const skip = r._skipArgs || (r._skipArgs = {
    now: 0.5, lastRenderTime: 0.5, renderedOnce: false, syncInit: false, forceRender: false, contextLost: false, isIdle: false,
    isMouseOnly: false, isAsleep: false, isHidden: false,
  });
  skip.now = t;
  skip.lastRenderTime = r._lastRenderTime;
  skip.renderedOnce = !!r._drawnOnce;
  skip.syncInit = syncInit;
  skip.forceRender = !!r._forceNextFrame;
  skip.contextLost = !!r._contextLost;
  skip.isIdle = !!state.idle;
  skip.isAsleep = !!state.asleep;
  skip.isHidden = !!state.hidden;
  if (!syncInit && shouldSkipRenderFrame(skip)) {
    if (r._contextLost) {
      sm.consumeLandEvents();
      sm.consumeChipReleases();
      sm.consumeParticles();
    }
    schedulePetRenderFrame(r, scheduleArgs(r, state));
    return null;
  }
  r._forceNextFrame = false;
  if (!r.host || !r.host.clientWidth || !r.host.clientHeight) {
    if (r.host && r.host.isConnected !== false && !syncInit) {
      const hidden = r._hiddenSchedule || (r._hiddenSchedule = { isIdle: true, isAsleep: false, isHidden: true, now: 0 });
      hidden.now = t;
      schedulePetRenderFrame(r, hidden);
      return null;
    }
  }
  const size = syncCatViewport(r);
  const F = r._frame;
  F.flags = f;
  F.now = t;
  F.realDt = r._drawnOnce ? clamp((t - r._lastRenderTime) / 1000, 0.001, 1) : 0.016;
  F.dt = Math.min(0.05, F.realDt);
  F.w = size.w;
  F.h = size.h;
  F.rect = r._stageRectReader ? r._stageRectReader.read(t) : null;
  return F;
}

function endSpeciesFrame(r, F) {
  r._lastRenderTime = F.now;
  r._drawnOnce = true;
  schedulePetRenderFrame(r, scheduleArgs(r, r._frameState));
}

export { beginSpeciesFrame, endSpeciesFrame };
