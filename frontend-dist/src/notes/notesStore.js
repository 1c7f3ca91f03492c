// The notes state: an immutable value, sanitised on the way in, changed only by pure operations.
import { truncateRichTextPreservingMarks, stripRichTextMarks, splitNoteLines, matchChecklistLine } from './richText.js';

export const NOTES_STATE_VERSION = 1;
export const NOTES_MAX_ITEMS = 200;
export const NOTES_MAX_TOMBSTONES = 100;
export const NOTES_MAX_DESKTOP_PINS = 6;
export const NOTES_DAILY_STAR_CAP = 5;
export const NOTES_MIN_STAR_AGE_MS = 30000;
export const NOTES_MIN_STAR_TEXT_LEN = 2;
export const NOTES_MAX_TEXT_LEN = 1200;
export const NOTES_MAX_VISIBLE_LEN = 500;
export const NOTES_STORAGE_KEY = 'pawvella_notes_v1';
export const NOTES_DEFAULT_WIDTH = 320;
export const NOTES_MIN_WIDTH = 280;
export const NOTES_MAX_WIDTH = 520;
export const NOTES_DEFAULT_HEIGHT = 476;
export const NOTES_MIN_HEIGHT = 360;
export const NOTES_MAX_HEIGHT = 720;
export const STICKY_DEFAULT_WIDTH = 256;
export const STICKY_MIN_WIDTH = 180;
export const STICKY_MAX_WIDTH = 520;
export const STICKY_DEFAULT_HEIGHT = 252;
export const STICKY_MIN_HEIGHT = 160;
export const STICKY_MAX_HEIGHT = 560;
export const VALID_PAPER_TONES = Object.freeze(['warm', 'butter', 'moss', 'blossom']);
export const VALID_PAPER_FINISHES = Object.freeze(['glossy', 'matte']);
export const VALID_STICKY_LAYERS = Object.freeze(['bottom', 'top']);
export const VALID_TAPE_STYLES = Object.freeze(['frosted', 'washi', 'grid', 'corners']);
export const NOTE_SPECIES = Object.freeze(['cat', 'spider', 'frog', 'capybara', 'corgi', 'hamster', 'chinchilla', 'sheep']);

const ID_RULE = /^[A-Za-z0-9_-]{1,64}$/;
const FORBIDDEN_KEYS = new Set(['__proto__', 'constructor', 'prototype']);
const DAY_KEY = /^\d{4}-\d{2}-\d{2}$/;
const TILTS = [-1.4, -0.9, -0.5, 0.5, 0.9, 1.4];
const SANITISED = new WeakSet();

const isObject = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
const nonNegInt = (v, fallback = 0) => {
  const n = typeof v === 'number' ? v : typeof v === 'string' && v.trim() !== '' ? Number(v) : NaN;
  return Number.isFinite(n) && n >= 0 ? Math.floor(n) : fallback;
};
const resolveNow = (now) => (typeof now === 'number' && Number.isFinite(now) && now >= 0 ? Math.floor(now) : Date.now());
const pad2 = (n) => String(n).padStart(2, '0');

export function localDayKey(ms) {
  const d = new Date(ms);
  return `${d.getFullYear()}-${pad2(d.getMonth() + 1)}-${pad2(d.getDate())}`;
}

export const isValidNoteId = (id) => typeof id === 'string' && ID_RULE.test(id) && !FORBIDDEN_KEYS.has(id);

const HEX_TONE = /^#(?:[0-9a-fA-F]{3}|[0-9a-fA-F]{6})$/;
export const isCustomPaperTone = (tone) => typeof tone === 'string' && HEX_TONE.test(tone);

export function normalizePaperTone(tone) {
  const t = typeof tone === 'string' ? tone.trim() : '';
  if (VALID_PAPER_TONES.includes(t)) return t;
  if (!HEX_TONE.test(t)) return 'warm';
  const hex = t.length === 4 ? [...t.slice(1)].map((c) => c + c).join('') : t.slice(1);
  return `#${hex.toLowerCase()}`;
}

const oneOf = (list, fallback) => (v) => (typeof v === 'string' && list.includes(v.trim()) ? v.trim() : fallback);
export const normalizePaperFinish = oneOf(VALID_PAPER_FINISHES, 'glossy');
export const normalizeStickyLayer = oneOf(VALID_STICKY_LAYERS, 'bottom');
export const normalizeTapeStyle = oneOf(VALID_TAPE_STYLES, 'frosted');
const normalizeSpecies = (s) => (NOTE_SPECIES.includes(s) ? s : '');

const isUnset = (v) => v === null || v === undefined || v === '';
const clampSize = (v, def, lo, hi) => {
  const n = isUnset(v) ? NaN : Number(v);
  return Number.isFinite(n) ? Math.min(hi, Math.max(lo, Math.round(n))) : def;
};

export function clampNotesWindowSize(width, height) {
  return {
    width: clampSize(width, NOTES_DEFAULT_WIDTH, NOTES_MIN_WIDTH, NOTES_MAX_WIDTH),
    height: clampSize(height, NOTES_DEFAULT_HEIGHT, NOTES_MIN_HEIGHT, NOTES_MAX_HEIGHT),
  };
}

export function clampStickyWindowSize(w, h) {
  return {
    w: clampSize(w, STICKY_DEFAULT_WIDTH, STICKY_MIN_WIDTH, STICKY_MAX_WIDTH),
    h: clampSize(h, STICKY_DEFAULT_HEIGHT, STICKY_MIN_HEIGHT, STICKY_MAX_HEIGHT),
  };
}

export function normalizeNoteText(text) {
  return typeof text === 'string' ? truncateRichTextPreservingMarks(text, NOTES_MAX_TEXT_LEN, NOTES_MAX_VISIBLE_LEN) : '';
}
export const normalizeNoteTextOnSave = normalizeNoteText;

export function computeDefaultStickyTilt(id) {
  let h = 2166136261;
  const s = String(id);
  for (let i = 0; i < s.length; i += 1) {
    h ^= s.charCodeAt(i);
    h = Math.imul(h, 16777619);
  }
  return TILTS[Math.abs(h | 0) % 6];
}

function defaultUiPrefs() {
  return {
    compact: false,
    alwaysOnTop: true,
    defaultPaperTone: 'warm',
    paperFinish: 'glossy',
    width: NOTES_DEFAULT_WIDTH,
    height: NOTES_DEFAULT_HEIGHT,
  };
}

function sanitizeUiPrefs(raw) {
  const p = isObject(raw) ? raw : {};
  const size = clampNotesWindowSize(p.width, p.height);
  return {
    compact: Boolean(p.compact),
    alwaysOnTop: p.alwaysOnTop !== false,
    defaultPaperTone: normalizePaperTone(p.defaultPaperTone),
    paperFinish: normalizePaperFinish(p.paperFinish),
    width: size.width,
    height: size.height,
  };
}

function sanitizePin(raw, noteId, status) {
  if (status !== 'active' || !isObject(raw) || !Number.isInteger(raw.slot) || raw.slot < 1 || raw.slot > 6) return null;
  let tiltDeg = computeDefaultStickyTilt(noteId);
  if (!isUnset(raw.tiltDeg)) {
    const t = Number(raw.tiltDeg);
    if (Number.isFinite(t)) tiltDeg = Math.min(1.8, Math.max(-1.8, Math.round(t * 10) / 10));
  }
  const coord = (v) => {
    const n = isUnset(v) ? NaN : Number(v);
    if (!Number.isFinite(n)) return null;
    const r = Math.round(n);
    return r >= -20000 && r <= 32000 ? r : null;
  };
  let x = coord(raw.x);
  let y = coord(raw.y);
  if (x === null || y === null) x = y = null;
  const dpiRaw = isUnset(raw.dpi) ? NaN : Number(raw.dpi);
  const dpi = Number.isFinite(dpiRaw) && dpiRaw >= 0.5 && dpiRaw <= 4 ? Math.round(dpiRaw * 100) / 100 : 1;
  const size = clampStickyWindowSize(raw.w, raw.h);
  return {
    slot: raw.slot,
    layer: normalizeStickyLayer(raw.layer),
    tapeStyle: normalizeTapeStyle(raw.tapeStyle),
    tiltDeg,
    x,
    y,
    dpi,
    w: size.w,
    h: size.h,
  };
}

function sanitizeNote(raw, fallbackTime) {
  if (!isObject(raw)) return null;
  const id = typeof raw.id === 'string' ? raw.id.trim() : '';
  if (!isValidNoteId(id)) return null;
  const text = normalizeNoteText(raw.text);
  if (!text) return null;
  const createdAt = nonNegInt(raw.createdAt) || fallbackTime;
  const updatedAt = Math.max(createdAt, nonNegInt(raw.updatedAt, createdAt));
  const status = raw.status === 'done' ? 'done' : 'active';
  return {
    id,
    text,
    tone: normalizePaperTone(raw.tone),
    pinned: Boolean(raw.pinned),
    createdAt,
    updatedAt,
    remindAt: nonNegInt(raw.remindAt),
    remindDismissedAt: nonNegInt(raw.remindDismissedAt),
    status,
    completedAt: status === 'done' ? nonNegInt(raw.completedAt) || updatedAt : 0,
    createdBySpecies: normalizeSpecies(raw.createdBySpecies),
    completedBySpecies: normalizeSpecies(raw.completedBySpecies),
    starAwarded: Boolean(raw.starAwarded),
    desktopPin: sanitizePin(raw.desktopPin, id, status),
  };
}

function normalizeTombstones(raw) {
  const entries = Object.entries(isObject(raw) ? raw : {})
    .filter(([k, v]) => isValidNoteId(k) && typeof v === 'number' && Number.isFinite(v) && v > 0)
    .sort((a, b) => b[1] - a[1])
    .slice(0, NOTES_MAX_TOMBSTONES);
  const out = Object.create(null);
  for (const [k, v] of entries) out[k] = Math.floor(v);
  return out;
}

const doneTime = (n) => n.completedAt || n.updatedAt;

function capNotes(notes) {
  if (notes.length <= NOTES_MAX_ITEMS) return notes;
  const active = notes.filter((n) => n.status === 'active').slice(0, NOTES_MAX_ITEMS);
  const room = NOTES_MAX_ITEMS - active.length;
  const keepDone = new Set(notes.filter((n) => n.status === 'done').sort((a, b) => doneTime(b) - doneTime(a)).slice(0, room));
  const keepActive = new Set(active);
  return notes.filter((n) => keepActive.has(n) || keepDone.has(n));
}

function dedupePins(notes) {
  const pinned = notes.filter((n) => n.status === 'active' && n.desktopPin).sort((a, b) => b.updatedAt - a.updatedAt);
  const taken = new Set();
  const keep = new Set();
  for (const n of pinned) {
    if (!taken.has(n.desktopPin.slot) && keep.size < NOTES_MAX_DESKTOP_PINS) {
      taken.add(n.desktopPin.slot);
      keep.add(n);
    }
  }
  return notes.map((n) => (n.desktopPin && !keep.has(n) ? { ...n, desktopPin: null } : n));
}

// Merges notes by id: the larger updatedAt wins (ties go to `preferLater`), the star is kept.
function mergeById(list, preferLater) {
  const byId = new Map();
  for (const n of list) {
    const old = byId.get(n.id);
    if (!old) {
      byId.set(n.id, n);
      continue;
    }
    const win = n.updatedAt > old.updatedAt || (n.updatedAt === old.updatedAt && preferLater) ? n : old;
    byId.set(n.id, { ...win, starAwarded: old.starAwarded || n.starAwarded });
  }
  return [...byId.values()];
}

function freezeState(state) {
  const notes = state.notes.map((n) => {
    if (n.desktopPin) Object.freeze(n.desktopPin);
    return Object.freeze(n);
  });
  const frozen = Object.freeze({
    ...state,
    dailyStarAward: Object.freeze({ ...state.dailyStarAward }),
    uiPrefs: Object.freeze({ ...state.uiPrefs }),
    notes: Object.freeze(notes),
    deletedIds: Object.freeze(state.deletedIds),
  });
  SANITISED.add(frozen);
  return frozen;
}

// Drops tombstoned notes, caps the list, de-duplicates pins and freezes the result.
function finish(state) {
  const alive = state.notes.filter((n) => !(state.deletedIds[n.id] >= n.updatedAt));
  return freezeState({ ...state, notes: dedupePins(capNotes(alive)) });
}

export function createDefaultNotesState(now) {
  const t = resolveNow(now);
  return freezeState({
    version: NOTES_STATE_VERSION,
    revision: 0,
    updatedAt: t,
    dailyStarAward: { dayKey: localDayKey(t), count: 0 },
    uiPrefs: defaultUiPrefs(),
    notes: [],
    deletedIds: Object.create(null),
  });
}

export function sanitizeNotesState(raw, now) {
  if (SANITISED.has(raw)) return raw;
  const t = resolveNow(now);
  if (!isObject(raw)) return createDefaultNotesState(t);
  const updatedAt = nonNegInt(raw.updatedAt, t);
  const award = isObject(raw.dailyStarAward) ? raw.dailyStarAward : {};
  const fallbackTime = updatedAt || t;
  const notes = (Array.isArray(raw.notes) ? raw.notes : []).map((n) => sanitizeNote(n, fallbackTime)).filter(Boolean);
  return finish({
    version: NOTES_STATE_VERSION,
    revision: nonNegInt(raw.revision),
    updatedAt,
    dailyStarAward: {
      dayKey: typeof award.dayKey === 'string' && DAY_KEY.test(award.dayKey) ? award.dayKey : localDayKey(t),
      count: Math.min(NOTES_DAILY_STAR_CAP, nonNegInt(award.count)),
    },
    uiPrefs: sanitizeUiPrefs(raw.uiPrefs),
    notes: mergeById(notes, true),
    deletedIds: normalizeTombstones(raw.deletedIds),
  });
}

// ---- mutations ----

const fail = (state, reason, extra = {}) => ({ ok: false, state, reason, ...extra });

function commit(state, t, changes, extra = {}) {
  const next = finish({
    ...state,
    ...changes,
    revision: state.revision + 1,
    updatedAt: Math.max(t, state.updatedAt),
  });
  const note = extra.noteId ? next.notes.find((n) => n.id === extra.noteId) ?? null : undefined;
  const { noteId, ...rest } = extra;
  return { ok: true, state: next, ...(note !== undefined ? { note } : {}), ...rest };
}

// Replaces note `id` through `change`, stamping its updatedAt.
function changeNote(state, id, t, change, extra = {}) {
  const notes = state.notes.map((n) => (n.id === id ? { ...n, ...change(n), updatedAt: Math.max(t, n.updatedAt + 1) } : n));
  return commit(state, t, { notes }, { noteId: id, ...extra });
}

function prepare(state, now) {
  const t = resolveNow(now);
  return { s: sanitizeNotesState(state, t), t };
}

const findNote = (s, id) => (typeof id === 'string' ? s.notes.find((n) => n.id === id.trim()) : undefined);

function withNote(state, id, now, { activeOnly = false } = {}, body) {
  const { s, t } = prepare(state, now);
  const note = findNote(s, id);
  if (!note || (activeOnly && note.status !== 'active')) return fail(s, 'not_found');
  return body(s, note, t);
}

function newNoteId(t) {
  const rand = Math.floor(Math.random() * 1048575).toString(36).padStart(4, '0');
  return `n_${t}_${rand}`;
}

export function addNote(state, { text, tone, pinned = false, remindAt = 0, species = 'cat', id = null } = {}, now) {
  const { s, t } = prepare(state, now);
  const clean = normalizeNoteText(text);
  if (!clean) return fail(s, 'empty_text');
  const given = typeof id === 'string' ? id.trim() : '';
  const noteId = isValidNoteId(given) ? given : newNoteId(t);
  const note = {
    id: noteId,
    text: clean,
    tone: normalizePaperTone(isUnset(tone) ? s.uiPrefs.defaultPaperTone : tone),
    pinned: Boolean(pinned),
    createdAt: t,
    updatedAt: t,
    remindAt: nonNegInt(remindAt),
    remindDismissedAt: 0,
    status: 'active',
    completedAt: 0,
    createdBySpecies: normalizeSpecies(species) || 'cat',
    completedBySpecies: '',
    starAwarded: false,
    desktopPin: null,
  };
  const deletedIds = Object.assign(Object.create(null), s.deletedIds);
  delete deletedIds[noteId];
  const notes = [note, ...s.notes.filter((n) => n.id !== noteId)];
  return commit(s, t, { notes, deletedIds }, { noteId });
}

export function getDailyStarsAwardedToday(state, now) {
  const { s, t } = prepare(state, now);
  return s.dailyStarAward.dayKey === localDayKey(t) ? s.dailyStarAward.count : 0;
}

export function completeNote(state, id, { species = 'cat' } = {}, now) {
  return withNote(state, id, now, {}, (s, note, t) => {
    if (note.status === 'done') return fail(s, 'already_done');
    const today = localDayKey(t);
    const sofar = s.dailyStarAward.dayKey === today ? s.dailyStarAward.count : 0;
    const visible = stripRichTextMarks(note.text, { stripChecklistPrefix: true }).trim();
    const earns =
      !note.starAwarded &&
      visible.length >= NOTES_MIN_STAR_TEXT_LEN &&
      t - note.createdAt >= NOTES_MIN_STAR_AGE_MS &&
      sofar < NOTES_DAILY_STAR_CAP;
    const starsEarned = earns ? 1 : 0;
    const notes = s.notes.map((n) =>
      n.id === note.id
        ? {
            ...n,
            status: 'done',
            pinned: false,
            completedAt: t,
            completedBySpecies: normalizeSpecies(species) || 'cat',
            remindDismissedAt: n.remindAt > 0 ? t : n.remindDismissedAt,
            desktopPin: null,
            starAwarded: n.starAwarded || earns,
            updatedAt: Math.max(t, n.updatedAt + 1),
          }
        : n,
    );
    return commit(s, t, { notes, dailyStarAward: { dayKey: today, count: sofar + starsEarned } }, { noteId: note.id, starsEarned });
  });
}

export function restoreNote(state, id, now) {
  return withNote(state, id, now, {}, (s, note, t) => {
    if (note.status === 'active') return { ok: true, state: s, note };
    return changeNote(s, note.id, t, () => ({ status: 'active', completedAt: 0, desktopPin: null }));
  });
}

export function deleteNote(state, id, now) {
  return withNote(state, id, now, {}, (s, note, t) => {
    const deletedIds = normalizeTombstones({ ...s.deletedIds, [note.id]: t });
    return commit(s, t, { notes: s.notes.filter((n) => n.id !== note.id), deletedIds });
  });
}

export function togglePinNote(state, id, now) {
  return withNote(state, id, now, { activeOnly: true }, (s, note, t) => changeNote(s, note.id, t, (n) => ({ pinned: !n.pinned })));
}

export function findNextFreeStickySlot(state) {
  const s = sanitizeNotesState(state);
  const held = new Set(s.notes.filter((n) => n.status === 'active' && n.desktopPin).map((n) => n.desktopPin.slot));
  for (let slot = 1; slot <= NOTES_MAX_DESKTOP_PINS; slot += 1) if (!held.has(slot)) return slot;
  return 0;
}

export function pinNoteToDesktop(state, id, opts = {}, now) {
  const { layer = 'bottom', tapeStyle = 'frosted', x = null, y = null, dpi = 1, w = 256, h = 252 } = opts;
  return withNote(state, id, now, { activeOnly: true }, (s, note, t) => {
    if (note.desktopPin) return { ok: true, state: s, note, slot: note.desktopPin.slot, alreadyPinned: true };
    const slot = findNextFreeStickySlot(s);
    if (!slot) return fail(s, 'desktop_pin_limit', { maxPins: NOTES_MAX_DESKTOP_PINS });
    const pin = sanitizePin({ slot, layer, tapeStyle, x, y, dpi, w, h }, note.id, 'active');
    return changeNote(s, note.id, t, () => ({ desktopPin: pin }), { slot, alreadyPinned: false });
  });
}

export function pinNotesToDesktopBatch(state, ids, opts = {}, now) {
  const { layer = 'bottom', tapeStyle = 'frosted', w = 256, h = 252 } = opts;
  const { s, t } = prepare(state, now);
  if (!Array.isArray(ids) || ids.length === 0) return fail(s, 'empty');
  const held = new Set(s.notes.filter((n) => n.status === 'active' && n.desktopPin).map((n) => n.desktopPin.slot));
  const pins = new Map();
  for (const raw of ids) {
    const id = typeof raw === 'string' ? raw.trim() : '';
    if (!id || pins.has(id)) continue;
    const note = s.notes.find((n) => n.id === id);
    if (!note || note.status !== 'active' || note.desktopPin) continue;
    let slot = 1;
    while (slot <= NOTES_MAX_DESKTOP_PINS && held.has(slot)) slot += 1;
    if (slot > NOTES_MAX_DESKTOP_PINS) break;
    held.add(slot);
    pins.set(id, sanitizePin({ slot, layer, tapeStyle, x: null, y: null, dpi: 1, w, h }, id, 'active'));
  }
  if (pins.size === 0) {
    const full = held.size >= NOTES_MAX_DESKTOP_PINS;
    return fail(s, full ? 'desktop_pin_limit' : 'nothing_to_pin', { maxPins: NOTES_MAX_DESKTOP_PINS });
  }
  const notes = s.notes.map((n) =>
    pins.has(n.id) ? { ...n, desktopPin: pins.get(n.id), updatedAt: Math.max(t, n.updatedAt + 1) } : n,
  );
  const pinnedIds = [...pins.keys()];
  return commit(s, t, { notes }, { pinnedIds, slots: pinnedIds.map((id) => pins.get(id).slot), count: pins.size });
}

const PIN_FIELDS = ['slot', 'layer', 'tapeStyle', 'tiltDeg', 'x', 'y', 'dpi', 'w', 'h'];
const PIN_PATCH_KEYS = PIN_FIELDS.slice(1);

export function updateDesktopPin(state, id, patch, now) {
  return withNote(state, id, now, { activeOnly: true }, (s, note, t) => {
    const old = note.desktopPin;
    if (!old) return fail(s, 'not_pinned');
    const p = isObject(patch) ? patch : {};
    const merged = { ...old };
    for (const k of PIN_PATCH_KEYS) if (Object.prototype.hasOwnProperty.call(p, k)) merged[k] = p[k];
    const pin = sanitizePin({ ...merged, slot: old.slot }, note.id, 'active');
    if (PIN_FIELDS.every((k) => pin[k] === old[k])) return fail(s, 'unchanged');
    return changeNote(s, note.id, t, () => ({ desktopPin: pin }));
  });
}

export function unpinNoteFromDesktop(state, id, now) {
  return withNote(state, id, now, {}, (s, note, t) => {
    if (!note.desktopPin) return fail(s, 'not_pinned');
    return changeNote(s, note.id, t, () => ({ desktopPin: null }), { releasedSlot: note.desktopPin.slot });
  });
}

export function editNoteText(state, id, text, now) {
  return withNote(state, id, now, {}, (s, note, t) => {
    const clean = normalizeNoteText(text);
    if (!clean) return fail(s, 'empty_text');
    if (clean === note.text) return fail(s, 'unchanged');
    return changeNote(s, note.id, t, () => ({ text: clean }));
  });
}

export function updateNote(state, id, fields = {}, now) {
  return withNote(state, id, now, {}, (s, note, t) => {
    const f = isObject(fields) ? fields : {};
    const change = {};
    if (f.text !== undefined) {
      const clean = normalizeNoteText(f.text);
      if (!clean) return fail(s, 'empty_text');
      if (clean !== note.text) change.text = clean;
    }
    if (f.tone !== undefined) {
      const tone = normalizePaperTone(f.tone);
      if (tone !== note.tone) change.tone = tone;
    }
    if (f.remindAt !== undefined && note.status === 'active') {
      const remindAt = nonNegInt(f.remindAt);
      if (remindAt !== note.remindAt) Object.assign(change, { remindAt, remindDismissedAt: 0 });
    }
    if (Object.keys(change).length === 0) return fail(s, 'unchanged');
    return changeNote(s, note.id, t, () => change);
  });
}

export function setNoteTone(state, id, tone, now) {
  return withNote(state, id, now, {}, (s, note, t) => {
    const clean = normalizePaperTone(tone);
    if (clean === note.tone) return fail(s, 'unchanged');
    return changeNote(s, note.id, t, () => ({ tone: clean }));
  });
}

export function parseNoteLines(text) {
  if (typeof text !== 'string' || text === '') return [];
  return splitNoteLines(text).map((line, lineIndex) => {
    const check = matchChecklistLine(line);
    return check
      ? { type: 'check', checked: check.checked, content: check.content, lineIndex }
      : { type: 'text', content: line, lineIndex };
  });
}

export function getNoteChecklistStats(text) {
  const checks = parseNoteLines(text).filter((l) => l.type === 'check');
  const checked = checks.filter((l) => l.checked).length;
  return { total: checks.length, checked, hasChecklist: checks.length > 0, allChecked: checks.length > 0 && checked === checks.length };
}

export function toggleNoteChecklistLine(state, id, lineIndex, now) {
  return withNote(state, id, now, {}, (s, note, t) => {
    const lines = splitNoteLines(note.text);
    if (!Number.isInteger(lineIndex) || lineIndex < 0 || lineIndex >= lines.length) return fail(s, 'invalid_line');
    const check = matchChecklistLine(lines[lineIndex]);
    if (!check) return fail(s, 'not_checklist_line');
    lines[lineIndex] = `${check.checked ? '- [ ] ' : '- [x] '}${check.content}`;
    const text = normalizeNoteText(lines.join('\n'));
    return changeNote(s, note.id, t, () => ({ text }), { checked: !check.checked });
  });
}

export function setNoteReminder(state, id, remindAt, now) {
  return withNote(state, id, now, { activeOnly: true }, (s, note, t) =>
    changeNote(s, note.id, t, () => ({ remindAt: nonNegInt(remindAt), remindDismissedAt: 0 })),
  );
}

export function snoozeNoteReminder(state, id, delayMs = 600000, now) {
  const t = resolveNow(now);
  const delay = Number.isFinite(delayMs) ? delayMs : 600000;
  return setNoteReminder(state, id, t + Math.max(60000, delay), t);
}

export function dismissNoteReminder(state, id, now) {
  return withNote(state, id, now, {}, (s, note, t) => changeNote(s, note.id, t, () => ({ remindDismissedAt: t })));
}

export function clearCompletedNotes(state, now) {
  const { s, t } = prepare(state, now);
  const done = s.notes.filter((n) => n.status === 'done');
  if (!done.length) return fail(s, 'nothing_to_clear');
  const deletedIds = normalizeTombstones({ ...s.deletedIds, ...Object.fromEntries(done.map((n) => [n.id, t])) });
  return commit(s, t, { notes: s.notes.filter((n) => n.status !== 'done'), deletedIds }, { clearedCount: done.length });
}

export function setNotesUiPrefs(state, patch, now) {
  const { s, t } = prepare(state, now);
  const p = isObject(patch) ? patch : {};
  const next = { ...s.uiPrefs };
  if (typeof p.compact === 'boolean') next.compact = p.compact;
  if (typeof p.alwaysOnTop === 'boolean') next.alwaysOnTop = p.alwaysOnTop;
  if (typeof p.defaultPaperTone === 'string') next.defaultPaperTone = normalizePaperTone(p.defaultPaperTone);
  if (typeof p.paperFinish === 'string') next.paperFinish = normalizePaperFinish(p.paperFinish);
  if (p.width !== undefined || p.height !== undefined) {
    const size = clampNotesWindowSize(p.width !== undefined ? p.width : next.width, p.height !== undefined ? p.height : next.height);
    next.width = size.width;
    next.height = size.height;
  }
  if (Object.keys(next).every((k) => next[k] === s.uiPrefs[k])) return { ok: false, state: s };
  return commit(s, t, { uiPrefs: next });
}

// ---- queries ----

export function getActiveNotes(state) {
  const s = sanitizeNotesState(state);
  return s.notes
    .filter((n) => n.status === 'active')
    .sort((a, b) => Number(b.pinned) - Number(a.pinned) || b.createdAt - a.createdAt);
}

export function getCompletedNotes(state) {
  return sanitizeNotesState(state).notes.filter((n) => n.status === 'done').sort((a, b) => doneTime(b) - doneTime(a));
}

export function getDueReminders(state, now) {
  const t = resolveNow(now);
  return sanitizeNotesState(state, t)
    .notes.filter((n) => n.status === 'active' && n.remindAt > 0 && n.remindAt <= t && n.remindDismissedAt < n.remindAt)
    .sort((a, b) => a.remindAt - b.remindAt);
}

export function getDesktopPinnedNotes(state) {
  return sanitizeNotesState(state)
    .notes.filter((n) => n.status === 'active' && n.desktopPin)
    .sort((a, b) => a.desktopPin.slot - b.desktopPin.slot);
}

export function buildDesktopStickySyncSpecs(state) {
  return getDesktopPinnedNotes(state).map((n) => {
    const p = n.desktopPin;
    const both = Number.isFinite(p.x) && Number.isFinite(p.y);
    const size = clampStickyWindowSize(p.w, p.h);
    return {
      slot: p.slot,
      noteId: n.id,
      topmost: p.layer === 'top',
      x: both ? Math.round(p.x) : null,
      y: both ? Math.round(p.y) : null,
      dpi: Number.isFinite(p.dpi) ? p.dpi : 1,
      w: size.w,
      h: size.h,
    };
  });
}

export function reconcileNotesStates(a, b, now) {
  const t = resolveNow(now);
  const sa = sanitizeNotesState(a, t);
  const sb = sanitizeNotesState(b, t);
  const winner = sb.revision > sa.revision || (sb.revision === sa.revision && sb.updatedAt > sa.updatedAt) ? sb : sa;
  const stones = { ...sa.deletedIds };
  for (const [k, v] of Object.entries(sb.deletedIds)) stones[k] = Math.max(stones[k] ?? 0, v);
  const deletedIds = normalizeTombstones(stones);
  const merged = mergeById([...sa.notes, ...sb.notes], true).filter((n) => !(deletedIds[n.id] >= n.updatedAt));
  const A = sa.dailyStarAward;
  const B = sb.dailyStarAward;
  const dailyStarAward =
    A.dayKey === B.dayKey
      ? { dayKey: A.dayKey, count: Math.min(NOTES_DAILY_STAR_CAP, Math.max(A.count, B.count)) }
      : A.dayKey > B.dayKey ? { ...A } : { ...B };
  const bump =
    merged.length !== winner.notes.length || Object.keys(deletedIds).length !== Object.keys(winner.deletedIds).length;
  return finish({
    version: NOTES_STATE_VERSION,
    revision: Math.max(sa.revision, sb.revision) + (bump ? 1 : 0),
    updatedAt: Math.max(sa.updatedAt, sb.updatedAt),
    dailyStarAward,
    uiPrefs: { ...winner.uiPrefs },
    notes: merged,
    deletedIds,
  });
}

// ---- commit ops ----

const OPS = {
  add: (s, p, t, sp) => addNote(s, { id: p.id ?? null, text: p.text, tone: p.tone, pinned: p.pinned, remindAt: p.remindAt ?? 0, species: sp }, t),
  complete: (s, p, t, sp) => completeNote(s, p.noteId, { species: sp }, t),
  restore: (s, p, t) => restoreNote(s, p.noteId, t),
  delete: (s, p, t) => deleteNote(s, p.noteId, t),
  pin: (s, p, t) => togglePinNote(s, p.noteId, t),
  pin_desktop: (s, p, t) => pinNoteToDesktop(s, p.noteId, { layer: p.layer ?? 'bottom', tapeStyle: p.tapeStyle ?? 'frosted' }, t),
  pin_desktop_batch: (s, p, t) =>
    pinNotesToDesktopBatch(s, p.noteIds, { layer: p.layer ?? 'bottom', tapeStyle: p.tapeStyle ?? 'frosted' }, t),
  update_desktop_pin: (s, p, t) => updateDesktopPin(s, p.noteId, p.patch ?? {}, t),
  update_note: (s, p, t) => updateNote(s, p.noteId, { text: p.text, tone: p.tone, remindAt: p.remindAt }, t),
  ui_prefs: (s, p, t) => setNotesUiPrefs(s, p.patch ?? {}, t),
  unpin_desktop: (s, p, t) => unpinNoteFromDesktop(s, p.noteId, t),
  edit_text: (s, p, t) => editNoteText(s, p.noteId, p.text, t),
  set_tone: (s, p, t) => setNoteTone(s, p.noteId, p.tone, t),
  toggle_checklist: (s, p, t) => toggleNoteChecklistLine(s, p.noteId, p.lineIndex, t),
  set_reminder: (s, p, t) => setNoteReminder(s, p.noteId, p.remindAt ?? 0, t),
  snooze: (s, p, t) => snoozeNoteReminder(s, p.noteId, p.delayMs ?? 600000, t),
  dismiss: (s, p, t) => dismissNoteReminder(s, p.noteId, t),
  clear_done: (s, p, t) => clearCompletedNotes(s, t),
};

export function executeNotesStateMutation(op, state, payload, now, species) {
  const run = Object.prototype.hasOwnProperty.call(OPS, op) ? OPS[op] : null;
  return run ? run(state, isObject(payload) ? payload : {}, now, species) : null;
}

// ---- formatting and the Markdown backup ----

const validTime = (ms) => typeof ms === 'number' && Number.isFinite(ms) && ms > 0 && !Number.isNaN(new Date(ms).getTime());
const clockOf = (d) => `${pad2(d.getHours())}:${pad2(d.getMinutes())}`;
const WEEKDAYS = ['周日', '周一', '周二', '周三', '周四', '周五', '周六'];

export function formatNoteDateLabel(ms, now) {
  if (!validTime(ms)) return '';
  const d = new Date(ms);
  const md = `${pad2(d.getMonth() + 1)}/${pad2(d.getDate())}`;
  return d.getFullYear() === new Date(resolveNow(now)).getFullYear() ? md : `${d.getFullYear()}/${md}`;
}

export function formatNoteDateFullTitle(ms) {
  return validTime(ms) ? `${localDayKey(ms)} ${clockOf(new Date(ms))}` : '';
}

export function formatReminderFullDate(ms) {
  if (!validTime(ms)) return '';
  const d = new Date(ms);
  return `${d.getFullYear()}年${d.getMonth() + 1}月${d.getDate()}日 ${WEEKDAYS[d.getDay()]} ${clockOf(d)}`;
}

export function formatReminderClock(ms, now) {
  if (!validTime(ms)) return '';
  const d = new Date(ms);
  const clock = `${d.getMonth() + 1}/${d.getDate()} ${clockOf(d)}`;
  return d.getFullYear() === new Date(resolveNow(now)).getFullYear() ? clock : `${d.getFullYear()}/${clock}`;
}

function markdownBlock(note, now) {
  const done = note.status === 'done';
  const prefix = done ? '- [x] ' : `- [ ] ${note.pinned ? '[置顶] ' : ''}`;
  const suffix = !done && note.remindAt > 0 ? ` (提醒: ${formatReminderClock(note.remindAt, now)})` : '';
  const lines = splitNoteLines(note.text);
  // A dash, a blank, a box, a blank and content (possibly empty).
  const first = /^- \[([ xX])\] ([\s\S]*)$/.exec(lines[0]);
  const indent = (l) => `  ${l}`;
  if (first && lines.length === 1) return [`- [${done ? 'x' : first[1]}] ${prefix.slice(6)}${first[2]}${suffix}`];
  if (first && prefix === '- [ ] ') return [lines[0] + suffix, ...lines.slice(1)];
  if (first) return [`${prefix}清单${suffix}`, ...lines.map(indent)];
  return [prefix + lines[0] + suffix, ...lines.slice(1).map(indent)];
}

export function exportNotesToMarkdown(state, now) {
  const t = resolveNow(now);
  const s = sanitizeNotesState(state, t);
  const active = getActiveNotes(s);
  const done = getCompletedNotes(s);
  const out = [`# 帕维动物便签备份 (${localDayKey(t)})`, '', `## 待办 (${active.length})`];
  if (active.length) for (const n of active) out.push(...markdownBlock(n, t));
  else out.push('- （暂无待办）');
  out.push('', `## 囤货箱 · 已完成 (${done.length})`);
  if (done.length) for (const n of done) out.push(...markdownBlock(n, t));
  else out.push('- （暂无已完成记录）');
  out.push('');
  return `${out.join('\n')}\n`;
}
