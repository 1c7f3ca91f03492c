// The reminder pill and its popover: quick presets, a day row, hour and minute fields and a confirm button.
import {
  REMIND_PRESET_OPTIONS, addLocalDays, localKeyOf, parseLocalDateKey, resolveDateTimeReminderMeta,
  computeReminderTimestampFromSelection, formatReminderPillState, presetTargetClock, formatClockHHMM,
} from './reminderTime.js';

const NONE = Object.freeze({ mode: 'none', date: null, hour: null, minute: null });
const POPOVER_WIDTH = 222;
const GAP = 6;
const EDGE = 8;

function el(doc, tag, cls, text) {
  const node = doc.createElement(tag);
  if (cls) node.className = cls;
  if (text !== undefined) node.textContent = text;
  return node;
}

function createNotesReminderPicker({
  triggerBtn = null, triggerLabelEl = null, clearBtn = null, pillWrapEl = null, popoverEl, onChange = () => {},
  onBeforeOpen = () => {}, onClose = () => {}, now = () => Date.now(), win = window, emptyFieldsKeepWorkingTime = true,
} = {}) {
  const doc = popoverEl.ownerDocument;
  let selection = NONE;
  let lastConfirmed = null;
  let open = null; // {anchor, external: {onSelect, onClose} | null, keepOption}
  let work = null; // {date, hour, minute}

  const hasReminder = () => selection.mode !== 'none';

  function syncUi() {
    const pill = formatReminderPillState(selection, now());
    pillWrapEl?.classList.toggle('is-active', pill.active);
    if (triggerLabelEl) triggerLabelEl.textContent = pill.label;
    if (triggerBtn) triggerBtn.title = pill.title;
    if (clearBtn) clearBtn.hidden = !pill.active;
  }

  function close(focusAnchor = true) {
    if (!open) return;
    const { anchor, external } = open;
    open = null;
    popoverEl.hidden = true;
    anchor?.setAttribute('aria-expanded', 'false');
    if (focusAnchor) anchor?.focus?.();
    if (external) external.onClose?.();
    else onClose();
  }

  function select(next) {
    const ext = open?.external;
    close(true);
    if (ext) {
      ext.onSelect?.(next);
      return;
    }
    const changed = JSON.stringify(next) !== JSON.stringify(selection);
    selection = next;
    syncUi();
    if (changed) onChange(selection);
  }

  // The working time: the chosen custom time, the caller's default, the last confirmed one while ahead, else now + 20 min.
  function initialWork(current, defaultCustom) {
    const t = now();
    if (current?.mode === 'custom') {
      const meta = resolveDateTimeReminderMeta(current.date, current.hour, current.minute, t);
      return { date: meta.date, hour: meta.hour, minute: meta.minute };
    }
    if (defaultCustom && Number.isInteger(defaultCustom.hour)) {
      const meta = resolveDateTimeReminderMeta(defaultCustom.date, defaultCustom.hour, defaultCustom.minute, t);
      return { date: meta.date, hour: meta.hour, minute: meta.minute };
    }
    if (lastConfirmed && !resolveDateTimeReminderMeta(lastConfirmed.date, lastConfirmed.hour, lastConfirmed.minute, t).passed) {
      return { ...lastConfirmed };
    }
    const soon = new Date(t + 20 * 60000);
    return { date: localKeyOf(soon.getTime()), hour: soon.getHours(), minute: soon.getMinutes() };
  }

  function build(current, keepOption) {
    const t = now();
    popoverEl.replaceChildren();
    popoverEl.classList.add('remind-popover');
    if ((current && current.mode !== 'none') || keepOption) {
      const head = el(doc, 'div', 'remind-head');
      const text = keepOption && (current?.mode === 'keep' || !current || current.mode === 'none')
        ? `当前 ${current?.mode === 'keep' ? keepOption.clock : '不提醒'}` : `当前 ${formatReminderPillState(current, t).label}`;
      head.append(el(doc, 'span', 'remind-current', text));
      if (keepOption && current?.mode !== 'keep') {
        const keep = el(doc, 'button', 'remind-keep', '保持原提醒');
        keep.type = 'button';
        keep.title = `保持原提醒：${keepOption.clock}`;
        keep.addEventListener('click', () => select({ mode: 'keep', date: null, hour: null, minute: null }));
        head.append(keep);
      }
      const cancel = el(doc, 'button', 'remind-cancel', '取消提醒');
      cancel.type = 'button';
      cancel.addEventListener('click', () => select(NONE));
      head.append(cancel);
      popoverEl.append(head);
    }
    popoverEl.append(el(doc, 'div', 'remind-section', '快捷定时'));
    const quick = el(doc, 'div', 'remind-quick');
    for (const p of REMIND_PRESET_OPTIONS.filter((o) => o.minutes > 0)) {
      const b = el(doc, 'button', 'pill', p.shortLabel);
      b.type = 'button';
      b.dataset.value = p.value;
      b.title = `${p.label}（${presetTargetClock(p.minutes, t)}）`;
      b.setAttribute('aria-pressed', String(current?.mode === p.value));
      b.classList.toggle('is-current', current?.mode === p.value);
      b.addEventListener('click', () => select({ mode: p.value, date: null, hour: null, minute: null }));
      quick.append(b);
    }
    popoverEl.append(quick, el(doc, 'div', 'remind-divider'));

    const days = el(doc, 'div', 'remind-days');
    const dayPills = [0, 1, 2].map((n) => {
      const key = addLocalDays(t, n);
      const b = el(doc, 'button', 'pill', ['今天', '明天', '后天'][n]);
      b.type = 'button';
      b.title = key;
      b.dataset.date = key;
      b.addEventListener('click', () => {
        work.date = key;
        refresh();
      });
      days.append(b);
      return b;
    });
    const dateField = el(doc, 'input', 'remind-date');
    dateField.type = 'date';
    dateField.min = localKeyOf(t);
    dateField.addEventListener('change', () => {
      if (parseLocalDateKey(dateField.value) && dateField.value >= localKeyOf(now())) work.date = dateField.value;
      refresh();
    });
    days.append(dateField);

    const time = el(doc, 'div', 'remind-time');
    const hourField = el(doc, 'input', 'remind-hour');
    const minuteField = el(doc, 'input', 'remind-minute');
    for (const [field, label] of [[hourField, '时'], [minuteField, '分']]) {
      field.type = 'text';
      field.inputMode = 'numeric';
      field.maxLength = 2;
      field.setAttribute('aria-label', label);
    }
    const tag = el(doc, 'span', 'remind-tag');
    const ok = el(doc, 'button', 'remind-ok primary-btn', '确定');
    ok.type = 'button';
    time.append(hourField, el(doc, 'span', 'remind-colon', ':'), minuteField, tag, ok);
    popoverEl.append(days, time);

    const bindField = (field, key, max, next) => {
      field.addEventListener('input', () => {
        const digits = field.value.replace(/\D/g, '').slice(0, 2);
        field.value = digits;
        if (!digits) return;
        work[key] = Math.min(max, Number(digits));
        if (digits.length === 2) {
          field.value = String(work[key]).padStart(2, '0');
          if (next) {
            next.focus();
            next.select();
          }
        }
        refresh(false);
      });
      field.addEventListener('blur', () => {
        field.value = String(work[key]).padStart(2, '0');
      });
      field.addEventListener('keydown', (e) => {
        if (e.key === 'ArrowUp' || e.key === 'ArrowDown') {
          e.preventDefault();
          work[key] = (work[key] + (e.key === 'ArrowUp' ? 1 : -1) + max + 1) % (max + 1);
          field.value = String(work[key]).padStart(2, '0');
          refresh(false);
        } else if (e.key === 'Enter') {
          e.preventDefault();
          confirm();
        } else if (e.key === 'Escape') {
          e.preventDefault();
          close(true);
        }
      });
    };
    bindField(hourField, 'hour', 23, minuteField);
    bindField(minuteField, 'minute', 59, null);

    // A refused confirm tells the opener why ('invalid' or 'passed'), when it asked to know.
    const refuse = (reason) => open?.external?.onRefuse?.(reason);
    // Both fields are read; an emptied one keeps the working value unless the opener counts it as invalid.
    function readField(field, max) {
      const text = field.value.trim();
      if (!text && emptyFieldsKeepWorkingTime) return null;
      return /^\d{1,2}$/.test(text) && Number(text) <= max ? Number(text) : undefined;
    }
    function confirm() {
      const h = readField(hourField, 23);
      const m = readField(minuteField, 59);
      if (h === undefined || m === undefined) {
        refuse('invalid');
        return;
      }
      if (h !== null) work.hour = h;
      if (m !== null) work.minute = m;
      const meta = resolveDateTimeReminderMeta(work.date, work.hour, work.minute, now());
      if (meta.passed) {
        refresh();
        refuse('passed');
        return;
      }
      lastConfirmed = { date: meta.date, hour: meta.hour, minute: meta.minute };
      select({ mode: 'custom', date: meta.date, hour: meta.hour, minute: meta.minute });
    }
    ok.addEventListener('click', confirm);

    function refresh(fillFields = true) {
      const meta = resolveDateTimeReminderMeta(work.date, work.hour, work.minute, now());
      work.date = meta.date;
      if (fillFields) {
        hourField.value = formatClockHHMM(meta.hour, 0).slice(0, 2);
        minuteField.value = formatClockHHMM(0, meta.minute).slice(3);
      }
      tag.textContent = meta.passed ? '时间已过' : meta.shortDate;
      tag.classList.toggle('is-passed', meta.passed);
      tag.classList.toggle('is-later', !meta.passed && meta.dayOffset > 0);
      ok.disabled = meta.passed;
      let matched = false;
      for (const b of dayPills) {
        const on = b.dataset.date === work.date;
        matched ||= on;
        b.classList.toggle('is-current', on);
      }
      dateField.value = work.date;
      dateField.classList.toggle('is-custom', !matched);
    }
    refresh();
  }

  function place(anchor) {
    const r = anchor.getBoundingClientRect();
    const vw = win.innerWidth;
    const vh = win.innerHeight;
    const w = popoverEl.offsetWidth || POPOVER_WIDTH;
    const h = popoverEl.offsetHeight || 0;
    const left = Math.max(EDGE, Math.min(r.left, vw - EDGE - w));
    let top = r.bottom + GAP;
    let flipped = false;
    if (top + h > vh - EDGE) {
      if (r.top - GAP - h >= EDGE) {
        top = r.top - GAP - h;
        flipped = true;
      } else {
        top = Math.max(EDGE, vh - EDGE - h);
      }
    }
    popoverEl.style.left = `${Math.round(left)}px`;
    popoverEl.style.top = `${Math.round(top)}px`;
    popoverEl.classList.toggle('is-flipped', flipped);
  }

  function openWith(anchor, current, { external = null, keepOption = null, defaultCustom = null } = {}) {
    if (open && open.anchor === anchor) {
      close(true);
      return;
    }
    if (open) close(false);
    onBeforeOpen();
    work = initialWork(current, defaultCustom);
    build(current, keepOption);
    popoverEl.hidden = false;
    anchor.setAttribute('aria-expanded', 'true');
    open = { anchor, external, keepOption };
    place(anchor);
  }

  const containsElement = (node) => !!node && (popoverEl.contains(node) || pillWrapEl?.contains(node) || open?.anchor?.contains?.(node));

  const onPointerDown = (e) => {
    if (open && !containsElement(e.target)) close(false);
  };
  const onResize = () => {
    if (open) place(open.anchor);
  };
  doc.addEventListener('pointerdown', onPointerDown, true);
  win.addEventListener('resize', onResize);
  if (triggerBtn) {
    triggerBtn.addEventListener('mousedown', (e) => e.preventDefault());
    triggerBtn.addEventListener('click', () => openWith(triggerBtn, selection));
  }
  if (clearBtn) {
    clearBtn.addEventListener('mousedown', (e) => e.preventDefault());
    clearBtn.addEventListener('click', () => clear());
  }

  function clear() {
    const had = hasReminder();
    selection = NONE;
    syncUi();
    if (had) onChange(selection);
  }

  popoverEl.hidden = true;
  syncUi();
  return {
    open: () => triggerBtn && openWith(triggerBtn, selection),
    openForAnchor: ({ anchorEl, selection: sel = NONE, keepOption = null, defaultCustom = null, onSelect, onClose: closeFn, onRefuse } = {}) =>
      openWith(anchorEl, sel, { external: { onSelect, onClose: closeFn, onRefuse }, keepOption, defaultCustom }),
    close,
    clear,
    reset: () => {
      selection = NONE;
      syncUi();
    },
    isOpen: () => open !== null,
    hasReminder,
    getSelection: () => ({ ...selection }),
    computeTimestamp: (t = now()) => computeReminderTimestampFromSelection(selection, t),
    containsElement,
    syncUi,
    dispose: () => {
      doc.removeEventListener('pointerdown', onPointerDown, true);
      win.removeEventListener('resize', onResize);
    },
  };
}

export { createNotesReminderPicker };
