// The sticky-note page: the note pinned to this window's slot, drawn as taped paper, with its toolbar.
// It never saves: each change goes to the pet page as a commit, and the pet page's state wins.
import './ui/desktopHardening.js?v=1';  // first: the page guard
import * as Bridge from './ui/shellBridge.js?v=16';
import {
  VALID_TAPE_STYLES, VALID_PAPER_TONES, sanitizeNotesState, parseNoteLines, normalizeNoteTextOnSave,
  formatNoteDateLabel, formatNoteDateFullTitle, formatReminderClock, clampStickyWindowSize, computeDefaultStickyTilt,
  normalizeStickyLayer, normalizeTapeStyle, normalizePaperTone, toggleNoteChecklistLine,
} from './notes/notesStore.js';
import { renderRichLineToFragment } from './notes/richText.js';
import { createRichTextSurface, isApplePlatform, caretOnLastLine } from './notes/richSurface.js';
import { createRichFormatController } from './notes/formatController.js';
import { createNotesChecklistEditor } from './notes/checklistEditor.js';
import { loadLocalNotes } from './ui/desktopStoreSync.js?v=1';
import { PAPER_TONE_PRESETS, resolvePaperColorVars } from './notes/paperTones.js';
import { createNotesReminderPicker } from './notes/reminderPicker.js';
import { computeReminderTimestampFromSelection, localKeyOf } from './notes/reminderTime.js';
import { getSeriesForSkin } from './engine/petSkins.js?v=1';
import { createToastController } from './ui/toast.js?v=1';
import { openColorPicker, closeColorPicker, isColorPickerOpen, syncColorPickerRecentColors } from './ui/colorPickerPopover.js?v=15';
import { RECENT_NOTES_COLORS_KEY, loadRecentCustomColors } from './ui/recentCustomColors.js?v=6';
import { openNotesColorPickerDialog } from './notes/paperTonePicker.js';
import { createNotesSoundSynth } from './notes/notesSound.js';
import { createStickerFlipbookController } from './notes/stickerFlipbook.js';
import { normalizeNotesSpecies } from './notes/notesStickers.js';
import { readPetState } from './notes/windowBridge.js';

const TAPE_NAMES = { frosted: '磨砂胶带', washi: '米白和纸', grid: '细格和纸', corners: '双角斜贴' };
// The card colours a custom paper derives, as the stage's style variables.
const CUSTOM_VARS = [
  ['--card-top', 'cardBgTop'], ['--card-bot', 'cardBgBot'], ['--card-border', 'cardBorder'], ['--ink', 'cardInk'],
  ['--ink-soft', 'cardInkSoft'], ['--accent', 'cardAccent'], ['--sheen-top', 'cardSheenTop'], ['--sheen-bot', 'cardSheenBot'],
  ['--inset-top', 'cardInsetTop'], ['--editor-bg', 'editorBg'], ['--tool-bg', 'toolBg'], ['--tool-bg-hover', 'toolBgHover'],
  ['--tool-ink', 'toolInk'], ['--tool-ink-hover', 'toolInkHover'], ['--tool-border', 'toolBorder'], ['--primary-bg', 'primaryBtnBg'],
  ['--primary-ink', 'primaryBtnInk'], ['--remind-bg', 'remindBg'], ['--remind-ink', 'remindInk'], ['--remind-due-bg', 'remindDueBg'],
  ['--remind-due-ink', 'remindDueInk'], ['--swatch', 'swatchBg'],
];
const DRAG_LOOK_MAX_MS = 12000;
const PRESS_IN_MS = 260;
const PING_MS = 1600;
const PREVIEW_REMIND_MS = 20 * 60000;
const PREVIEW_TEXT = '预览便利贴\n- [ ] 买牛奶\n- [x] 回邮件';
const noop = () => {};

function slotFrom(params, label) {
  const q = Number(params.get('slot'));
  if (Number.isInteger(q) && q >= 1 && q <= 6) return q;
  const m = /(\d)$/.exec(label ?? '');
  const n = m ? Number(m[1]) : 0;
  return n >= 1 && n <= 6 ? n : 1;
}

function noteOfSlot(state, slot) {
  return state.notes.find((n) => n.status === 'active' && n.desktopPin && n.desktopPin.slot === slot) ?? null;
}

// The browser preview's made-up note for the slot, from the query.
function previewNotes(params, slot, t) {
  const num = (key) => (params.has(key) && Number.isFinite(Number(params.get(key))) ? Number(params.get(key)) : undefined);
  const note = {
    id: `preview_${slot}`, text: params.get('text') ?? PREVIEW_TEXT, tone: params.get('tone') ?? 'warm',
    createdAt: t - 3600000, updatedAt: t - 3600000, remindAt: params.has('remind') ? t + PREVIEW_REMIND_MS : 0,
    desktopPin: { slot, layer: params.get('layer') ?? 'bottom', tapeStyle: params.get('tape') ?? 'frosted', tiltDeg: num('tilt'), w: num('w'), h: num('h') },
  };
  return sanitizeNotesState({ notes: [note], uiPrefs: { paperFinish: params.get('finish') ?? 'glossy' } }, t);
}

function createStickyPage({ doc = document, win = window, storage = win.localStorage, now = () => Date.now() } = {}) {
  const inShell = Bridge.isShellDesktop();
  const params = new URLSearchParams(win.location.search);
  const slot = slotFrom(params, Bridge.getCurrentWindow()?.label);
  const preview = !inShell && params.get('preview') === '1';
  const $ = (id) => doc.getElementById(id);
  const el = {
    stage: $('sticky-stage'), wrap: $('sticky-card-wrap'), paper: $('sticky-paper'), tape: $('tape-zone'), text: $('sticky-text'),
    editor: $('sticky-editor'), editBar: $('edit-bar'), editCancel: $('edit-cancel'), editSave: $('edit-save'),
    layer: $('btn-layer'), layerLabel: $('layer-label'), edit: $('btn-edit'), remind: $('btn-remind'), tapeBtn: $('btn-tape'),
    tone: $('btn-tone'), archive: $('btn-archive'), untape: $('btn-untape'), date: $('sticky-date'), pill: $('remind-pill'),
    pillText: $('remind-text'), pillDismiss: $('remind-dismiss'), toast: $('sticky-toast'), tray: $('tone-tray'),
    popover: $('remind-popover'), toolbar: $('sticky-toolbar'), stamp: $('sticky-stamp'),
  };
  const config = Bridge.loadInitialConfig();
  const picker = createNotesReminderPicker({ popoverEl: el.popover, pillWrapEl: el.pill, now, win, emptyFieldsKeepWorkingTime: false });
  const formatController = createRichFormatController({ bubbleEl: $('format-bubble'), boundaryEl: el.paper, win });
  const editBody = createRichTextSurface($('sticky-editor-body'), { controller: formatController, win, now });
  const checklist = createNotesChecklistEditor({
    bodySurface: editBody, listEl: $('sticky-checklist'), formatController, defaultPlaceholder: '记点怕忘的小事…',
    checklistBodyPlaceholder: '添加标题或说明（可选）…', win, now,
    onSubmit: () => closeEditor(true), onEscape: () => closeEditor(false),
  });
  const rail = formatController.bindRail({
    railEl: $('sticky-rail'), toggleBtn: $('edit-format'), preferredSurfaceGetter: () => checklist.getActiveSurface() ?? editBody,
  });
  const page = {
    notes: sanitizeNotesState(null, now()),
    note: null,
    editing: false,
    completing: false,
    species: normalizeNotesSpecies(params.get('species') ?? getSeriesForSkin(typeof config.skin === 'string' ? config.skin : 'liquid_black')),
    stickerTone: params.get('stickerTone') ?? (typeof config.notesStickerTone === 'string' ? config.notesStickerTone : 'ink'),
    soundEnabled: config.soundEnabled !== false,
    soundVolume: Number.isFinite(config.soundVolume) ? config.soundVolume : 0.6,
    opacity: Number.isFinite(config.notesOpacity) ? Math.min(1, Math.max(0.3, config.notesOpacity)) : 1,
    reduceMotion: Boolean(config.reduceMotion) || Boolean(win.matchMedia?.('(prefers-reduced-motion: reduce)').matches),
    // The colour the open picker shows on the paper until it is set or dropped; renders keep it.
    previewTone: null,
    timers: { remind: 0, drag: 0, ping: 0, pressIn: 0 },
  };

  // Every change is already shown on the page's copy; the preview keeps it there, the shell sends it on.
  const PREVIEW_TOASTS = { complete: '预览完成！', unpin_desktop: '预览：已撕回便签本' };
  const commit = (op, fields = {}) => {
    if (!page.note) return;
    if (preview && PREVIEW_TOASTS[op]) toast(PREVIEW_TOASTS[op]);
    if (!inShell) return;
    Promise.resolve(Bridge.emitTo('pet', 'notes-commit', { op, noteId: page.note.id, ...fields, now: now() })).catch(noop);
  };
  const call = (cmd, args) => Promise.resolve(Bridge.invoke(cmd, args)).catch(noop);

  const toaster = createToastController({
    el: el.toast,
    onShow: (node, text) => { node.textContent = text; node.hidden = false; },
    onHide: (node) => { node.hidden = true; },
  });
  const toast = (text, ms) => toaster.show(text, ms);

  const synth = createNotesSoundSynth();
  const playSound = (kind, volumeScale = 1) => synth.play(kind, { soundEnabled: page.soundEnabled, soundVolume: page.soundVolume * volumeScale });
  // The footer's ink stamp: at rest, or in its completed pose while the note is being archived.
  const stamp = createStickerFlipbookController(el.stamp, { tone: page.stickerTone, reducedMotion: page.reduceMotion, win, doc });
  const showStamp = () => stamp.set(page.species, page.completing ? 'completed' : 'idle');
  showStamp();

  // Restarts one of the stage's animations; none runs with reduced motion.
  function replay(className, ms, timer) {
    el.stage.classList.remove(className);
    win.clearTimeout(page.timers[timer]);
    if (page.reduceMotion) return;
    void el.stage.offsetWidth;
    el.stage.classList.add(className);
    page.timers[timer] = win.setTimeout(() => el.stage.classList.remove(className), ms);
  }

  function setDragLook(on) {
    el.stage.classList.toggle('is-tearoff-dragging', on);
    win.clearTimeout(page.timers.drag);
    if (on) page.timers.drag = win.setTimeout(() => setDragLook(false), DRAG_LOOK_MAX_MS);
    if (doc.activeElement?.closest?.('.sticky-toolbar')) doc.activeElement.blur();
  }

  // ---- rendering ----
  function applyTone(tone) {
    const custom = !VALID_PAPER_TONES.includes(tone);
    el.stage.dataset.tone = custom ? 'custom' : tone;
    const vars = custom ? resolvePaperColorVars(tone, page.notes.uiPrefs.paperFinish) : null;
    el.stage.classList.toggle('is-dark-paper', Boolean(vars?.isDark));
    for (const [name, key] of CUSTOM_VARS) {
      if (vars) el.stage.style.setProperty(name, vars[key]);
      else el.stage.style.removeProperty(name);
    }
  }

  function renderText(note) {
    el.text.replaceChildren();
    for (const line of parseNoteLines(note.text)) {
      if (line.type === 'check') {
        const row = doc.createElement('div');
        row.className = `check-row${line.checked ? ' is-checked' : ''}`;
        const btn = doc.createElement('button');
        btn.type = 'button';
        btn.className = 'check-btn';
        btn.textContent = line.checked ? '✓' : '';
        btn.setAttribute('aria-pressed', String(line.checked));
        btn.title = line.checked ? '取消勾选' : '勾选完成这一项';
        btn.addEventListener('pointerdown', (e) => e.stopPropagation());
        btn.addEventListener('dblclick', (e) => e.stopPropagation());
        btn.addEventListener('click', () => tick(line.lineIndex));
        const label = doc.createElement('span');
        label.className = 'check-label';
        label.appendChild(renderRichLineToFragment(doc, line.content));
        row.append(btn, label);
        el.text.appendChild(row);
      } else {
        const block = doc.createElement('div');
        if (line.content) block.appendChild(renderRichLineToFragment(doc, line.content));
        else block.textContent = ' ';
        el.text.appendChild(block);
      }
    }
  }

  function render() {
    const note = page.note;
    el.wrap.classList.toggle('is-unassigned', !note);
    el.stage.dataset.finish = page.notes.uiPrefs.paperFinish;
    el.stage.style.setProperty('--opacity', page.opacity.toFixed(2));
    el.stage.classList.toggle('is-reduce-motion', page.reduceMotion);
    if (!note) return;
    const pin = note.desktopPin;
    const layer = normalizeStickyLayer(pin.layer);
    el.stage.dataset.layer = layer;
    el.stage.dataset.tape = normalizeTapeStyle(pin.tapeStyle);
    el.stage.style.setProperty('--tilt', `${Number.isFinite(pin.tiltDeg) ? pin.tiltDeg : computeDefaultStickyTilt(note.id)}deg`);
    applyTone(page.previewTone ?? note.tone);
    el.layerLabel.textContent = layer === 'top' ? '已置顶' : '贴底层';
    el.layer.title = layer === 'top' ? '当前已置顶 · 点击沉回桌面最底层' : '当前贴在桌面最底层 · 点击切换为置顶';
    el.tapeBtn.title = `胶带：${TAPE_NAMES[el.stage.dataset.tape]} · 点击切换`;
    if (!page.editing) renderText(note);
    const date = formatNoteDateLabel(note.createdAt, now());
    el.date.textContent = date;
    el.date.title = `创建于 ${formatNoteDateFullTitle(note.createdAt)}`;
    el.date.hidden = !date;
    const t = now();
    const has = note.remindAt > 0;
    const due = has && note.remindAt <= t && note.remindDismissedAt < note.remindAt;
    const clock = has ? formatReminderClock(note.remindAt, t) : '';
    el.remind.classList.toggle('has-dot', has);
    el.remind.title = has ? `提醒：${clock} · 点击修改或清除` : '设置定时提醒';
    el.pill.hidden = !has || (note.remindDismissedAt >= note.remindAt && note.remindAt <= t);
    el.pill.classList.toggle('is-due', due);
    el.pillText.textContent = clock;
    el.pillDismiss.hidden = !due;
    el.pill.title = due ? `提醒已到期：${clock} · 点击关闭并停止响铃` : `提醒时间：${clock} · 点击修改`;
  }

  function armRemindTimer() {
    win.clearTimeout(page.timers.remind);
    const n = page.note;
    if (!n || !(n.remindAt > now()) || n.remindDismissedAt >= n.remindAt) return;
    const delay = Math.min(60000, Math.max(250, n.remindAt - now() + 150));
    page.timers.remind = win.setTimeout(() => {
      if (!page.editing && !page.completing) render();
      armRemindTimer();
    }, delay);
  }

  function adopt(state) {
    page.notes = state;
    const note = noteOfSlot(state, slot);
    if (!note) {
      page.note = null;
      closeEditor(false);
      el.tray.hidden = true;
      picker.close(false);
      if (isColorPickerOpen()) closeColorPicker(false);
      win.clearTimeout(page.timers.remind);
      render();
      return;
    }
    if (page.completing && page.note && page.note.id !== note.id) endArchive();
    if (el.stage.classList.contains('is-tearoff-dragging') && note.desktopPin.x !== null) setDragLook(false);
    page.note = note;
    render();
    armRemindTimer();
  }

  // ---- actions ----
  function replaceNote(change) {
    page.note = Object.freeze({ ...page.note, ...change });
    render();
  }
  function replacePin(change) {
    replaceNote({ desktopPin: Object.freeze({ ...page.note.desktopPin, ...change }) });
  }

  function tick(lineIndex) {
    if (!page.note || page.completing) return;
    const r = toggleNoteChecklistLine({ ...page.notes, notes: [page.note] }, page.note.id, lineIndex, now());
    if (!r.ok) return;
    replaceNote({ text: r.note.text });
    playSound('stamp', 0.7);
    Bridge.triggerHaptic('selection');
    commit('toggle_checklist', { lineIndex });
  }

  function openEditor() {
    if (!page.note || page.editing || page.completing) return;
    el.tray.hidden = true;
    picker.close(false);
    page.editing = true;
    el.stage.classList.add('is-editing');
    el.text.hidden = true;
    el.editor.hidden = false;
    el.editBar.hidden = false;
    checklist.loadText(page.note.text);
    checklist.focusPrimary();
  }
  function closeEditor(save) {
    if (!page.editing) return;
    const text = checklist.getText();
    page.editing = false;
    rail.setOpen(false);
    formatController.hideBubble();
    el.stage.classList.remove('is-editing');
    el.text.hidden = false;
    el.editor.hidden = true;
    el.editBar.hidden = true;
    if (save && page.note) {
      const clean = normalizeNoteTextOnSave(text);
      if (!clean) toast('内容不能为空，已保留原文');
      else if (clean !== page.note.text) {
        replaceNote({ text: clean });
        commit('edit_text', { text: clean });
        toast('已同步到便签本', 1100);
        return;
      }
    }
    render();
  }

  function setReminder(remindAt) {
    const at = Math.max(0, Math.round(remindAt));
    replaceNote({ remindAt: at, remindDismissedAt: 0 });
    picker.close(false);
    armRemindTimer();
    Bridge.triggerHaptic('selection');
    commit('set_reminder', { remindAt: at });
    toast(at ? `已设提醒 ${formatReminderClock(at, now())}` : '已清除提醒', 1300);
  }
  function dismissReminder() {
    replaceNote({ remindDismissedAt: now() });
    commit('dismiss');
    toast('已关闭提醒并停止响铃', 1300);
  }

  function openPopover() {
    if (!page.note || page.completing) return;
    el.tray.hidden = true;
    const has = page.note.remindAt > 0;
    const old = new Date(page.note.remindAt);
    picker.openForAnchor({
      anchorEl: el.remind,
      selection: has ? { mode: 'keep' } : { mode: 'none' },
      keepOption: has ? { clock: formatReminderClock(page.note.remindAt, now()) } : null,
      defaultCustom: has && page.note.remindAt > now() ? { date: localKeyOf(page.note.remindAt), hour: old.getHours(), minute: old.getMinutes() } : null,
      onSelect: (sel) => {
        if (sel.mode === 'keep') return;
        if (sel.mode === 'none') {
          if (has) setReminder(0);
          return;
        }
        const at = computeReminderTimestampFromSelection(sel, now());
        if (at > 0) setReminder(at);
        else toast('所选日期时间已过，请调整后再确定', 1500);
      },
      onRefuse: (reason) => {
        if (reason === 'invalid') toast('请输入有效时间（00:00–23:59）', 1300);
        else toast('所选日期时间已过，请调整后再确定', 1500);
      },
    });
  }

  function openTray() {
    if (!page.note || page.completing) return;
    picker.close(false);
    // A press on the picker's own anchor does not close it; the tray takes over, keeping what was picked.
    if (isColorPickerOpen()) closeColorPicker(true);
    if (!el.tray.hidden) {
      el.tray.hidden = true;
      return;
    }
    el.tray.replaceChildren();
    const swatch = (tone, background, title, extraClass = '') => {
      const b = doc.createElement('button');
      b.type = 'button';
      b.className = `tone-swatch${extraClass}${page.note.tone === tone ? ' is-current' : ''}`;
      b.style.background = background;
      b.title = title;
      b.addEventListener('click', () => setTone(tone));
      el.tray.appendChild(b);
    };
    for (const preset of PAPER_TONE_PRESETS) swatch(preset.id, preset.swatch.glossy, preset.label);
    // The recent custom colours are the board's own list: both pages read and write the same store.
    for (const hex of loadRecentCustomColors(RECENT_NOTES_COLORS_KEY, storage)) {
      swatch(hex, hex, `最近自定义 ${hex.toUpperCase()}`, ' is-recent');
    }
    const custom = doc.createElement('button');
    custom.type = 'button';
    custom.className = 'tone-custom';
    custom.textContent = '自定义';
    custom.addEventListener('click', openCustomTone);
    el.tray.appendChild(custom);
    el.tray.hidden = false;
  }

  function setTone(raw) {
    el.tray.hidden = true;
    if (!page.note) return;
    const tone = normalizePaperTone(raw);
    page.previewTone = null;
    replaceNote({ tone });
    Bridge.triggerHaptic('selection');
    commit('set_tone', { tone });
  }

  // The shared picker at the tone button: every change previews the paper, the finished colour joins the
  // recent list and is set as the board sets one; a close without it puts the note's paper back.
  function openCustomTone() {
    el.tray.hidden = true;
    if (!page.note || page.completing) return;
    openNotesColorPickerDialog(el.tone, page.note.tone, {
      openPicker: openColorPicker, storage, syncRecent: syncColorPickerRecentColors,
      onLive: (hex) => {
        page.previewTone = hex;
        render();
      },
      onCommit: (hex) => setTone(hex),
      onClose: () => {
        page.previewTone = null;
        render();
      },
    });
  }

  function flipLayer() {
    if (!page.note || page.completing) return;
    const layer = page.note.desktopPin.layer === 'top' ? 'bottom' : 'top';
    replacePin({ layer });
    Bridge.triggerHaptic('selection');
    call('set_sticky_note_layer', { slot, topmost: layer === 'top' });
    commit('update_desktop_pin', { patch: { layer } });
    toast(layer === 'top' ? '已置顶显示' : '已贴回桌面最底层');
  }

  function nextTape() {
    if (!page.note || page.completing) return;
    const i = VALID_TAPE_STYLES.indexOf(normalizeTapeStyle(page.note.desktopPin.tapeStyle));
    const tapeStyle = VALID_TAPE_STYLES[(i + 1) % VALID_TAPE_STYLES.length];
    replacePin({ tapeStyle });
    Bridge.triggerHaptic('selection');
    commit('update_desktop_pin', { patch: { tapeStyle } });
    toast(TAPE_NAMES[tapeStyle], 1100);
  }

  function endArchive() {
    page.completing = false;
    el.wrap.classList.remove('is-completing');
    showStamp();
  }
  function archive() {
    if (!page.note || page.completing || page.editing) return;
    page.completing = true;
    Bridge.triggerHaptic('success');
    playSound('complete');
    showStamp();
    if (!page.reduceMotion) el.wrap.classList.add('is-completing');
    const id = page.note.id;
    win.setTimeout(() => commit('complete', { species: page.species }), page.reduceMotion ? 80 : 540);
    win.setTimeout(() => {
      if (page.note && page.note.id === id) endArchive();
    }, 2500);
  }

  // The preview has no window: the stage stands in for it.
  function sizeStage(w, h) {
    el.stage.style.right = 'auto';
    el.stage.style.bottom = 'auto';
    el.stage.style.width = `${w}px`;
    el.stage.style.height = `${h}px`;
  }

  // ---- wheel ----
  const overflowsX = (node) => node.scrollWidth > node.clientWidth + 1;
  const overflowsY = (node) => node.scrollHeight > node.clientHeight + 1;
  // A wheel step in pixels along the dominant axis (line and page modes scaled).
  function wheelPixels(e, pageSize) {
    const d = Math.abs(e.deltaX) > Math.abs(e.deltaY) ? e.deltaX : e.deltaY;
    if (e.deltaMode === 1) return d * 22;
    if (e.deltaMode === 2) return d * Math.max(48, pageSize);
    return d;
  }
  function onWheel(e) {
    if (el.toolbar.contains(e.target) && overflowsX(el.toolbar)) {
      e.preventDefault();
      el.toolbar.scrollLeft += wheelPixels(e, el.toolbar.clientWidth);
      return;
    }
    if (el.tray.contains(e.target) || el.popover.contains(e.target)) return;
    const scroller = page.editing ? el.editor : el.text;
    if (scroller.contains(e.target) || !overflowsY(scroller)) return;
    e.preventDefault();
    scroller.scrollTop += wheelPixels(e, scroller.clientHeight);
  }

  // ---- pet settings and window events ----
  function takePetState(p) {
    const next = readPetState(p, { species: page.species, soundEnabled: page.soundEnabled, soundVolume: page.soundVolume,
      notesOpacity: page.opacity, reduceMotion: page.reduceMotion, notesStickerTone: page.stickerTone });
    if (!next) return;
    page.species = normalizeNotesSpecies(next.species);
    page.soundEnabled = next.soundEnabled;
    page.soundVolume = next.soundVolume;
    page.opacity = next.notesOpacity;
    if (next.reduceMotion !== page.reduceMotion) stamp.setReducedMotion(next.reduceMotion);
    page.reduceMotion = next.reduceMotion;
    if (next.notesStickerTone !== page.stickerTone) stamp.setTone(next.notesStickerTone);
    page.stickerTone = next.notesStickerTone;
    showStamp();
    render();
  }
  function ping(p) {
    replay('is-ping', PING_MS, 'ping');
    playSound('stamp');
    if (p?.rehomed) toast('已归位到可见桌面');
  }
  function pressIn() {
    setDragLook(false);
    replay('is-entering', PRESS_IN_MS, 'pressIn');
  }

  // ---- window drag and resize ----
  const isControl = (t) => Boolean(t.closest('button, input, textarea, [contenteditable="true"], .sticky-toolbar, .rs, .tone-tray, .remind-popover, .sticky-editor, .format-rail, .format-bubble, .edit-bar, .remind-pill'));
  const startDrag = () => {
    const w = Bridge.getCurrentWindow();
    if (w && typeof w.startDragging === 'function') Promise.resolve(w.startDragging()).catch(noop).finally(() => setDragLook(false));
  };
  function bindDrag() {
    el.tape.addEventListener('pointerdown', (e) => {
      if (e.button !== 0 || page.editing || page.completing) return;
      e.preventDefault();
      startDrag();
    });
    el.paper.addEventListener('pointerdown', (e) => {
      if (e.button !== 0 || page.editing || page.completing || isControl(e.target) || el.tape.contains(e.target)) return;
      const x0 = e.screenX;
      const y0 = e.screenY;
      const move = (ev) => {
        if ((ev.buttons & 1) === 0) return done();
        const dx = ev.screenX - x0;
        const dy = ev.screenY - y0;
        if (dx * dx + dy * dy >= 16) {
          done();
          startDrag();
        }
      };
      const done = () => {
        doc.removeEventListener('pointermove', move);
        doc.removeEventListener('pointerup', done);
      };
      doc.addEventListener('pointermove', move);
      doc.addEventListener('pointerup', done);
    });
  }

  function bindResize() {
    for (const handle of doc.querySelectorAll('.rs')) {
      handle.addEventListener('pointerdown', (e) => {
        if (e.button !== 0 || !page.note) return;
        e.preventDefault();
        e.stopPropagation();
        handle.setPointerCapture?.(e.pointerId);
        const edge = handle.dataset.edge;
        const start = preview ? { x: e.screenX, y: e.screenY, w: el.stage.offsetWidth, h: el.stage.offsetHeight }
          : { x: e.screenX, y: e.screenY, w: win.innerWidth, h: win.innerHeight };
        let size = clampStickyWindowSize(start.w, start.h);
        let frame = 0;
        const send = () => (preview ? sizeStage(size.w, size.h) : call('resize_sticky_window', { slot, width: size.w, height: size.h }));
        const move = (ev) => {
          const w = edge === 's' ? start.w : start.w + ev.screenX - start.x;
          const h = edge === 'e' ? start.h : start.h + ev.screenY - start.y;
          size = clampStickyWindowSize(w, h);
          if (!frame) frame = win.requestAnimationFrame(() => { frame = 0; send(); });
        };
        const end = () => {
          handle.removeEventListener('pointermove', move);
          handle.removeEventListener('pointerup', end);
          handle.removeEventListener('pointercancel', end);
          handle.removeEventListener('lostpointercapture', end);
          if (frame) win.cancelAnimationFrame(frame);
          send();
          if (!page.note) return;
          replacePin({ w: size.w, h: size.h });
          commit('update_desktop_pin', { patch: { w: size.w, h: size.h }, skipWindowSync: true });
        };
        handle.addEventListener('pointermove', move);
        handle.addEventListener('pointerup', end);
        handle.addEventListener('pointercancel', end);
        handle.addEventListener('lostpointercapture', end);
      });
    }
  }

  // ---- wiring ----
  function bind() {
    el.paper.addEventListener('pointerenter', () => { if (!page.editing && !page.completing) el.paper.classList.add('is-hovered'); });
    el.paper.addEventListener('pointermove', (e) => {
      if (!page.editing && !page.completing) el.paper.classList.add('is-hovered');
      if ((e.buttons & 1) === 0 && el.stage.classList.contains('is-tearoff-dragging')) setDragLook(false);
    });
    // Leaving the paper, the page or the window ends the hover.
    const unhover = () => el.paper.classList.remove('is-hovered');
    el.paper.addEventListener('pointerleave', unhover);
    doc.documentElement.addEventListener('pointerleave', unhover);
    doc.addEventListener('mouseout', (e) => { if (!e.relatedTarget) unhover(); });
    el.text.addEventListener('dblclick', (e) => { if (!e.target.closest('.check-btn')) openEditor(); });
    el.edit.addEventListener('click', openEditor);
    el.editCancel.addEventListener('click', () => closeEditor(false));
    el.editSave.addEventListener('click', () => closeEditor(true));
    const apple = isApplePlatform(win.navigator);
    $('edit-check').addEventListener('mousedown', (e) => e.preventDefault());
    $('edit-check').addEventListener('click', () => checklist.addItem('', { focus: true }));
    // An item handles its own keys first; these are the body's.
    el.editor.addEventListener('keydown', (e) => {
      if (e.defaultPrevented || e.isComposing || editBody.isImeBusy()) return;
      if (e.key === 'Escape') closeEditor(false);
      else if (e.key === 'Enter' && (apple ? e.metaKey : e.ctrlKey)) {
        e.preventDefault();
        closeEditor(true);
      } else if (e.key === 'ArrowDown' && checklist.hasItems() && caretOnLastLine(editBody.element)) {
        e.preventDefault();
        checklist.focusFirstItem();
      }
    });
    doc.addEventListener('pointerdown', (e) => {
      if (page.editing && !el.paper.querySelector('.sticky-body').contains(e.target) && !formatController.containsNode(e.target)) closeEditor(true);
      if (!el.tray.hidden && !el.tray.contains(e.target) && !el.tone.contains(e.target)) el.tray.hidden = true;
    });
    win.addEventListener('blur', () => closeEditor(true));
    win.addEventListener('focus', () => setDragLook(false));
    win.addEventListener('beforeunload', () => closeEditor(true));
    doc.addEventListener('visibilitychange', () => { if (doc.hidden) closeEditor(true); });
    // On the window in the capture phase: ahead of the picker's own Escape, which would keep the colour.
    win.addEventListener('keydown', (e) => {
      if (e.key === 'Escape' && isColorPickerOpen()) closeColorPicker(false);
    }, true);
    doc.addEventListener('keydown', (e) => {
      if (e.key === 'Escape') {
        el.tray.hidden = true;
        picker.close(false);
      }
    });
    el.layer.addEventListener('click', flipLayer);
    el.tapeBtn.addEventListener('click', nextTape);
    el.tone.addEventListener('click', openTray);
    el.remind.addEventListener('click', openPopover);
    el.pill.addEventListener('click', (e) => {
      if (e.target === el.pillDismiss || el.pill.classList.contains('is-due')) dismissReminder();
      else openPopover();
    });
    el.archive.addEventListener('click', archive);
    el.untape.addEventListener('click', () => commit('unpin_desktop'));
    el.stage.addEventListener('wheel', (e) => {
      if ((e.buttons & 1) === 0 && el.stage.classList.contains('is-tearoff-dragging')) setDragLook(false);
      onWheel(e);
    }, { passive: false });
    bindDrag();
    bindResize();
  }

  function startPreview() {
    adopt(previewNotes(params, slot, now()));
    const pin = page.note.desktopPin;
    const size = clampStickyWindowSize(pin.w ?? 256, pin.h ?? 252);
    sizeStage(size.w, size.h);
    replay('is-entering', PRESS_IN_MS, 'pressIn');
    if (params.get('hover') === '1') el.paper.classList.add('is-hovered');
    if (params.get('edit') === '1') openEditor();
    else if (params.get('remindOpen') === '1') openPopover();
  }

  async function start() {
    if (preview) {
      startPreview();
      return;
    }
    adopt(loadLocalNotes({ storage, now: now() }));
    if (page.note) replay('is-entering', PRESS_IN_MS, 'pressIn');
    if (!inShell) return;
    // Events only from their owners: the pet page or the back end.
    const fromOwner = (event, handler) => Bridge.listen(event, (e) => {
      if (e?.source === undefined || e?.source === null || e?.source === 'pet') handler(e?.payload);
    });
    await fromOwner('notes-state-updated', (p) => {
      const raw = p && typeof p === 'object' && p.state && typeof p.state === 'object' ? p.state : p;
      if (raw && typeof raw === 'object') adopt(sanitizeNotesState(raw, now()));
    });
    await fromOwner('notes-pet-state', takePetState);
    await fromOwner('sticky-ping', ping);
    await fromOwner('sticky-tearoff-state', (p) => setDragLook(Boolean(p?.dragging)));
    await fromOwner('sticky-tearoff-done', () => setDragLook(false));
    await fromOwner('sticky-press-in', pressIn);
    Promise.resolve(Bridge.emitTo('pet', 'sticky-request-sync', { slot })).catch(noop);
  }

  bind();
  return { start, get note() { return page.note; }, slot };
}

createStickyPage().start();
