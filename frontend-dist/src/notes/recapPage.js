// The recap page: one day's figures, the 24-hour rhythm, the history heat map and the companion receipt,
// which it copies or saves. It never writes the activity file: its edits go to the pet page.
import * as Bridge from '../ui/shellBridge.js?v=16';
import { h, clear } from '../ui/domBuild.js?v=1';
import { getSeriesForSkin } from '../engine/petSkins.js?v=1';
import { createToastController } from '../ui/toast.js?v=1';
import { watchDisplayResolution } from '../ui/displayResolutionWatch.js?v=1';
import {
  ACTIVITY_STORAGE_KEY, RECEIPT_THEMES, createEmptyDayRecord, sanitizeActivityState, mergeActivityStates, getDayRecord,
  computeStreakAndSummary, buildHeatmapSeries, buildCalendarHeatmapLayout, setDayOneLineNote, setPreferredReceiptTheme,
  localDateKey, formatHourRangeLabel,
} from './activityStore.js';
import {
  RECEIPT_THEME_SPECS, RECEIPT_EXPORT_SCALE, RECEIPT_PREVIEW_DEFAULT_CSS_WIDTH, computeReceiptPreviewScale,
  resolveRecapStickerSpec,
} from './receiptModel.js';
import { renderReceiptToCanvas } from './receiptRenderer.js';
import {
  formatRecapDateLabel, earliestRecapDate, stepRecapDate, buildOverviewFigures, buildRhythmBars, rhythmReadout, rhythmBarTip,
  heatCellTip, heatFootLine, streakPillText, clampNoteInput, exportFileName, lastPathComponent,
} from './recapModel.js';

const NOTE_DEBOUNCE_MS = 360;
const RESIZE_DEBOUNCE_MS = 100;
const noop = () => {};
const isObject = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);

function readJson(storage, key) {
  try {
    const text = storage?.getItem(key);
    return typeof text === 'string' && text ? JSON.parse(text) : null;
  } catch {
    return null;
  }
}

function createRecapPage({ doc = document, win = window, bridge = Bridge, storage = win.localStorage, now = () => Date.now() } = {}) {
  const $ = (id) => doc.getElementById(id);
  const el = {
    prev: $('btn-prev'), next: $('btn-next'), today: $('btn-today'), dateLabel: $('date-label'), streak: $('streak-pill'),
    figKeys: $('fig-keys'), figKeysSub: $('fig-keys-sub'), figClicks: $('fig-clicks'), figClicksSub: $('fig-clicks-sub'),
    figPomo: $('fig-pomo'), figPomoSub: $('fig-pomo-sub'), figCompany: $('fig-company'), figCompanySub: $('fig-company-sub'),
    eco: { stars: $('eco-stars'), notes: $('eco-notes'), fish: $('eco-fish'), dishes: $('eco-dishes') },
    rhythmReadout: $('rhythm-readout'), rhythmBars: $('rhythm-bars'),
    heatGrid: $('heat-grid'), heatSummary: $('heat-summary'), heatTip: $('heat-tip'), heatFoot: $('heat-foot'),
    rangeButtons: Array.from(doc.querySelectorAll('[data-range]')), themeButtons: Array.from(doc.querySelectorAll('[data-theme]')),
    shuffle: $('btn-shuffle'), canvas: $('receipt-canvas'), paper: $('receipt-paper'), note: $('note-input'), noteCount: $('note-count'),
    copy: $('btn-copy'), save: $('btn-save'), toast: $('toast'),
  };
  const config = bridge.loadInitialConfig();
  const page = {
    activity: sanitizeActivityState(null),
    todayKey: localDateKey(now()),
    selected: localDateKey(now()),
    range: 30,
    quipVariant: 0,
    stickerCycle: 0,
    pet: { species: typeof config?.skin === 'string' ? getSeriesForSkin(config.skin) : 'cat', skinLabel: '' },
    stickers: new Map(),
    lastDraw: null,
  };
  let noteTimer = null;
  let resizeTimer = null;

  const { show: toast } = createToastController({ el: el.toast, showClass: 'is-shown', defaultDurationMs: 2400 });

  const selectedDay = () => getDayRecord(page.activity, page.selected) ?? createEmptyDayRecord(page.selected);
  const writeLocal = () => {
    try {
      storage?.setItem(ACTIVITY_STORAGE_KEY, JSON.stringify(page.activity));
    } catch (err) {
      console.warn('recapPage: local copy not written', err);
    }
  };

  // ---- top bar and overview ----
  function renderTopBar(streak) {
    el.dateLabel.textContent = formatRecapDateLabel(page.selected, page.todayKey);
    el.prev.disabled = page.selected <= earliestRecapDate(page.todayKey);
    el.next.disabled = page.selected >= page.todayKey;
    el.today.style.visibility = page.selected === page.todayKey ? 'hidden' : 'visible';
    el.streak.textContent = streakPillText(streak);
    el.streak.classList.toggle('is-empty', streak <= 0);
  }

  function renderOverview(day) {
    const f = buildOverviewFigures(day, page.pet.species);
    el.figKeys.textContent = f.keys;
    el.figKeysSub.textContent = f.keysSub;
    el.figClicks.textContent = f.clicks;
    el.figClicksSub.textContent = f.clicksSub;
    el.figPomo.textContent = f.pomo;
    el.figPomoSub.textContent = f.pomoSub;
    el.figCompany.textContent = f.company;
    el.figCompanySub.textContent = f.companySub;
    for (const key of Object.keys(el.eco)) {
      const cell = el.eco[key];
      cell.querySelector('.eco-value').textContent = f[key].text;
      cell.classList.toggle('is-muted', f[key].empty);
    }
  }

  function renderRhythm(day) {
    el.rhythmReadout.textContent = rhythmReadout(day);
    clear(el.rhythmBars);
    for (const bar of buildRhythmBars(day)) {
      const node = h('button', {
        type: 'button', class: `rhythm-bar${bar.active ? ' is-active' : ''}${bar.peak ? ' is-peak' : ''}`,
        style: { height: `${bar.heightPct}%` }, 'aria-label': formatHourRangeLabel(bar.hour), dataset: { hour: String(bar.hour) },
      });
      const show = () => { el.rhythmReadout.textContent = rhythmBarTip(bar); };
      const hide = () => { el.rhythmReadout.textContent = rhythmReadout(day); };
      node.addEventListener('mouseenter', show);
      node.addEventListener('focus', show);
      node.addEventListener('mouseleave', hide);
      node.addEventListener('blur', hide);
      el.rhythmBars.append(h('div', { class: 'rhythm-slot' }, node));
    }
  }

  // ---- heat map ----
  function heatCell(cell, kind) {
    if (!cell) return h('span', { class: 'heat-cell is-blank' });
    const body = kind === 7
      ? [h('span', { class: 'heat-wd' }, cell.weekdayLabel), h('span', { class: 'heat-date' }, cell.shortLabel),
        h('span', { class: 'heat-keys' }, cell.keys > 0 ? cell.keys.toLocaleString('en-US') : '—')]
      : kind === 30 ? [String(cell.dayOfMonth)] : [];
    const node = h('button', {
      type: 'button', class: `heat-cell level-${cell.level}${cell.date === page.selected ? ' is-selected' : ''}`,
      dataset: { date: cell.date }, 'aria-label': heatCellTip(cell),
    }, ...body);
    const tip = () => { el.heatTip.textContent = heatCellTip(cell); };
    node.addEventListener('mouseenter', tip);
    node.addEventListener('focus', tip);
    node.addEventListener('mouseleave', () => { el.heatTip.textContent = ''; });
    node.addEventListener('click', () => selectDate(cell.date));
    return node;
  }

  function renderHeatmap() {
    const series = buildHeatmapSeries(page.activity, page.range, page.todayKey);
    el.heatSummary.textContent = `活跃 ${series.activeDays}/${page.range} 天`;
    for (const b of el.rangeButtons) b.classList.toggle('is-current', Number(b.dataset.range) === page.range);
    clear(el.heatGrid);
    el.heatGrid.dataset.range = String(page.range);
    if (page.range === 7) {
      el.heatGrid.append(h('div', { class: 'heat-row7' }, series.cells.map((c) => heatCell(c, 7))));
    } else if (page.range === 30) {
      const { weeks } = buildCalendarHeatmapLayout(series);
      el.heatGrid.append(h('div', { class: 'heat-head30' }, ['一', '二', '三', '四', '五', '六', '日'].map((d) => h('span', {}, d))));
      el.heatGrid.append(h('div', { class: 'heat-cal30' }, weeks.flat().map((c) => heatCell(c, 30))));
    } else {
      const { weeks, monthMarkers } = buildCalendarHeatmapLayout(series);
      const months = h('div', { class: 'heat-months90', style: { gridTemplateColumns: `repeat(${weeks.length}, 1fr)` } });
      for (const m of monthMarkers) months.append(h('span', { style: { gridColumn: String(m.column + 1) } }, m.label));
      const axis = h('div', { class: 'heat-axis90' }, ['一', '', '三', '', '五', '', '日'].map((d) => h('span', {}, d)));
      const cols = h('div', { class: 'heat-weeks90', style: { gridTemplateColumns: `repeat(${weeks.length}, 1fr)` } },
        weeks.map((week) => h('div', { class: 'heat-week' }, week.map((c) => heatCell(c, 90)))));
      el.heatGrid.append(months, h('div', { class: 'heat-body90' }, axis, cols));
    }
    el.heatFoot.textContent = heatFootLine(page.selected, getDayRecord(page.activity, page.selected));
  }

  // ---- receipt ----
  function stickerFor(path) {
    const known = page.stickers.get(path);
    if (known) return known.status === 'ready' ? known.img : null;
    const img = new win.Image();
    const entry = { img, status: 'loading', waiters: [] };
    page.stickers.set(path, entry);
    img.onload = () => {
      entry.status = 'ready';
      entry.waiters.splice(0).forEach((f) => f());
      renderReceipt();
    };
    img.onerror = () => {
      entry.status = 'failed';
      entry.waiters.splice(0).forEach((f) => f());
    };
    img.src = path;
    return null;
  }

  const stickerSettled = (path) => new Promise((resolve) => {
    stickerFor(path);
    const entry = page.stickers.get(path);
    if (entry.status !== 'loading') resolve();
    else entry.waiters.push(resolve);
  });

  function receiptOptions(extra) {
    const day = selectedDay();
    const spec = resolveRecapStickerSpec(day, { fallbackSpecies: page.pet.species, cycleOffset: page.stickerCycle });
    return {
      day, themeId: page.activity.preferredTheme, stickerImage: stickerFor(spec.stickerPath), stickerCycleOffset: page.stickerCycle,
      fallbackSpecies: page.pet.species, quipVariant: page.quipVariant,
      streakDays: computeStreakAndSummary(page.activity, page.todayKey).streak, ...extra,
    };
  }

  function renderReceipt() {
    const cssWidth = el.canvas.parentElement?.clientWidth || RECEIPT_PREVIEW_DEFAULT_CSS_WIDTH;
    const scale = computeReceiptPreviewScale(Math.min(cssWidth, RECEIPT_PREVIEW_DEFAULT_CSS_WIDTH), win.devicePixelRatio || 1);
    page.lastDraw = renderReceiptToCanvas(el.canvas, receiptOptions({ scale, includeOuterBackdrop: false }));
    el.canvas.style.aspectRatio = `${page.lastDraw.width} / ${page.lastDraw.height}`;
    el.canvas.dataset.theme = page.activity.preferredTheme;
  }

  function settle() {
    el.paper.classList.remove('is-settling');
    void el.paper.offsetWidth;
    el.paper.classList.add('is-settling');
  }

  function renderStyleSwitch() {
    for (const b of el.themeButtons) b.classList.toggle('is-current', b.dataset.theme === page.activity.preferredTheme);
  }

  function renderNoteField(day) {
    if (doc.activeElement === el.note) return;
    el.note.value = day.note;
    el.noteCount.textContent = `${Array.from(day.note).length}/60`;
  }

  function render() {
    const day = selectedDay();
    const { streak } = computeStreakAndSummary(page.activity, page.todayKey);
    renderTopBar(streak);
    renderOverview(day);
    renderRhythm(day);
    renderHeatmap();
    renderStyleSwitch();
    renderNoteField(day);
    renderReceipt();
  }

  function selectDate(key) {
    if (!key || key > page.todayKey || key < earliestRecapDate(page.todayKey)) return;
    if (noteTimer !== null) commitNote();
    if (key !== page.selected) {
      page.selected = key;
      page.quipVariant = 0;
      page.stickerCycle = 0;
    }
    render();
    settle();
  }

  // ---- edits ----
  function storeMeta({ note, theme }) {
    let next = page.activity;
    const meta = { dateKey: page.selected };
    if (typeof note === 'string') {
      const r = setDayOneLineNote(next, page.selected, note, now());
      if (r.changed) {
        next = r.state;
        meta.note = getDayRecord(next, page.selected)?.note ?? '';
      }
    }
    if (typeof theme === 'string') {
      const r = setPreferredReceiptTheme(next, theme, now());
      if (r.changed) {
        next = r.state;
        meta.preferredTheme = next.preferredTheme;
      }
    }
    if (next === page.activity) return false;
    page.activity = next;
    writeLocal();
    if (bridge.isShellDesktop()) Promise.resolve(bridge.emit('recap-update-meta', meta)).catch(noop);
    return true;
  }

  // Stores the field's note now (a pending timer is dropped); true when the copy changed.
  function commitNote() {
    if (noteTimer !== null) win.clearTimeout(noteTimer);
    noteTimer = null;
    if (!storeMeta({ note: el.note.value })) return false;
    renderHeatmap();
    renderReceipt();
    return true;
  }

  function onNoteInput() {
    const clamped = clampNoteInput(el.note.value);
    if (clamped.cut) el.note.value = clamped.text;
    el.noteCount.textContent = `${clamped.count}/60`;
    if (noteTimer !== null) win.clearTimeout(noteTimer);
    noteTimer = win.setTimeout(commitNote, NOTE_DEBOUNCE_MS);
  }

  // ---- copy and save ----
  async function exportCanvas() {
    const spec = resolveRecapStickerSpec(selectedDay(), { fallbackSpecies: page.pet.species, cycleOffset: page.stickerCycle });
    await stickerSettled(spec.stickerPath);
    const canvas = doc.createElement('canvas');
    renderReceiptToCanvas(canvas, receiptOptions({ scale: RECEIPT_EXPORT_SCALE, includeOuterBackdrop: true }));
    return canvas;
  }

  async function copyImage() {
    try {
      const canvas = await exportCanvas();
      const Item = win.ClipboardItem;
      if (!Item || !win.navigator.clipboard?.write) throw new Error('no image clipboard');
      const blob = await new Promise((resolve, reject) => canvas.toBlob((b) => (b ? resolve(b) : reject(new Error('no PNG'))), 'image/png'));
      await win.navigator.clipboard.write([new Item({ 'image/png': blob })]);
      toast('小票图片已复制到剪贴板');
    } catch {
      toast('当前系统暂不支持直接复制图片，请点「保存高清 PNG」', 3000);
    }
  }

  async function savePng() {
    try {
      const dataUrl = (await exportCanvas()).toDataURL('image/png');
      if (bridge.isShellDesktop()) {
        const path = await bridge.invoke('export_recap_png', { dateLabel: page.selected, pngBase64: dataUrl });
        toast(`已保存到下载文件夹：${lastPathComponent(path) || exportFileName(page.selected)}`, 3200);
      } else {
        const a = h('a', { href: dataUrl, download: exportFileName(page.selected) });
        doc.body.append(a);
        a.click();
        a.remove();
        toast(`已导出 ${exportFileName(page.selected)}`);
      }
    } catch (err) {
      const detail = typeof err === 'string' ? err : err?.message;
      toast(`保存失败：${detail || '请稍后重试'}`, 3000);
    }
  }

  // ---- portrait ----
  function portraitHit(event) {
    const r = page.lastDraw?.portraitRect;
    if (!r) return false;
    const box = el.canvas.getBoundingClientRect();
    if (!box.width || !box.height) return false;
    const x = ((event.clientX - box.left) / box.width) * r.logicalW;
    const y = ((event.clientY - box.top) / box.height) * r.logicalH;
    return x >= r.x && x <= r.x + r.w && y >= r.y && y <= r.y + r.h;
  }

  function portraitTitle(prefix, suffixOpen, suffixClose) {
    const s = page.lastDraw.stickerSpec;
    return `${prefix}${s.stateLabel}${suffixOpen}${s.cycleIndex + 1}/${s.totalStates}${suffixClose}`;
  }

  // ---- wiring ----
  function bind() {
    el.prev.addEventListener('click', () => selectDate(stepRecapDate(page.selected, -1, page.todayKey)));
    el.next.addEventListener('click', () => selectDate(stepRecapDate(page.selected, 1, page.todayKey)));
    el.today.addEventListener('click', () => selectDate(page.todayKey));
    for (const b of el.rangeButtons) {
      b.addEventListener('click', () => {
        page.range = Number(b.dataset.range);
        renderHeatmap();
      });
    }
    for (const b of el.themeButtons) {
      b.addEventListener('click', () => {
        if (!RECEIPT_THEMES.includes(b.dataset.theme)) return;
        storeMeta({ theme: b.dataset.theme });
        renderStyleSwitch();
        renderReceipt();
      });
    }
    el.shuffle.addEventListener('click', () => {
      page.quipVariant += 1;
      renderReceipt();
      settle();
    });
    el.note.addEventListener('input', onNoteInput);
    el.note.addEventListener('blur', () => {
      commitNote();
      renderNoteField(selectedDay());
    });
    el.note.addEventListener('keydown', (e) => {
      if (e.key === 'Enter') {
        e.preventDefault();
        el.note.blur();
      }
    });
    el.copy.addEventListener('click', copyImage);
    el.save.addEventListener('click', savePng);
    el.canvas.addEventListener('mousemove', (e) => {
      const hit = portraitHit(e);
      el.canvas.style.cursor = hit ? 'pointer' : '';
      el.canvas.title = hit ? portraitTitle('点击切换手绘表情（当前：', ' ', '）') : '';
    });
    el.canvas.addEventListener('click', (e) => {
      if (!portraitHit(e)) return;
      page.stickerCycle += 1;
      renderReceipt();
      toast(portraitTitle('手绘表情：', '（', '）'), 1800);
    });
    win.addEventListener('resize', () => {
      if (resizeTimer !== null) win.clearTimeout(resizeTimer);
      resizeTimer = win.setTimeout(() => {
        resizeTimer = null;
        renderReceipt();
      }, RESIZE_DEBOUNCE_MS);
    });
    watchDisplayResolution(win, renderReceipt);
  }

  function onActivityUpdated(event) {
    if (event?.source !== undefined && event?.source !== null && event.source !== 'pet') return;
    const p = event?.payload;
    if (!isObject(p)) return;
    if (typeof p.todayKey === 'string' && p.todayKey !== page.todayKey && /^\d{4}-\d{2}-\d{2}$/.test(p.todayKey)) {
      if (page.selected === page.todayKey) page.selected = p.todayKey;
      page.todayKey = p.todayKey;
    }
    if (isObject(p.pet)) {
      if (typeof p.pet.species === 'string' && p.pet.species) page.pet.species = p.pet.species;
      if (typeof p.pet.skinLabel === 'string') page.pet.skinLabel = p.pet.skinLabel;
    }
    if (isObject(p.activity)) {
      page.activity = mergeActivityStates(page.activity, p.activity);
      writeLocal();
    }
    render();
  }

  async function start() {
    bind();
    const local = readJson(storage, ACTIVITY_STORAGE_KEY);
    let file = null;
    if (bridge.isShellDesktop()) {
      try {
        const text = await bridge.invoke('load_activity_state', {});
        file = typeof text === 'string' && text ? JSON.parse(text) : isObject(text) ? text : null;
      } catch (err) {
        console.warn('recapPage: load_activity_state failed', err);
      }
    }
    page.activity = mergeActivityStates(local, file);
    render();
    if (bridge.isShellDesktop()) {
      await bridge.listen('activity-state-updated', onActivityUpdated);
      Promise.resolve(bridge.emit('recap-request-sync', { source: 'recap_init' })).catch(noop);
    }
  }

  return { start, render, getState: () => page, themes: RECEIPT_THEME_SPECS };
}

export { createRecapPage };
