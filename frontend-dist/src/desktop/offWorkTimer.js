// The end-of-work celebration on the pet page: the 5 s schedule check (first after 2.5 s), what a start
// records in the settings, and the fired slots a changed schedule starts with so it never fires at once.
import { findDueOffWorkSlot, normalizeOffWorkTimes, seedPastSlotsForToday } from '../engine/offWorkSchedule.js?v=1';
import { formatLocalDateKey } from '../engine/storeUtils.js?v=1';

const OFF_WORK_CHECK_MS = 5000;
const OFF_WORK_FIRST_MS = 2500;
const isObj = (v) => !!v && typeof v === 'object' && !Array.isArray(v);
const timesOf = (c) => normalizeOffWorkTimes(c.offWorkTimes, c.offWorkTime);

// Starts the celebration when a slot is due by the wall clock `nowDate`; `smNow` is the state machine's clock.
// Answers the slot that fired, or null.
function checkOffWorkNow(sm, config, nowDate, smNow) {
  const c = config || {};
  if (!sm || !c.offWorkEnabled || typeof sm.triggerOffWorkCelebration !== 'function') return null;
  if (typeof sm.isOffWorkActive === 'function' && sm.isOffWorkActive(smNow)) return null;
  if (sm._pendingSnowAction && sm._pendingSnowAction.kind === 'off_work') return null;
  const due = findDueOffWorkSlot({
    enabled: true, times: timesOf(c), weekdaysOnly: c.offWorkWeekdaysOnly !== false, firedMap: c.offWorkFiredMap || {}, nowDate,
  });
  if (!due.shouldFire) return null;
  sm.triggerOffWorkCelebration(smNow, { preview: false, slotTime: due.matchedTime });
  return due.matchedTime;
}

// The settings patch a real start records: today fired for that slot.
function firedPatch(config, slotTime, nowDate) {
  const today = formatLocalDateKey(nowDate);
  const map = { ...(isObj(config.offWorkFiredMap) ? config.offWorkFiredMap : {}), [slotTime]: today };
  return { offWorkFiredMap: map, offWorkLastFiredDate: today };
}

// The fired map a patch that changes the schedule brings along; null when the schedule did not change.
function seedScheduleChange(before, next, { fromCloudOrBackup = false, patch = {}, nowDate = new Date() } = {}) {
  const was = timesOf(before || {});
  const now = timesOf(next || {});
  const switchedOn = !!next.offWorkEnabled && !before.offWorkEnabled;
  if (!switchedOn && was.join(',') === now.join(',')) return null;
  const map = fromCloudOrBackup && isObj(patch.offWorkFiredMap)
    ? { ...patch.offWorkFiredMap }
    : seedPastSlotsForToday(now, switchedOn ? [] : was, before.offWorkFiredMap || {}, nowDate);
  return { offWorkFiredMap: map, offWorkLastFiredDate: map[now[0]] || '' };
}

// `deps`: timers, check().
function createOffWorkTimer(deps) {
  let timer = null;
  const run = () => {
    timer = deps.timers.setTimeout(run, OFF_WORK_CHECK_MS);
    deps.check();
  };
  return {
    start() { if (timer === null) timer = deps.timers.setTimeout(run, OFF_WORK_FIRST_MS); },
    stop() { if (timer !== null) deps.timers.clearTimeout(timer); timer = null; },
  };
}

export { createOffWorkTimer, checkOffWorkNow, firedPatch, seedScheduleChange, OFF_WORK_CHECK_MS, OFF_WORK_FIRST_MS };
