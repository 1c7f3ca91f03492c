// The ink stamp's flipbook: four frames of a species' sheet stepped at 5 fps, tinted to the stamp tone
// through a cache of 128 data addresses; frame 0 and no timer with reduced motion or a hidden page.
import {
  PLAIN_INK, getNotesStickerPath, normalizeNotesSpecies, normalizeNotesState, normalizeNotesStickerTone,
  resolveNotesStickerInkHex, tintDuotoneRgbaBuffer,
} from './notesStickers.js';

const NOTES_FLIPBOOK_FPS = 5;
const NOTES_FLIPBOOK_FRAMES = 4;
const TINT_CACHE_LIMIT = 128;
const tintCache = new Map();
const sheetLoads = new Map();

function loadSheet(path, win) {
  if (!sheetLoads.has(path)) {
    const p = new Promise((resolve, reject) => {
      const img = new win.Image();
      img.onload = () => resolve(img);
      img.onerror = () => reject(new Error(`sheet ${path} did not load`));
      img.src = path;
    });
    // A failed load is forgotten so that it is tried again.
    p.catch(() => sheetLoads.delete(path));
    sheetLoads.set(path, p);
  }
  return sheetLoads.get(path);
}

function remember(key, url) {
  tintCache.set(key, url);
  while (tintCache.size > TINT_CACHE_LIMIT) tintCache.delete(tintCache.keys().next().value);
}

async function tintedSheetUrl(path, ink, { win, doc }) {
  const key = `${path}|${ink.toUpperCase()}`;
  if (tintCache.has(key)) return tintCache.get(key);
  const img = await loadSheet(path, win);
  const canvas = doc.createElement('canvas');
  canvas.width = img.naturalWidth || img.width;
  canvas.height = img.naturalHeight || img.height;
  const ctx = canvas.getContext('2d');
  ctx.drawImage(img, 0, 0);
  const data = ctx.getImageData(0, 0, canvas.width, canvas.height);
  tintDuotoneRgbaBuffer(data.data, ink);
  ctx.putImageData(data, 0, 0);
  const url = canvas.toDataURL('image/png');
  remember(key, url);
  return url;
}

function createStickerFlipbookController(element, {
  fps = NOTES_FLIPBOOK_FPS, reducedMotion = false, tone = 'light', win = globalThis.window, doc = element.ownerDocument,
} = {}) {
  const stepMs = Math.max(80, Math.round(1000 / fps));
  let species = 'cat';
  let state = 'idle';
  let currentTone = normalizeNotesStickerTone(tone);
  let reduced = Boolean(reducedMotion);
  let frame = 0;
  let timer = null;
  let request = 0;

  element.style.backgroundSize = `${NOTES_FLIPBOOK_FRAMES * 100}% 100%`;
  element.style.backgroundRepeat = 'no-repeat';

  const showFrame = () => {
    element.style.backgroundPosition = `${(frame / (NOTES_FLIPBOOK_FRAMES - 1)) * 100}% 0`;
    element.dataset.frame = String(frame);
  };

  function stopTimer() {
    if (timer !== null) win.clearInterval(timer);
    timer = null;
  }

  function startTimer() {
    stopTimer();
    if (reduced || doc.hidden) return;
    timer = win.setInterval(() => {
      frame = (frame + 1) % NOTES_FLIPBOOK_FRAMES;
      showFrame();
    }, stepMs);
  }

  function applySheet() {
    const path = getNotesStickerPath(species, state);
    const ink = resolveNotesStickerInkHex(species, currentTone);
    const mine = ++request;
    element.style.backgroundImage = `url("${path}")`;
    element.dataset.sheet = path;
    element.dataset.ink = ink;
    if (ink === PLAIN_INK) return;
    tintedSheetUrl(path, ink, { win, doc }).then((url) => {
      if (mine === request) element.style.backgroundImage = `url("${url}")`;
    }, () => {});
  }

  function set(nextSpecies, nextState) {
    const sp = normalizeNotesSpecies(nextSpecies);
    const st = normalizeNotesState(nextState);
    if (sp === species && st === state && element.dataset.sheet) return;
    species = sp;
    state = st;
    frame = 0;
    showFrame();
    applySheet();
    startTimer();
  }

  const onVisibility = () => (doc.hidden ? stopTimer() : startTimer());
  doc.addEventListener('visibilitychange', onVisibility);

  return {
    set,
    setTone(next) {
      currentTone = normalizeNotesStickerTone(next);
      applySheet();
    },
    getTone: () => currentTone,
    setReducedMotion(on) {
      reduced = Boolean(on);
      if (reduced) {
        frame = 0;
        showFrame();
      }
      startTimer();
    },
    dispose() {
      stopTimer();
      doc.removeEventListener('visibilitychange', onVisibility);
    },
  };
}

export { createStickerFlipbookController, tintedSheetUrl, NOTES_FLIPBOOK_FPS, NOTES_FLIPBOOK_FRAMES };
