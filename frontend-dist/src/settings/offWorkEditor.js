// The off-work time chips: edits commit 350 ms after the last valid change, keep the focus, and an
// invalid time is put back without sending anything.
import { h, clear } from '../ui/domBuild.js?v=1';
import {
  OFF_WORK_MAX_TIMES, normalizeOffWorkTimes, parseOffWorkTime, pickNextDefaultOffWorkTime,
} from '../engine/offWorkSchedule.js?v=1';

const COMMIT_MS = 350;

function timesOf(cfg) {
  return normalizeOffWorkTimes(cfg.offWorkTimes, typeof cfg.offWorkTime === 'string' ? cfg.offWorkTime : '18:00');
}

function createOffWorkEditor({ getConfig, applySettingsPatch, broadcast, onQuietCommit }) {
  const list = h('div', { class: 'chip-row', id: 'offwork-chips' });
  const add = h('button', { type: 'button', class: 'btn-sm', id: 'offwork-add' }, '+ 添加时间');
  const root = h('div', { class: 'offwork-editor' }, list, add);
  let edited = null;
  let dirty = false;
  let focusValue = '';
  let timer = null;
  let signature = null;

  const inputs = () => [...list.querySelectorAll('input.comp-time-input')];
  const validValues = (skip = -1) => inputs().filter((_, i) => i !== skip).map((el) => el.value).filter((v) => parseOffWorkTime(v));

  function commit(times, { editing = false, enable = true } = {}) {
    const cfg = getConfig();
    const list2 = normalizeOffWorkTimes(times.length ? times : timesOf(cfg), '18:00');
    const patch = { offWorkTimes: list2, offWorkTime: list2[0] };
    if (enable && cfg.offWorkEnabled !== true) patch.offWorkEnabled = true;
    if (editing) {
      broadcast(patch);
      onQuietCommit();
    } else {
      applySettingsPatch(patch);
    }
  }

  function endEdit() {
    clearTimeout(timer);
    timer = null;
    const el = edited;
    const wasDirty = dirty;
    edited = null;
    dirty = false;
    return { el, wasDirty };
  }

  function finish() {
    if (!edited) return;
    const { el, wasDirty } = endEdit();
    if (!parseOffWorkTime(el.value)) {
      signature = null;
      render(getConfig());
      return;
    }
    if (wasDirty) commit(validValues());
  }

  function onEdit(el) {
    if (el !== edited || !parseOffWorkTime(el.value) || el.value === focusValue) return;
    dirty = true;
    if (document.activeElement !== el) {
      finish();
      return;
    }
    clearTimeout(timer);
    timer = setTimeout(() => {
      if (edited === el && el.isConnected && parseOffWorkTime(el.value) && dirty) commit(validValues(), { editing: true });
    }, COMMIT_MS);
  }

  function build(times) {
    clear(list);
    times.forEach((time, i) => {
      const input = h('input', { type: 'time', class: 'comp-time-input', value: time, 'aria-label': `下班提醒时间 ${i + 1}` });
      input.addEventListener('focus', () => { edited = input; dirty = false; focusValue = input.value; });
      input.addEventListener('input', () => onEdit(input));
      input.addEventListener('change', () => onEdit(input));
      input.addEventListener('keydown', (e) => { if (e.key === 'Enter') input.blur(); });
      input.addEventListener('blur', () => { if (edited === input) finish(); });
      const chip = h('span', { class: 'time-chip' }, input);
      if (times.length > 1) {
        const remove = h('button', { type: 'button', class: 'chip-x', title: `移除 ${time}`, 'aria-label': `移除下班提醒时间 ${time}` }, '×');
        remove.addEventListener('mousedown', (e) => e.preventDefault());
        remove.addEventListener('click', () => {
          clearTimeout(timer);
          if (inputs().length <= 1) return;
          commit(validValues(i), { enable: false });
        });
        chip.append(remove);
      }
      list.append(chip);
    });
  }

  add.addEventListener('mousedown', (e) => e.preventDefault());
  add.addEventListener('click', () => {
    finish();
    const times = timesOf(getConfig());
    if (times.length >= OFF_WORK_MAX_TIMES) return;
    const next = pickNextDefaultOffWorkTime(times);
    commit([...times, next]);
    inputs().find((el) => el.value === next)?.focus();
  });

  // The chips are rebuilt only when the list changed, never under a focused chip.
  function render(cfg) {
    const times = timesOf(cfg);
    const sig = times.join(',');
    const focused = list.contains(document.activeElement);
    if ((sig !== signature || inputs().length !== times.length) && !focused) {
      signature = sig;
      build(times);
    }
    add.hidden = times.length >= OFF_WORK_MAX_TIMES;
    add.disabled = add.hidden;
  }

  // A pending valid edit goes out, in editing mode, before what needs it (the preview, leaving the page).
  function flush() {
    clearTimeout(timer);
    timer = null;
    if (!edited || !edited.isConnected || !parseOffWorkTime(edited.value) || !dirty) return;
    dirty = false;
    const times = normalizeOffWorkTimes(validValues(), '18:00');
    if (times.join(',') !== timesOf(getConfig()).join(',')) commit(times, { editing: true });
  }

  // The edited times while an edit is pending, for the switch's patch; ends the edit.
  function takePending() {
    if (!edited) return null;
    const { el, wasDirty } = endEdit();
    el.blur();
    return wasDirty ? normalizeOffWorkTimes(validValues(), '18:00') : null;
  }

  return { root, render, finish, flush, takePending, editing: () => edited !== null };
}

export { OFF_WORK_MAX_TIMES, createOffWorkEditor, timesOf as offWorkTimesOfConfig };
