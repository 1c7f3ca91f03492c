// The notes board page: the page's copy of the notes, one commit path to the pet page, and the board's
// rows, composer, popovers and window controls.
import * as Bridge from '../ui/shellBridge.js?v=16';
import {
  NOTES_STORAGE_KEY, executeNotesStateMutation, parseNoteLines, getNoteChecklistStats,
  formatNoteDateLabel, formatNoteDateFullTitle, formatReminderClock, clampNotesWindowSize, exportNotesToMarkdown,
  normalizeNoteText, VALID_PAPER_TONES,
} from './notesStore.js';
import { appendRichLine } from './richText.js';
import { exportedToast, copyNotesMarkdownToClipboard } from './markdownExport.js';
import { createNotesReminderPicker } from './reminderPicker.js';
import { computeReminderTimestampFromSelection, formatReminderPillState, localKeyOf } from './reminderTime.js';
import { isApplePlatform, createRichTextSurface } from './richSurface.js';
import { createRichFormatController } from './formatController.js';
import { createNotesComposer } from './composer.js';
import { createNotesSoundSynth } from './notesSound.js';
import { createStickerFlipbookController } from './stickerFlipbook.js';
import { createTearoffDrag } from './tearoffDrag.js';
import { createDeferredTexts } from './deferredTexts.js';
import { createNotesPaperTonePicker, openNotesColorPickerDialog, syncToneTriggerDot } from './paperTonePicker.js';
import { createNotesChecklistEditor } from './checklistEditor.js';
import { openColorPicker, syncColorPickerRecentColors, isColorPickerOpen, closeColorPicker } from '../ui/colorPickerPopover.js?v=15';
import {
  RECENT_NOTES_COLORS_KEY, loadRecentCustomColors, saveRecentCustomColors, removeRecentCustomColor,
} from '../ui/recentCustomColors.js?v=6';
import { getSpeciesNotesMeta, pickSpeciesQuip } from './notesRemarks.js';
import { NOTES_STICKER_TONES, normalizeNotesStickerTone, resolveNotesStickerInkHex } from './notesStickers.js';
import {
  BATCH_TEXTS, pinnedAll, pinnedBatch, pinRefusal, pinAllIds, reconcileSelection, toggleSelection, selectAll, batchBarState,
  batchRowTitle, confirmIds,
} from './batchPin.js';
import { applyCustomPaperStyleToRow } from './paperTones.js';
import {
  TOAST_MS, TOASTS, QUOTA_TITLE, toastCleared, toastFinish, toastLoop, toastOnTop, toastRehomed, speciesName,
  boardSummary, emptyTexts, newBoardNoteId, dueTimerDelay,
} from './boardModel.js';
import { getSeriesForSkin } from '../engine/petSkins.js?v=1';
import { loadLocalNotes } from '../ui/desktopStoreSync.js?v=1';
import { createToastController } from '../ui/toast.js?v=1';

const COMPLETE_DELAY_MS = 520;
// A render builds the texts of the first rows at once, about two window heights of them at the densest
// text (stored units per pixel of window height); the others follow after the first frame.
const EAGER_TEXT_UNITS_PER_PX = 6;
const TYPING_HOLD_MS = 1100;
const STAMP_NAP_MS = 60000;
const noop = () => {};

function initialPetState(config) {
  const skin = typeof config.skin === 'string' && config.skin ? config.skin : 'liquid_black';
  const opacity = Number(config.notesOpacity);
  return {
    species: getSeriesForSkin(skin),
    notesStickerTone: typeof config.notesStickerTone === 'string' ? config.notesStickerTone : 'ink',
    soundEnabled: config.soundEnabled !== false,
    soundVolume: Number.isFinite(config.soundVolume) ? config.soundVolume : 0.6,
    notesOpacity: Number.isFinite(opacity) ? Math.min(1, Math.max(0.3, opacity)) : 1,
    notesReminderLoopAudio: config.notesReminderLoopAudio !== false,
    dueAlarmRinging: false,
    reduceMotion: Boolean(config.reduceMotion),
  };
}

function createNotesBoard({ doc = document, win = window, storage = win.localStorage, now = () => Date.now() } = {}) {
  const inShell = Bridge.isShellDesktop();
  const $ = (id) => doc.getElementById(id);
  const el = {
    shell: $('notes-shell'), stamp: $('stamp-box'), stampFace: $('stamp-face'), strip: $('compact-strip'),
    toneBtn: $('stamp-tone'), toneDot: $('stamp-tone-dot'), toneMenu: $('stamp-tone-menu'), stripText: $('strip-text'), stripCount: $('strip-count'), stripArchive: $('strip-archive'), stripUnfold: $('strip-unfold'),
    header: $('notes-header'), tabActive: $('tab-active'), tabDone: $('tab-done'), countActive: $('count-active'),
    countDone: $('count-done'), btnTop: $('btn-top'), btnMore: $('btn-more'), btnFold: $('btn-fold'), btnClose: $('btn-close'),
    more: $('more-menu'), opacity: $('opacity-range'), opacityLabel: $('opacity-label'), menuLoop: $('menu-loop'),
    menuBatch: $('menu-batch'), batch: $('batch-bar'), batchText: $('batch-text'), batchAll: $('batch-all'),
    batchCancel: $('batch-cancel'), batchConfirm: $('batch-confirm'), menuPinAll: $('menu-pin-all'), menuRehome: $('menu-rehome'), menuExport: $('menu-export'), menuCopy: $('menu-copy'),
    composer: $('composer'), composerText: $('composer-text'),
    due: $('due-banner'), dueText: $('due-text'), dueMute: $('due-mute'), dueSnooze: $('due-snooze'), dueDismiss: $('due-dismiss'),
    stash: $('stash-bar'), stashText: $('stash-text'), stashCopy: $('stash-copy'), stashClear: $('stash-clear'),
    list: $('note-list'), quip: $('quip'), undo: $('undo-btn'), quota: $('quota'), toast: $('toast'),
  };
  const toaster = createToastController({
    el: el.toast, defaultDurationMs: TOAST_MS,
    onShow: (node, text) => { node.textContent = text; node.hidden = false; },
    onHide: (node) => { node.hidden = true; },
  });
  const toast = (text) => toaster.show(text);
  const page = {
    notes: loadLocalNotes({ storage, now: now() }),
    floor: 0,
    view: 'active',
    composerTone: null,
    batch: null,
    editing: null,
    completing: new Set(),
    undoId: null,
    freshId: null,
    sticker: 'idle',
    stickerHold: 0,
    pet: initialPetState(Bridge.loadInitialConfig()),
    pendingRender: false,
    timers: { due: 0, typing: 0, sleep: 0 },
  };

  const deferredTexts = createDeferredTexts({ win, root: el.list });
  let textBudget = Infinity;
  const synth = createNotesSoundSynth();
  const flipbook = createStickerFlipbookController(el.stampFace, {
    tone: page.pet.notesStickerTone, reducedMotion: page.pet.reduceMotion, win, doc,
  });
  const playSound = (kind, volumeScale = 1) => synth.play(kind, {
    soundEnabled: page.pet.soundEnabled, soundVolume: (Number.isFinite(page.pet.soundVolume) ? page.pet.soundVolume : 0.6) * volumeScale,
  });
  const tearoff = createTearoffDrag({
    doc, win, inShell, card: $('paper-card'), getNotes: () => page.notes,
    isBusy: (id) => page.completing.has(id) || page.editing?.id === id || page.batch !== null,
    commit, call: (cmd, args) => call(cmd, args), toast, playSound: (kind) => playSound(kind), render: () => render(),
    canPrewarm: () => page.view === 'active' && !page.notes.uiPrefs.compact,
  });
  const recentTones = () => loadRecentCustomColors(RECENT_NOTES_COLORS_KEY, storage);
  const tonePicker = createNotesPaperTonePicker({
    popoverEl: $('tone-popover'), win, onBeforeOpen: () => closeMenus(), getRecentColors: recentTones,
    onRemoveRecent: (hex) => saveRecentCustomColors(RECENT_NOTES_COLORS_KEY, removeRecentCustomColor(recentTones(), hex), storage),
    onClearRecent: () => saveRecentCustomColors(RECENT_NOTES_COLORS_KEY, [], storage),
  });
  const composerToneOf = () => page.composerTone ?? page.notes.uiPrefs.defaultPaperTone;
  function chooseComposerTone(tone) {
    page.composerTone = tone;
    commit('ui_prefs', { patch: { defaultPaperTone: tone } });
    renderTones();
  }
  // The tone popover for an anchor; its custom button opens the colour dialog with live changes.
  function openTonesFor(anchor, currentTone, onSelect, onLive) {
    tonePicker.openForAnchor({
      anchorEl: anchor, currentTone: currentTone(), onSelect,
      onOpenCustom: () => openNotesColorPickerDialog(anchor, currentTone(), {
        openPicker: openColorPicker, paperTonePicker: tonePicker, storage, syncRecent: syncColorPickerRecentColors,
        onLive, onCommit: onSelect,
      }),
    });
  }
  const openComposerTones = () => openTonesFor($('tone-more'), composerToneOf, chooseComposerTone, (hex) => {
    page.composerTone = hex;
    renderTones();
  });
  const reminder = createNotesReminderPicker({
    triggerBtn: $('remind-trigger'), triggerLabelEl: $('remind-label'), clearBtn: $('remind-clear'), pillWrapEl: $('remind-wrap'),
    popoverEl: $('remind-popover'), onBeforeOpen: () => closeMenus(), now, win,
  });
  const formatController = createRichFormatController({ bubbleEl: $('format-bubble'), boundaryEl: $('paper-card'), win });
  const composer = createNotesComposer({
    formEl: el.composer, bodyEl: el.composerText, listEl: $('composer-checklist'), railEl: $('composer-rail'),
    aaBtn: $('composer-aa'), checklistBtn: $('composer-check'), lineBtn: $('composer-line'), controller: formatController,
    isOwnNode: (node) => reminder.containsElement(node) || tonePicker.containsElement(node) || Boolean(node.closest?.('.cp-popover')),
    isPopoverOpen: () => reminder.isOpen() || tonePicker.isOpen() || isColorPickerOpen(),
    hasReminder: () => reminder.hasReminder(),
    onSubmit: () => addFromComposer(), onInput: () => composerTyping(), win, now,
  });

  // ---- the one commit path ----
  function writeLocal() {
    try {
      storage?.setItem(NOTES_STORAGE_KEY, JSON.stringify(page.notes));
    } catch {
      // a full storage keeps the in-memory copy
    }
  }

  function commit(op, payload = {}) {
    const t = now();
    const result = executeNotesStateMutation(op, page.notes, payload, t, page.pet.species);
    if (!result) return null;
    page.notes = result.state;
    if (result.ok) page.floor = Math.max(page.floor, result.state.revision);
    if (op === 'pin_desktop' || op === 'pin_desktop_batch' || !inShell) writeLocal();
    if (inShell && result.ok) {
      Promise.resolve(Bridge.emitTo('pet', 'notes-commit', { op, ...payload, species: page.pet.species, now: t })).catch(noop);
    }
    return result;
  }

  // Pet-page ops go to the pet page; the browser preview keeps them in the mirrored configuration.
  function sendPetOp(op, fields, localPatch) {
    if (inShell) Promise.resolve(Bridge.emitTo('pet', 'notes-commit', { op, ...fields, now: now() })).catch(noop);
    else Bridge.patchLocalConfig(localPatch);
  }

  const call = (cmd, args) => Promise.resolve(Bridge.invoke(cmd, args)).catch(() => null);


  // ---- stamp ----
  function setSticker(state, holdMs = 0) {
    const changed = state !== page.sticker || !el.quip.textContent;
    page.sticker = state;
    page.stickerHold = holdMs ? now() + holdMs : 0;
    el.stamp.dataset.state = state;
    flipbook.set(page.pet.species, state);
    if (changed) el.quip.textContent = pickSpeciesQuip(page.pet.species, state);
  }
  function restSticker(summary) {
    if (page.stickerHold > now()) return;
    // A napping stamp stays asleep through renders that leave it idle; input wakes it.
    if (page.sticker === 'sleep' && summary.sticker === 'idle') return;
    setSticker(summary.sticker);
  }

  // ---- rendering ----
  const busy = () => page.completing.size > 0 || page.editing !== null || tearoff.isDragging();

  function renderIfAllowed() {
    if (busy()) page.pendingRender = true;
    else render();
  }

  function make(tag, cls, text) {
    const node = doc.createElement(tag);
    if (cls) node.className = cls;
    if (text !== undefined) node.textContent = text;
    return node;
  }
  function toolButton(label, title, onClick) {
    const b = make('button', 'tool-btn', label);
    b.type = 'button';
    b.title = title;
    b.addEventListener('click', (e) => {
      e.stopPropagation();
      onClick(e);
    });
    return b;
  }

  function fillNoteText(box, note, active) {
    for (const line of parseNoteLines(note.text)) {
      if (line.type === 'check') {
        const row = make('div', `check-line${line.checked ? ' is-checked' : ''}`);
        const btn = make('button', `check-btn${line.checked ? ' is-checked' : ''}`, line.checked ? '✓' : '');
        btn.type = 'button';
        btn.title = line.checked ? '取消勾选这一项' : '勾选完成这一项';
        btn.disabled = !active;
        btn.addEventListener('click', (e) => {
          e.stopPropagation();
          commit('toggle_checklist', { noteId: note.id, lineIndex: line.lineIndex });
          playSound('stamp', 0.7);
          render();
        });
        const content = make('span', 'check-content');
        appendRichLine(doc, content, line.content);
        row.append(btn, content);
        box.appendChild(row);
      } else {
        const row = make('div', 'text-line');
        if (line.content) appendRichLine(doc, row, line.content);
        else row.textContent = ' ';
        box.appendChild(row);
      }
    }
  }

  function renderNoteText(note, active) {
    const box = make('div', 'note-text');
    if (textBudget > 0) {
      textBudget -= note.text.length;
      fillNoteText(box, note, active);
    } else deferredTexts.add(box, () => fillNoteText(box, note, active));
    if (active) box.addEventListener('dblclick', (e) => {
      if (!e.target.closest('.check-btn')) startEdit(note.id);
    });
    return box;
  }

  function renderMeta(note, active, t) {
    const meta = make('div', 'note-meta');
    const date = make('span', 'note-date', formatNoteDateLabel(note.createdAt, t));
    date.title = `创建于 ${formatNoteDateFullTitle(note.createdAt)}`;
    meta.appendChild(date);
    const stats = getNoteChecklistStats(note.text);
    if (stats.hasChecklist) {
      if (active && stats.allChecked) {
        const b = make('button', 'chip', `${stats.checked}/${stats.total} · 归档`);
        b.type = 'button';
        b.addEventListener('click', () => completeNote(note.id));
        meta.appendChild(b);
      } else meta.appendChild(make('span', 'chip', `${stats.checked}/${stats.total}`));
    }
    if (active && note.desktopPin) {
      const chip = make('button', 'chip desk-chip', note.desktopPin.layer === 'top' ? '已贴桌面 · 置顶' : '已贴桌面');
      chip.type = 'button';
      chip.addEventListener('click', () => focusSticky(note, false));
      chip.addEventListener('contextmenu', (e) => {
        e.preventDefault();
        focusSticky(note, true);
      });
      meta.appendChild(chip);
    }
    if (active && note.remindAt > 0 && note.remindDismissedAt < note.remindAt) {
      const due = note.remindAt <= t;
      meta.appendChild(make('span', `chip${due ? ' is-due' : ''}`, `${due ? '已到期' : '提醒'} · ${formatReminderClock(note.remindAt, t)}`));
      if (due) {
        const off = make('button', 'chip', '关闭提醒');
        off.type = 'button';
        off.addEventListener('click', () => {
          commit('dismiss', { noteId: note.id });
          sendPetOp('mute_due_alarm', {}, {});
          toast(TOASTS.rowDismissed);
          render();
        });
        meta.appendChild(off);
      }
    }
    if (!active && note.completedBySpecies) meta.appendChild(make('span', '', `由${speciesName(note.completedBySpecies)}收好`));
    return meta;
  }

  function renderTools(note, active) {
    const tools = make('div', 'note-tools');
    if (!active) {
      tools.appendChild(toolButton('↺', '恢复到待办', () => {
        const r = commit('restore', { noteId: note.id });
        if (r?.ok) {
          page.undoId = null;
          toast(TOASTS.restored);
        }
        render();
      }));
      return tools;
    }
    tools.appendChild(toolButton(note.desktopPin ? '⇣' : '⇡', note.desktopPin ? '从桌面收回' : '贴到桌面', () => toggleDesktop(note)));
    tools.appendChild(toolButton('✓', '完成归档', () => completeNote(note.id)));
    tools.appendChild(toolButton('✎', '编辑', () => startEdit(note.id)));
    tools.appendChild(toolButton(note.pinned ? '★' : '☆', note.pinned ? '取消重要' : '标为重要', () => {
      commit('pin', { noteId: note.id });
      render();
    }));
    tools.appendChild(toolButton('🗑', '删除', () => {
      commit('delete', { noteId: note.id });
      render();
    }));
    return tools;
  }

  function renderRow(note, active, t, dueIds) {
    const row = make('li', 'note-row');
    row.dataset.id = note.id;
    row.dataset.tone = VALID_PAPER_TONES.includes(note.tone) ? note.tone : 'custom';
    applyCustomPaperStyleToRow(row, note.tone, page.notes.uiPrefs.paperFinish);
    row.classList.toggle('is-important', note.pinned);
    row.classList.toggle('is-taped', Boolean(note.desktopPin));
    row.classList.toggle('is-done', !active);
    row.classList.toggle('is-due', dueIds.has(note.id));
    row.classList.toggle('is-fresh', note.id === page.freshId);
    if (page.editing?.id === note.id) {
      row.classList.add('is-editing');
      row.append(mountInlineEditor(note, row));
      return row;
    }
    if (page.batch && active) {
      const activeList = boardSummary(page.notes, t).active;
      const chosen = page.batch.includes(note.id);
      row.classList.add('is-batch');
      row.classList.toggle('is-chosen', chosen);
      row.title = batchRowTitle(note, page.batch, activeList);
      const box = make('span', 'batch-check', chosen ? '✓' : '');
      box.setAttribute('role', 'checkbox');
      box.setAttribute('aria-checked', String(chosen));
      row.append(box, renderNoteText(note, active), renderMeta(note, active, t));
      row.addEventListener('click', (e) => {
        if (e.target.closest('button')) return;
        const r = toggleSelection(page.batch, note, boardSummary(page.notes, now()).active);
        page.batch = r.selection;
        if (r.toast) toast(r.toast);
        render();
      });
      return row;
    }
    row.append(renderNoteText(note, active), renderMeta(note, active, t), renderTools(note, active));
    if (active) row.addEventListener('pointerdown', (e) => tearoff.onRowPointerDown(e, note, row));
    return row;
  }

  // ---- stamp tone menu ----
  function openToneMenu() {
    closeMenus();
    el.toneMenu.replaceChildren();
    for (const tone of NOTES_STICKER_TONES) {
      const b = make('button', `tone-item${tone.id === flipbook.getTone() ? ' is-current' : ''}`);
      b.type = 'button';
      b.dataset.tone = tone.id;
      b.title = tone.description;
      const sw = make('span', 'tone-swatch');
      sw.style.background = resolveNotesStickerInkHex(page.pet.species, tone.id);
      b.append(sw, make('span', '', tone.label));
      b.addEventListener('click', () => chooseStickerTone(tone));
      el.toneMenu.appendChild(b);
    }
    el.toneMenu.hidden = false;
  }

  function chooseStickerTone(tone) {
    flipbook.setTone(tone.id);
    el.toneMenu.hidden = true;
    page.pet = { ...page.pet, notesStickerTone: tone.id };
    if (inShell) Promise.resolve(Bridge.emit('notes-commit', { op: 'set_sticker_tone', tone: tone.id, now: now() })).catch(noop);
    else Bridge.patchLocalConfig({ notesStickerTone: tone.id });
    toast(`贴纸色调：${tone.label}`);
    render();
  }

  // ---- batch mode ----
  function renderBatch(s) {
    if (page.batch && (page.view !== 'active' || page.editing || page.notes.uiPrefs.compact)) page.batch = null;
    if (page.batch) page.batch = reconcileSelection(page.batch, s.active);
    const on = page.batch !== null;
    el.shell.classList.toggle('is-batch', on);
    el.batch.hidden = !on;
    el.menuBatch.textContent = on ? BATCH_TEXTS.modeOff : BATCH_TEXTS.modeOn;
    el.menuBatch.title = on ? BATCH_TEXTS.modeOffTitle : '';
    if (!on) return;
    el.composer.hidden = true;
    const bar = batchBarState(page.batch, s.active);
    el.batchText.textContent = bar.text;
    el.batchAll.textContent = bar.selectAllLabel;
    el.batchConfirm.textContent = bar.confirmLabel;
    el.batchConfirm.disabled = bar.confirmDisabled;
  }

  function toggleBatchMode() {
    closeMenus();
    if (page.batch) {
      page.batch = null;
      render();
      return;
    }
    if (page.view !== 'active') return;
    saveEdit();
    const refusal = pinRefusal(boardSummary(page.notes, now()).active);
    if (refusal) {
      toast(refusal);
      return;
    }
    page.batch = [];
    render();
  }

  function confirmBatch() {
    const ids = page.batch ? confirmIds(page.batch, boardSummary(page.notes, now()).active) : [];
    page.batch = null;
    if (ids.length) {
      const r = commit('pin_desktop_batch', { noteIds: ids, layer: 'bottom', tapeStyle: 'frosted' });
      if (r?.ok) {
        playSound('stamp');
        toast(pinnedBatch(r.count));
      }
    }
    render();
  }

  function render() {
    page.pendingRender = false;
    if (page.editing?.checklist) page.editing.draft = page.editing.checklist.getText();
    releaseEditor(page.editing);
    const t = now();
    const s = boardSummary(page.notes, t);
    const prefs = page.notes.uiPrefs;
    el.shell.dataset.finish = prefs.paperFinish;
    el.shell.classList.toggle('is-compact', prefs.compact);
    el.shell.style.setProperty('--notes-opacity', page.pet.notesOpacity.toFixed(2));
    flipbook.set(page.pet.species, page.sticker);
    flipbook.setReducedMotion(page.pet.reduceMotion);
    if (flipbook.getTone() !== normalizeNotesStickerTone(page.pet.notesStickerTone)) flipbook.setTone(page.pet.notesStickerTone);
    el.toneDot.style.background = resolveNotesStickerInkHex(page.pet.species, flipbook.getTone());
    el.countActive.textContent = s.activeTabCount;
    el.countDone.textContent = s.doneTabCount;
    el.tabActive.title = s.activeTabTitle;
    el.tabActive.classList.toggle('is-current', page.view === 'active');
    el.tabDone.classList.toggle('is-current', page.view === 'done');
    el.btnTop.setAttribute('aria-pressed', String(prefs.alwaysOnTop));
    el.composer.hidden = page.view !== 'active';
    renderBatch(s);
    el.menuPinAll.classList.toggle('is-muted', !s.canPinAll);
    el.stash.hidden = !(page.view === 'done' && s.done.length);
    el.stashText.textContent = `已收好 ${s.done.length} 条`;
    el.due.hidden = !(page.view === 'active' && s.due.length);
    el.dueText.textContent = s.dueBanner;
    el.dueMute.hidden = !page.pet.dueAlarmRinging;
    el.menuRehome.disabled = !s.canRehome;
    el.menuLoop.classList.toggle('is-current', page.pet.notesReminderLoopAudio);
    for (const b of el.more.querySelectorAll('[data-finish]')) b.classList.toggle('is-current', b.dataset.finish === prefs.paperFinish);
    el.opacity.value = String(Math.round(page.pet.notesOpacity * 100));
    el.opacityLabel.textContent = `${Math.round(page.pet.notesOpacity * 100)}%`;
    el.stripText.textContent = s.stripText;
    el.stripCount.textContent = String(s.active.length);
    el.stripArchive.disabled = s.active.length === 0;
    el.quota.textContent = s.quota;
    el.quota.title = QUOTA_TITLE;
    el.undo.hidden = !page.undoId;
    renderTones();

    const list = page.view === 'active' ? s.active : s.done;
    const dueIds = new Set(s.due.map((n) => n.id));
    deferredTexts.clear();
    textBudget = EAGER_TEXT_UNITS_PER_PX * (win.innerHeight || 600);
    el.list.replaceChildren();
    if (!list.length) {
      const empty = make('li', 'empty');
      const texts = emptyTexts(page.view, page.pet.species);
      empty.append(make('strong', '', texts.title), make('span', '', texts.body));
      el.list.appendChild(empty);
    }
    for (const note of list) el.list.appendChild(renderRow(note, page.view === 'active', t, dueIds));
    textBudget = Infinity;
    if (page.editing?.surface?.element.isConnected && doc.activeElement !== page.editing.surface.element) page.editing.surface.focusAtEnd();
    page.freshId = null;
    if (page.sticker !== 'typing') restSticker(s);
    armDueTimer(s.active, t);
    tearoff.schedulePrewarm();
  }

  function renderTones() {
    syncToneTriggerDot($('tone-more'), $('tone-more-dot'), composerToneOf(), page.notes.uiPrefs.paperFinish);
  }

  function armDueTimer(active, t) {
    win.clearTimeout(page.timers.due);
    const delay = dueTimerDelay(active, t);
    if (delay === null) return;
    page.timers.due = win.setTimeout(() => {
      const s = boardSummary(page.notes, now());
      if (s.due.length && page.sticker !== 'typing') setSticker('remind');
      if (busy()) armDueTimer(s.active, now());
      else render();
    }, delay);
  }

  // The stamp naps after a minute without input, unless something is being written or asks for attention.
  function stampMayNap(summary) {
    if (page.editing || summary.due.length || summary.active.length > 5) return false;
    const focused = doc.activeElement;
    return !(focused && (el.composer.contains(focused) || focused.closest?.('.check-item')));
  }
  function armStampNap() {
    win.clearTimeout(page.timers.sleep);
    page.timers.sleep = win.setTimeout(() => {
      const s = boardSummary(page.notes, now());
      if (page.sticker === 'typing' || page.stickerHold > now() || !stampMayNap(s)) armStampNap();
      else setSticker('sleep');
    }, STAMP_NAP_MS);
  }
  function noteActivity() {
    if (page.sticker === 'sleep') setSticker(boardSummary(page.notes, now()).sticker);
    armStampNap();
  }

  // ---- actions ----
  function composerTyping() {
    setSticker('typing');
    win.clearTimeout(page.timers.typing);
    page.timers.typing = win.setTimeout(() => {
      setSticker('idle');
      restSticker(boardSummary(page.notes, now()));
    }, TYPING_HOLD_MS);
  }

  function addFromComposer() {
    const text = normalizeNoteText(composer.getText());
    if (!text) {
      el.composer.classList.remove('is-shaking');
      void el.composer.offsetWidth;
      el.composer.classList.add('is-shaking');
      composer.focus();
      return;
    }
    if (page.editing) saveEdit();
    const t = now();
    const remindAt = reminder.computeTimestamp(t);
    // A custom time that has passed since it was picked is refused rather than dropped.
    if (remindAt === 0 && reminder.getSelection().mode === 'custom') {
      toast(TOASTS.pastReminder);
      return;
    }
    const id = newBoardNoteId(t);
    const tone = page.composerTone ?? page.notes.uiPrefs.defaultPaperTone;
    const r = commit('add', { id, text, tone, pinned: false, remindAt });
    if (!r?.ok) return;
    composer.clear();
    reminder.reset();
    page.view = 'active';
    page.undoId = null;
    page.freshId = r.note.id;
    playSound('stamp');
    const activeCount = boardSummary(page.notes, t).active.length;
    setSticker(activeCount > 5 ? 'overloaded' : 'saved', 2200);
    render();
  }

  function completeNote(id) {
    if (page.completing.has(id)) return;
    page.completing.add(id);
    setSticker('completed', 2400);
    playSound('complete');
    const row = el.list.querySelector(`[data-id="${CSS.escape(id)}"]`);
    const instant = page.pet.reduceMotion || !row;
    if (row) {
      for (const b of row.querySelectorAll('button')) b.disabled = true;
      if (!instant) row.classList.add('is-completing', getSpeciesNotesMeta(page.pet.species).disposeClass);
    }
    const finish = () => {
      page.completing.delete(id);
      const r = commit('complete', { noteId: id });
      if (r?.ok) {
        page.undoId = id;
        if (r.starsEarned > 0) toast(TOASTS.star);
      }
      render();
    };
    if (instant) finish();
    else win.setTimeout(finish, COMPLETE_DELAY_MS);
  }

  function undoComplete() {
    if (!page.undoId) return;
    commit('restore', { noteId: page.undoId });
    page.undoId = null;
    toast(TOASTS.undo);
    render();
  }

  function toggleDesktop(note) {
    if (note.desktopPin) {
      const r = commit('unpin_desktop', { noteId: note.id });
      if (r?.ok) {
        playSound('stamp', 0.65);
        toast(TOASTS.unpinned);
      }
    } else {
      const r = commit('pin_desktop', { noteId: note.id, layer: 'bottom', tapeStyle: 'frosted' });
      if (r?.ok) {
        playSound('stamp');
        toast(TOASTS.pinned);
      }
      else if (r?.reason === 'desktop_pin_limit') toast(TOASTS.pinLimit);
    }
    render();
  }

  function pinAll() {
    closeMenus();
    const active = boardSummary(page.notes, now()).active;
    const refusal = pinRefusal(active);
    const r = refusal ? null : commit('pin_desktop_batch', { noteIds: pinAllIds(active), layer: 'bottom', tapeStyle: 'frosted' });
    if (refusal) toast(refusal);
    else if (r?.ok) {
      playSound('stamp');
      toast(pinnedAll(r.count));
    } else if (r?.reason === 'desktop_pin_limit') toast(TOASTS.pinLimit);
    render();
  }

  function focusSticky(note, forceRehome) {
    call('focus_sticky_note_window', { slot: note.desktopPin.slot, forceRehome });
    toast(forceRehome ? TOASTS.chipRehome : inShell ? TOASTS.chipFocus : TOASTS.chipFocusPreview);
  }

  function startEdit(id) {
    if (page.editing && page.editing.id !== id) saveEdit();
    page.editing = { id };
    render();
  }
  // The controller forgets the surfaces and rail of an edit that is re-rendered or ends.
  function releaseEditor(editing) {
    editing?.checklist?.destroy();
    if (editing?.surface) formatController.unregisterSurface(editing.surface);
    editing?.rail?.destroy();
  }
  // Escape in the edit: the colour picker, else the tone picker, else the reminder picker, else the edit closes.
  function escapeEdit() {
    if (isColorPickerOpen()) closeColorPicker(false);
    else if (tonePicker.isOpen()) tonePicker.close(true);
    else if (reminder.isOpen()) reminder.close(true);
    else cancelEdit();
  }
  function endEdit() {
    releaseEditor(page.editing);
    page.editing = null;
    render();
  }
  function cancelEdit() {
    if (page.editing) endEdit();
  }
  // The in-place edit: a formatted body with checklist rows, its format rail, the tone button, the reminder
  // pill (keeping the old one by default) and the save and cancel buttons.
  function mountInlineEditor(note, row) {
    const editing = page.editing;
    const hasOld = note.remindAt > 0;
    editing.remind = editing.remind ?? (hasOld ? { mode: 'keep' } : { mode: 'none' });
    editing.tone = editing.tone ?? note.tone;
    const wrap = make('div', 'inline-edit');
    const surfaceEl = make('div', 'note-editor');
    const surface = createRichTextSurface(surfaceEl, { win, now, controller: formatController });
    const list = make('ul', 'check-list');
    const checklist = createNotesChecklistEditor({
      bodySurface: surface, listEl: list, formatController, defaultPlaceholder: '输入便签内容…',
      checklistBodyPlaceholder: '添加标题或说明（可选）…', win, now,
      onSubmit: () => saveEdit({ explicit: true }),
      onEscape: (e) => {
        e.stopPropagation();
        escapeEdit();
      },
    });
    checklist.loadText(editing.draft ?? note.text);
    editing.surface = surface;
    editing.checklist = checklist;
    const rail = make('div');
    const aa = make('button', 'composer-tool edit-aa', 'Aa');
    aa.type = 'button';
    aa.title = '格式';
    editing.rail = formatController.bindRail({ railEl: rail, toggleBtn: aa, preferredSurfaceGetter: () => checklist.getActiveSurface() ?? surface });
    const addItem = make('button', 'composer-tool edit-check', '☑');
    addItem.type = 'button';
    addItem.title = '添加清单项';
    addItem.addEventListener('mousedown', (e) => e.preventDefault());
    addItem.addEventListener('click', () => checklist.addItem('', { focus: true }));
    const tone = make('button', 'tone-more edit-tone');
    tone.type = 'button';
    const toneDot = make('span', 'tone-more-dot');
    tone.appendChild(toneDot);
    const recolour = (t) => {
      editing.tone = t;
      row.dataset.tone = VALID_PAPER_TONES.includes(t) ? t : 'custom';
      applyCustomPaperStyleToRow(row, t, page.notes.uiPrefs.paperFinish);
      syncToneTriggerDot(tone, toneDot, t, page.notes.uiPrefs.paperFinish);
    };
    recolour(editing.tone);
    tone.addEventListener('mousedown', (e) => e.preventDefault());
    tone.addEventListener('click', () => openTonesFor(tone, () => editing.tone, recolour, recolour));
    const bar = make('div', 'edit-bar');
    const pill = make('button', 'pill edit-remind');
    pill.type = 'button';
    const clearRemind = make('button', 'remind-clear', '×');
    clearRemind.type = 'button';
    clearRemind.title = '清除提醒';
    const syncPill = () => {
      const sel = editing.remind;
      if (sel.mode === 'keep') {
        pill.textContent = `⏰ ${formatReminderClock(note.remindAt, now())}`;
        pill.title = `保持原提醒：${formatNoteDateFullTitle(note.remindAt)}`;
      } else {
        const state = formatReminderPillState(sel, now());
        pill.textContent = `⏰ ${state.label}`;
        pill.title = state.title;
      }
      clearRemind.hidden = sel.mode === 'none';
    };
    pill.addEventListener('mousedown', (e) => e.preventDefault());
    pill.addEventListener('click', () => {
      const old = new Date(note.remindAt);
      reminder.openForAnchor({
        anchorEl: pill, selection: editing.remind,
        keepOption: hasOld ? { clock: formatReminderClock(note.remindAt, now()) } : null,
        defaultCustom: hasOld && note.remindAt > now() ? { date: localKeyOf(note.remindAt), hour: old.getHours(), minute: old.getMinutes() } : null,
        onSelect: (sel) => {
          editing.remind = sel;
          syncPill();
        },
      });
    });
    clearRemind.addEventListener('mousedown', (e) => e.preventDefault());
    clearRemind.addEventListener('click', () => {
      editing.remind = { mode: 'none' };
      syncPill();
    });
    const cancel = make('button', 'edit-cancel', '取消');
    cancel.type = 'button';
    cancel.title = '放弃修改（Esc）';
    cancel.addEventListener('click', () => cancelEdit());
    const save = make('button', 'primary-btn edit-save', '保存');
    save.type = 'button';
    save.title = `保存修改（${isApplePlatform(win.navigator) ? '⌘' : 'Ctrl'}+Enter）`;
    save.addEventListener('mousedown', (e) => e.preventDefault());
    save.addEventListener('click', () => saveEdit({ explicit: true }));
    bar.append(tone, pill, clearRemind, addItem, aa, cancel, save);
    syncPill();
    // Keys anywhere in the edit (an item handles its own first).
    wrap.addEventListener('keydown', (e) => {
      if (e.defaultPrevented) return;
      if (e.key === 'Escape') {
        e.preventDefault();
        e.stopPropagation();
        escapeEdit();
      } else if (e.key === 'Enter' && (e.ctrlKey || e.metaKey)) {
        e.preventDefault();
        saveEdit({ explicit: true });
      }
    });
    wrap.append(surfaceEl, list, rail, bar);
    return wrap;
  }

  // Saves the pending in-place edit; an explicit save stays open on an empty text or a passed time.
  function saveEdit({ explicit = false } = {}) {
    const editing = page.editing;
    if (!editing || !editing.checklist) return;
    const note = page.notes.notes.find((n) => n.id === editing.id);
    const text = normalizeNoteText(editing.checklist.getText());
    if (!note || !text) {
      if (explicit && note) {
        toast('内容不能为空');
        return;
      }
      endEdit();
      return;
    }
    const t = now();
    let remindAt = note.remindAt;
    const sel = editing.remind ?? { mode: 'keep' };
    if (sel.mode === 'none') remindAt = 0;
    else if (sel.mode !== 'keep') {
      const at = computeReminderTimestampFromSelection(sel, t);
      if (at > 0) remindAt = at;
      else if (explicit) {
        toast(TOASTS.pastReminder);
        return;
      }
    }
    releaseEditor(editing);
    page.editing = null;
    reminder.close(false);
    const r = commit('update_note', { noteId: note.id, text, tone: editing.tone ?? note.tone, remindAt });
    if (r?.ok) {
      playSound('stamp');
      toast(explicit ? '已保存修改' : '已自动保存修改');
    }
    render();
  }

  function setCompact(compact) {
    if (page.editing) saveEdit();
    closeMenus();
    commit('ui_prefs', { patch: { compact } });
    const size = clampNotesWindowSize(page.notes.uiPrefs.width, page.notes.uiPrefs.height);
    call('set_notes_window_compact', { compact, width: size.width, height: size.height });
    render();
  }

  async function exportMarkdown() {
    const markdown = exportNotesToMarkdown(page.notes, now());
    closeMenus();
    if (!inShell) return copyNotesMarkdownToClipboard(page.notes, toast, { clipboard: win.navigator?.clipboard, now: now() });
    let path;
    try {
      path = await Bridge.invoke('export_notes_markdown', { markdown });
    } catch {
      return copyNotesMarkdownToClipboard(page.notes, toast, { clipboard: win.navigator?.clipboard, now: now() });
    }
    toast(exportedToast(path));
  }
  function copyMarkdown() {
    return copyNotesMarkdownToClipboard(page.notes, toast, { clipboard: win.navigator?.clipboard, now: now() });
  }

  function closeMenus() {
    el.more.hidden = true;
  }

  // ---- window drag and resize ----
  function bindWindowDrag(area) {
    area.addEventListener('mousedown', (e) => {
      if (e.button !== 0 || e.target.closest('button, input, textarea, select')) return;
      const w = Bridge.getCurrentWindow();
      if (w && typeof w.startDragging === 'function') Promise.resolve(w.startDragging()).catch(noop);
    });
  }

  function bindResize() {
    for (const handle of doc.querySelectorAll('.resize-handle')) {
      handle.addEventListener('pointerdown', (e) => {
        if (e.button !== 0) return;
        e.preventDefault();
        handle.setPointerCapture?.(e.pointerId);
        const edge = handle.dataset.edge;
        const compact = page.notes.uiPrefs.compact;
        const start = { x: e.screenX, y: e.screenY, w: win.innerWidth, h: compact ? page.notes.uiPrefs.height : win.innerHeight };
        let size = clampNotesWindowSize(start.w, start.h);
        let frame = 0;
        const send = () => call('resize_notes_window', { width: size.width, height: size.height, compact });
        const move = (ev) => {
          const w = edge === 'b' ? start.w : start.w + ev.screenX - start.x;
          const h = compact || edge === 'r' ? start.h : start.h + ev.screenY - start.y;
          size = clampNotesWindowSize(w, h);
          if (!frame) frame = win.requestAnimationFrame(() => { frame = 0; send(); });
        };
        const up = () => {
          handle.removeEventListener('pointermove', move);
          handle.removeEventListener('pointerup', up);
          if (frame) win.cancelAnimationFrame(frame);
          send();
          commit('ui_prefs', { patch: { width: size.width, height: size.height } });
        };
        handle.addEventListener('pointermove', move);
        handle.addEventListener('pointerup', up);
      });
    }
  }

  // ---- wiring ----
  function bind() {
    el.composer.addEventListener('submit', (e) => {
      e.preventDefault();
      addFromComposer();
    });
    el.tabActive.addEventListener('click', () => { page.view = 'active'; render(); });
    el.tabDone.addEventListener('click', () => { page.view = 'done'; render(); });
    for (const tab of [el.tabActive, el.tabDone]) {
      tab.addEventListener('keydown', (e) => {
        if (e.key !== 'ArrowLeft' && e.key !== 'ArrowRight') return;
        page.view = page.view === 'active' ? 'done' : 'active';
        render();
        (page.view === 'active' ? el.tabActive : el.tabDone).focus();
      });
    }
    el.btnTop.addEventListener('click', () => {
      const on = !page.notes.uiPrefs.alwaysOnTop;
      commit('ui_prefs', { patch: { alwaysOnTop: on } });
      call('set_notes_always_on_top', { alwaysOnTop: on });
      toast(toastOnTop(on));
      render();
    });
    el.btnMore.addEventListener('click', (e) => {
      e.stopPropagation();
      el.more.hidden = !el.more.hidden;
    });
    doc.addEventListener('pointerdown', (e) => {
      if (!el.more.hidden && !el.more.contains(e.target) && e.target !== el.btnMore) closeMenus();
    });
    el.btnFold.addEventListener('click', () => setCompact(true));
    el.stripUnfold.addEventListener('click', () => setCompact(false));
    el.header.addEventListener('dblclick', (e) => { if (!e.target.closest('button')) setCompact(true); });
    el.strip.addEventListener('dblclick', (e) => { if (!e.target.closest('button')) setCompact(false); });
    el.stripArchive.addEventListener('click', () => {
      const first = boardSummary(page.notes, now()).active[0];
      if (first) completeNote(first.id);
    });
    el.btnClose.addEventListener('click', () => call('close_notes_overlay'));
    for (const b of el.more.querySelectorAll('[data-finish]')) {
      b.addEventListener('click', () => {
        commit('ui_prefs', { patch: { paperFinish: b.dataset.finish } });
        toast(toastFinish(b.dataset.finish));
        render();
      });
    }
    el.opacity.addEventListener('input', () => {
      const opacity = Math.round((Number(el.opacity.value) / 100) * 20) / 20;
      page.pet.notesOpacity = Math.min(1, Math.max(0.3, opacity));
      sendPetOp('set_notes_opacity', { opacity: page.pet.notesOpacity }, { notesOpacity: page.pet.notesOpacity });
      render();
    });
    el.menuLoop.addEventListener('click', () => {
      page.pet.notesReminderLoopAudio = !page.pet.notesReminderLoopAudio;
      const enabled = page.pet.notesReminderLoopAudio;
      sendPetOp('set_notes_reminder_loop', { enabled }, { notesReminderLoopAudio: enabled });
      toast(toastLoop(enabled));
      render();
    });
    el.menuPinAll.addEventListener('click', pinAll);
    el.menuBatch.addEventListener('click', toggleBatchMode);
    $('tone-more').addEventListener('mousedown', (e) => e.preventDefault());
    $('tone-more').addEventListener('click', openComposerTones);
    el.batchAll.addEventListener('click', () => {
      page.batch = selectAll(page.batch ?? [], boardSummary(page.notes, now()).active);
      render();
    });
    el.batchCancel.addEventListener('click', () => {
      page.batch = null;
      render();
    });
    el.batchConfirm.addEventListener('click', confirmBatch);
    el.menuRehome.addEventListener('click', () => {
      const n = boardSummary(page.notes, now()).pinnedCount;
      closeMenus();
      if (!n) return toast(TOASTS.noPinned);
      call('rehome_all_sticky_windows');
      toast(toastRehomed(n));
    });
    el.menuExport.addEventListener('click', exportMarkdown);
    el.menuCopy.addEventListener('click', () => { closeMenus(); copyMarkdown(); });
    el.dueMute.addEventListener('click', () => {
      sendPetOp('mute_due_alarm', {}, {});
      el.dueMute.hidden = true;
      toast(TOASTS.bannerMute);
    });
    el.dueSnooze.addEventListener('click', () => {
      for (const n of boardSummary(page.notes, now()).due) commit('snooze', { noteId: n.id, delayMs: 600000 });
      toast(TOASTS.bannerSnooze);
      render();
    });
    el.dueDismiss.addEventListener('click', () => {
      for (const n of boardSummary(page.notes, now()).due) commit('dismiss', { noteId: n.id });
      sendPetOp('mute_due_alarm', {}, {});
      toast(TOASTS.bannerDismiss);
      render();
    });
    el.stashCopy.addEventListener('click', copyMarkdown);
    el.stashClear.addEventListener('click', () => {
      const r = commit('clear_done', {});
      if (r?.ok) toast(toastCleared(r.clearedCount));
      render();
    });
    el.undo.addEventListener('click', undoComplete);
    const poke = () => {
      playSound('poke');
      setSticker('poke', 2000);
      el.quip.textContent = pickSpeciesQuip(page.pet.species, 'poke');
      Promise.resolve(Bridge.emit('notes-pet-react', { kind: 'poke', species: page.pet.species })).catch(noop);
    };
    el.stamp.addEventListener('click', (e) => {
      if (el.toneBtn.contains(e.target) || el.toneMenu.contains(e.target)) return;
      poke();
    });
    el.stamp.addEventListener('keydown', (e) => {
      if (e.target !== el.stamp || (e.key !== 'Enter' && e.key !== ' ')) return;
      e.preventDefault();
      poke();
    });
    el.stamp.addEventListener('contextmenu', (e) => {
      e.preventDefault();
      openToneMenu();
    });
    el.toneBtn.addEventListener('click', (e) => {
      e.stopPropagation();
      if (el.toneMenu.hidden) openToneMenu();
      else el.toneMenu.hidden = true;
    });
    doc.addEventListener('pointerdown', (e) => {
      if (!el.toneMenu.hidden && !el.toneMenu.contains(e.target) && !el.toneBtn.contains(e.target)) el.toneMenu.hidden = true;
    }, true);
    doc.addEventListener('keydown', (e) => {
      if (e.key !== 'Escape') return;
      // The first of these that is open closes, in this order.
      if (tearoff.cancelByEscape()) return;
      if (page.batch) {
        page.batch = null;
        render();
      } else if (isColorPickerOpen()) closeColorPicker(false);
      else if (tonePicker.isOpen()) tonePicker.close(true);
      else if (reminder.isOpen()) reminder.close(true);
      else if (page.editing) cancelEdit();
      else if (!el.more.hidden) closeMenus();
      else if (!el.toneMenu.hidden) el.toneMenu.hidden = true;
      else if (page.view === 'done') { page.view = 'active'; render(); }
      else if (composer.containsFocus()) composer.blur();
    });
    win.addEventListener('beforeunload', () => saveEdit());
    bindWindowDrag(el.header);
    bindWindowDrag(el.strip);
    bindResize();
  }

  const controller = {
    getCommitFloor: () => page.floor,
    setCommitFloor: (floor) => { page.floor = floor; },
    setNotesState: (state) => {
      page.notes = state;
      if (state.uiPrefs.defaultPaperTone) page.composerTone = state.uiPrefs.defaultPaperTone;
    },
    getPetState: () => ({ ...page.pet }),
    setPetState: (pet) => {
      page.pet = pet;
      renderIfAllowed();
    },
    setSticker: (state) => setSticker(state),
    renderIfAllowed,
    onVisibility: (visible) => {
      tearoff.onVisibility(visible);
      if (!visible) {
        saveEdit();
        closeMenus();
      } else armDueTimer(boardSummary(page.notes, now()).active, now());
    },
    finalizeTearoffDone: (payload) => tearoff.onTearoffDone(payload),
    // The browser preview's window: the shell's size, and the popovers a query asks to see open.
    sizeShell: (width, height) => {
      el.shell.style.width = `${width}px`;
      el.shell.style.height = `${height}px`;
    },
    openMoreMenu: () => {
      closeMenus();
      el.more.hidden = false;
    },
    openComposerReminder: () => {
      composer.focus();
      reminder.open();
    },
    // Read by tests.
    get state() { return page.notes; },
    get view() { return page.view; },
    get pendingTexts() { return deferredTexts.pending; },
  };

  bind();
  for (const type of ['pointerdown', 'keydown', 'wheel', 'input']) doc.addEventListener(type, noteActivity, { capture: true, passive: true });
  render();
  armStampNap();
  return controller;
}

export { createNotesBoard };
