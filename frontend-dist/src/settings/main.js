// The settings console: a copy of the pet's settings, edited through patches the pet page applies.
import '../ui/desktopHardening.js?v=1';  // first: the page guard
import { emit, invoke, isShellDesktop, listen } from '../ui/shellBridge.js?v=16';
import { h, clear } from '../ui/domBuild.js?v=1';
import { createToastController } from '../ui/toast.js?v=1';
import {
  createSelectVisualBadgeRenderer, renderChangelogReleases, renderSkinButtonsList, skinListSignature,
} from '../ui/controlRenderers.js?v=23';
import { createCustomSelectGroup } from '../ui/customSelect.js?v=25';
import { closeColorPicker } from '../ui/colorPickerPopover.js?v=15';
import { createColorEditors, gearPresetPatch } from './colorEditors.js?v=1';
import { createDefaultConfig } from '../engine/defaultPetConfig.js?v=1';
import {
  ANIMAL_SERIES, BUILTIN_SKIN_DESCRIPTIONS, getSkinById, getSeriesForSkin, getSkinsForSeries, registerCustomKeyboardProvider,
  resolveCustomKeyboard,
} from '../engine/petSkins.js?v=1';
import { setCustomSkins as setRegistrySkins } from '../engine/skinRegistry.js?v=1';
import {
  DESK_THEME_PRESETS, GAMEPAD_THEME_PRESETS, LOCKED_TEMPERAMENT_SPECIES, PET_TEMPERAMENT_PRESETS, POMO_PRESETS,
  STAR_BADGE_POSITIONS, STREAM_BG_PRESETS, TABLET_THEME_PRESETS, normalizePetTemperaments, resolvePetPersonality,
} from '../engine/petPresets.js?v=1';
import {
  ACTIONS_PER_STAR, POMO_MAX_STARS_PER_ROUND, POMO_MIN_STAR_MINUTES, POMO_STARS_PER_5_MIN, getKeyboardThemeById,
  isValidKeyboardThemeId,
} from '../engine/shopCatalog.js?v=1';
import { DEFAULT_SUBTABS, SECTIONS, TABS } from './settingsTabs.js?v=1';
import { createControlSet } from './settingsControls.js?v=1';
import { createTabFrame, createTooltips, initSubtabs, tipIcon } from './settingsFrame.js?v=1';
import {
  cleanValue, comboLabel, companionSummary, errorText, gamepadBadge, isPlainObject, mergePatch, musicRhythmStatus, offUnlessTrue, pomodoroSummary,
  pomodoroTexts, snowStatus, tabletBadge, telemetry,
} from './settingsRules.js?v=1';

const PRODUCT_SITE = 'https://pawvella.app';
// Modules the opening tab does not need: they load once it is drawn. The cards of a tab named here use
// its modules; a tab that opens first loads them before it is drawn.
const later = {};
const TAB_MODULES = {
  cursor: () => [import('./cursorCard.js?v=1')],
  companion: () => [import('./offWorkEditor.js?v=1'), import('./snowCompanionsEditor.js?v=1'), import('./weatherCard.js?v=1'),
    import('../engine/electronicClock.js?v=1')],
  interact: () => [import('./notesDisplay.js?v=1')],
  window: () => [import('./privilegeCards.js?v=1')],
  system: () => [import('./hotkeysController.js?v=1')],
  sync: () => [import('./backupPanel.js?v=1')],
};
const loadedTabs = new Set(TABS.map((t) => t.id).filter((id) => !TAB_MODULES[id]));
async function loadTabModules(ids) {
  const wanted = ids.filter((id) => !loadedTabs.has(id));
  Object.assign(later, ...await Promise.all(wanted.flatMap((id) => TAB_MODULES[id]())));
  for (const id of wanted) loadedTabs.add(id);
}
const loadLaterModules = () => Promise.all([
  import('./previewSounds.js?v=1'),
  import('./skinImportController.js?v=1'),
  import('./cloudSkinsBlock.js?v=1'),
  import('./updateController.js?v=1'),
  import('./changelogAndCommunityController.js?v=1'),
  import('../ui/accountUi.js?v=1'),
  import('./accountAdapters.js?v=1'),
  import('./syncTab.js?v=1'),
  import('../ui/cursorSkinPanel.js?v=1'),
]);
const noop = () => {};
const $ = (id) => document.getElementById(id);

const state = {
  config: createDefaultConfig(),
  runtime: {
    mode: 'awake', pomoPhase: 'idle', pomoPaused: false, focusRemainingSec: 1500, todayPomodoros: 0, todayKeystrokes: 0,
    todayClicks: 0, anger: 0, isAngry: false, angerSource: null,
  },
  privilege: {
    platform: 'other', isElevated: false, detectedElevatedWindow: false, canRelaunchAsAdmin: false, preferAdminLaunch: false,
    canPersistAdmin: false, elevatedAutostartActive: false,
  },
  autostart: { enabled: false, supported: false, mode: 'unsupported', detail: null },
  gamePassthrough: false,
  recycleEnv: null,
  account: { signedIn: false },
  customSkins: [],
  customKeyboards: [],
  gearSubtab: 'kbm',
  skinSeries: null,
  busy: { autostart: false },
  stale: false,
  gearPreview: null,
};
registerCustomKeyboardProvider(() => state.customKeyboards);

const params = new URLSearchParams(location.search);
const sheet = params.get('sheet');
// The portal toast fades by its opacity, for 3200 ms unless a message says otherwise.
const toast = createToastController({
  el: $('s-portal-toast'),
  defaultDurationMs: 3200,
  onShow: (node, text) => {
    if (!node) return;
    node.textContent = text;
    node.style.opacity = '1';
  },
  onHide: (node) => { if (node) node.style.opacity = '0'; },
});
const tooltips = createTooltips($('s-tip-popover'));

function safeEmit(event, payload) {
  try {
    Promise.resolve(emit(event, payload)).catch(noop);
  } catch {
    // nobody listens: the patch is lost only for this window
  }
}

function applySettingsPatch(patch) {
  mergePatch(state.config, patch);
  renderSettings();
  safeEmit('apply-config', patch);
}

// Plain-browser preview only; it comes with the later modules.
let previewSounds = null;

function sendPetAction(action, extra) {
  if (!isShellDesktop() && previewSounds?.previewAction(action, extra)) return;
  safeEmit('pet-action', isPlainObject(extra) ? { ...extra, action } : { action });
}

function runQuiet(cmd, args) {
  return Promise.resolve().then(() => invoke(cmd, args)).catch(() => null);
}

// An action's command; its failure text goes into the line under its card.
async function runAction(cmd, args, line, fallback) {
  if (line) line.hidden = true;
  try {
    return { ok: true, value: await invoke(cmd, args) };
  } catch (err) {
    if (line) {
      line.textContent = errorText(err, fallback || `${cmd} failed`);
      line.className = 'set-msg error';
      line.hidden = false;
    }
    return { ok: false };
  }
}

function openExternalLink(url, previewPath) {
  if (!isShellDesktop()) {
    window.open(previewPath || url, '_blank', 'noopener');
    return;
  }
  Promise.resolve().then(() => invoke('open_external_url', { url })).catch(async () => {
    try {
      await navigator.clipboard.writeText(url);
      toast.show(`已复制链接，请在浏览器粘贴打开：${url}`, 4200);
    } catch {
      toast.show(`请手动在浏览器访问：${url}`, 4200);
    }
  });
}

function openWindow(cmd, previewPath) {
  if (!isShellDesktop()) {
    window.open(previewPath, '_blank', 'noopener');
    return Promise.resolve(false);
  }
  return Promise.resolve().then(() => invoke(cmd)).then(() => true, () => false);
}

// ---- building the panels ----

const controls = createControlSet({
  getConfig: () => state.config, applySettingsPatch, sendPetAction, pomoPresets: POMO_PRESETS, starPositions: STAR_BADGE_POSITIONS,
  toast: (text, ms) => toast.show(text, ms),
  customDot: () => colorEditors.clockCustomSwatch(),
  tipIcon, setTip: (el, text) => tooltips.setTip(el, text),
});
const colorEditors = createColorEditors({
  getConfig: () => state.config, applySettingsPatch, addRenderer: (fn) => controls.addRenderer(fn), row: (...a) => controls.row(...a),
});
let selectGroup = null;
let eyeSelects = null;
const panels = new Map();
const customBuilders = {};

// Builds the panels of `ids` not built yet, in tab order, the active one shown.
function buildPanels(ids) {
  const host = $('s-panels');
  const fresh = [];
  for (const tab of TABS.filter((t) => ids.includes(t.id) && !panels.has(t.id))) {
    const subtitle = h('p', { class: 'panel-subtitle', id: tab.subtitleId || `panel-sub-${tab.id}` }, tab.subtitle);
    const panel = h('section', { class: 'tab-panel', id: `panel-${tab.id}`, role: 'tabpanel', dataset: { tab: tab.id } },
      h('h2', { class: 'panel-title' }, tab.label), subtitle);
    const panes = new Map();
    if (tab.subtabs) {
      const strip = h('div', { class: 'panel-subtabs', role: 'tablist', dataset: { subtabGroup: tab.id } });
      for (const [id, label] of tab.subtabs) {
        strip.append(h('button', { type: 'button', class: 'panel-subtab-btn', role: 'tab', dataset: { subtab: id } }, label));
        const pane = h('div', { class: 'panel-subpane', dataset: { subpane: id } });
        panes.set(id, pane);
      }
      panel.append(strip, ...panes.values());
    }
    for (const section of SECTIONS.filter((s) => s.tab === tab.id)) {
      const card = h('div', { class: 'set-card', id: `card-${section.id}` }, h('h3', { class: 'set-card-title' }, section.title));
      if (section.custom && customBuilders[section.custom]) customBuilders[section.custom](card, section, subtitle);
      for (const c of section.controls || []) card.append(controls.build(c));
      if (section.after && customBuilders[section.after]) customBuilders[section.after](card, section);
      if (section.tip) card.querySelector('.set-card-title').append(tipIcon(section.tip, { id: `tip-${section.id}` }));
      (section.sub ? panes.get(section.sub) : panel).append(card);
    }
    panel.classList.toggle('active', tab.id === frame.activeTab());
    panels.set(tab.id, panel);
    fresh.push(tab.id);
  }
  if (!fresh.length) return;
  host.append(...TABS.map((t) => panels.get(t.id)).filter(Boolean));
  enhanceSelects();
  for (const id of fresh) {
    if (DEFAULT_SUBTABS[id]) subtabApis[id] = initSubtabs(panels.get(id), id, DEFAULT_SUBTABS[id], { content: $('s-content') });
    if (id === 'appearance' && gearTabs) gearTabsApi = gearTabs();
  }
}

const line = () => h('div', { class: 'set-msg', hidden: true });
const actionButton = (label, onClick, attrs = {}) => {
  const btn = h('button', { type: 'button', class: 'btn-sm', ...attrs }, label);
  btn.addEventListener('click', onClick);
  return btn;
};

customBuilders.quick = (card) => {
  card.classList.add('is-strip');
  const showcase = actionButton('展示搭配', () => applySettingsPatch({ showcaseMode: !offUnlessTrue(state.config.showcaseMode) }), { class: 'pill' });
  const dock = actionButton('立即贴边', () => sendPetAction('toggle_edge_dock'), { class: 'pill' });
  let sleepyAtPress = false;
  const nap = actionButton('切换打盹', () => sendPetAction(sleepyAtPress ? 'wake_pet' : 'sleep_pet'), { class: 'pill' });
  nap.addEventListener('pointerdown', () => { sleepyAtPress = state.runtime.mode === 'sleepy'; });
  nap.addEventListener('keydown', () => { sleepyAtPress = state.runtime.mode === 'sleepy'; });
  const msg = line();
  const reset = actionButton('重置位置', () => runAction('reset_pet_position', undefined, msg, '重置位置失败'), { class: 'pill' });
  card.append(h('div', { class: 'pill-group' }, showcase, dock, nap, reset), msg);
  controls.addRenderer((c) => {
    const on = offUnlessTrue(c.showcaseMode);
    showcase.classList.toggle('active', on);
    showcase.setAttribute('aria-pressed', String(on));
    const docked = Boolean(state.runtime.edgeDocked);
    dock.textContent = docked ? '退出贴边' : '立即贴边';
    dock.classList.toggle('active', docked);
    const sleepy = state.runtime.mode === 'sleepy';
    nap.textContent = sleepy ? '唤醒伙伴' : '切换打盹';
    nap.classList.toggle('active', sleepy);
  });
};

customBuilders.species = (card) => {
  const seriesRow = h('div', { class: 'series-row' });
  const count = h('span', { class: 'set-badge', id: 'skin-count' });
  const list = h('div', { class: 'skin-list', id: 'skin-list' });
  const map = new Map();
  let signature = '';
  const fades = () => {
    const room = list.scrollHeight - list.clientHeight;
    list.classList.toggle('has-top-fade', room > 2 && list.scrollTop > 2);
    list.classList.toggle('has-bottom-fade', room - list.scrollTop > 2);
  };
  // Geometry is read in the next frame, never forcing a layout in the middle of a render.
  let geometryFrame = 0;
  let scrollToSkin = null;
  const afterLayout = () => {
    if (geometryFrame) return;
    geometryFrame = requestAnimationFrame(() => {
      geometryFrame = 0;
      if (scrollToSkin) scrollToSkin.scrollIntoView?.({ block: 'nearest' });
      scrollToSkin = null;
      fades();
    });
  };
  list.addEventListener('scroll', fades);
  window.addEventListener('resize', fades);
  for (const s of ANIMAL_SERIES) {
    const btn = actionButton(`${s.icon} ${s.name}`, () => {
      if (state.skinSeries === s.id) return;
      state.skinSeries = s.id;
      signature = '';
      applySettingsPatch({ skin: s.defaultSkin });
    }, { class: 'series-btn', dataset: { series: s.id } });
    seriesRow.append(btn);
  }
  const importBtn = actionButton('导入皮肤包', () => $('s-skin-file-input')?.click(), { id: 's-btn-import-skin' });
  const libraryBtn = actionButton('皮肤库 (0)', () => openSkinsModal(), { id: 's-btn-open-skins', hidden: true });
  const fileInput = h('input', { type: 'file', id: 's-skin-file-input', accept: '.pavoskin,application/json', multiple: true, hidden: true });
  fileInput.addEventListener('change', () => skinImport?.inspectAndConfirmSkinFiles(fileInput.files));
  const skinMsg = h('div', { class: 'set-msg', id: 's-skin-import-msg', hidden: true });
  card.append(seriesRow, h('div', { class: 'set-row' }, h('span', { class: 'set-label' }, '皮肤'), count), list,
    h('div', { class: 'skin-import-row' }, importBtn, libraryBtn, h('span', { class: 'set-tip' }, '支持拖入 .pavoskin'), fileInput), skinMsg);
  controls.addRenderer((c) => {
    const series = getSeriesForSkin(c.skin);
    const seriesChanged = state.skinSeries !== series;
    state.skinSeries = series;
    for (const btn of seriesRow.children) btn.classList.toggle('active', btn.dataset.series === series);
    const skins = getSkinsForSeries(series).map((s) => ({ ...s, description: s.description || BUILTIN_SKIN_DESCRIPTIONS[s.id] || '' }));
    const many = skins.length > 1;
    let moved = list.hidden !== !many;
    list.hidden = !many;
    count.hidden = !many;
    count.textContent = `共 ${skins.length} 款`;
    const sig = skinListSignature(series, skins);
    if (sig !== signature) {
      const keep = seriesChanged ? 0 : list.scrollTop;
      signature = sig;
      renderSkinButtonsList(list, skins, map, { customTag: true, onSelect: (skin) => applySettingsPatch({ skin: skin.id }) });
      if (!seriesChanged) list.scrollTop = keep;
      else scrollToSkin = map.get(c.skin) || null;
      moved = true;
    }
    for (const [id, btn] of map) btn.classList.toggle('active', id === c.skin);
    libraryBtn.hidden = state.customSkins.length === 0;
    libraryBtn.textContent = `皮肤库 (${state.customSkins.length})`;
    // Only a rebuilt or shown list changes its fades; a render that leaves it alone reads no geometry.
    if (moved) afterLayout();
  });
};

// Outline palette under the outline switch, then the eye editor.
customBuilders.lookEditors = (card) => {
  const sw = card.querySelector('.switch-btn[data-key="petOutline"]')?.closest('.set-row');
  const outline = colorEditors.outlinePalette();
  if (sw) sw.after(outline);
  else card.append(outline);
  eyeSelects = colorEditors.eyeEditor();
  card.append(eyeSelects.root);
};

// The page's dropdowns: one group, small triggers, colour badges for the eye and gear presets.
// The badge renderer needs the appearance tab's selects, so it is made once they exist.
let badgeRenderer = null;
function renderSelectBadge(...args) {
  if (!badgeRenderer && eyeSelects) {
    badgeRenderer = createSelectVisualBadgeRenderer({
      getConfig: () => state.config, eyePresetSel: eyeSelects.colorSel,
      deskPresetSel: gearSelects.kbm, gpPresetSel: gearSelects.gamepad, tbPresetSel: gearSelects.tablet,
    });
  }
  return badgeRenderer ? badgeRenderer(...args) : null;
}
function enhanceSelects() {
  selectGroup ||= createCustomSelectGroup({ containerSelector: '.set-card', renderBadge: renderSelectBadge });
  for (const sel of document.querySelectorAll('#s-panels select')) {
    selectGroup.enhance(sel, { size: 'sm', compact: sel.dataset.key === 'waterIntervalMin' || sel.id === 's-cursor-pinned-sel' });
  }
}

// The cursor card; its panel and the cursor art come with the later modules (the panel runs only while shown).
let cursorCardEl = null;
let cursorPanel = null;
customBuilders.cursor = (card) => { cursorCardEl = later.buildCursorCard(card); };
const cursorPanelVisible = () => document.visibilityState !== 'hidden' && frame?.activeTab() === 'cursor';
function mountCursorPanel() {
  if (cursorPanel || !later.mountCursorSkinPanel || !cursorCardEl) return;
  cursorPanel = later.mountCursorSkinPanel({
    rootEl: cursorCardEl, getConfig: () => state.config, getSkinById, onPatchConfig: applySettingsPatch,
    onRestoreSystemCursors: () => sendPetAction('restore_system_cursors'),
    onForceDisableNative: () => {
      if (!isShellDesktop()) return;
      try { Promise.resolve(invoke('disable_cursor_skin')).catch(noop); } catch { /* the pet page still withdraws it */ }
    },
    showToast: (text) => toast.show(text), isPanelVisible: cursorPanelVisible,
  });
  cursorPanel.setVisible(cursorPanelVisible());
  selectGroup?.syncAll();
}

customBuilders.mood = (card) => {
  const summary = h('span', { class: 'set-badge', id: 'mood-summary' });
  const meterText = h('span', { id: 'mood-meter-text' });
  const bar = h('span', { class: 'meter-fill', id: 'mood-meter-fill' });
  const meter = h('div', { class: 'mood-meter', id: 'mood-meter' }, meterText, h('span', { class: 'meter-bar' }, bar));
  const locked = h('div', { class: 'set-box', id: 'mood-locked' }, h('b', {}, '佛系淡定'), h('span', {}, '情绪绝对稳定'));
  const tip = tipIcon('', { id: 'mood-tip' });
  const flip = actionButton('预览摔键盘', () => sendPetAction('demo_keyboard_flip'));
  const calm = actionButton('顺毛消气', () => sendPetAction('calm_cat'));
  const pills = h('div', { class: 'pill-group', id: 'temperament-pills' });
  for (const t of PET_TEMPERAMENT_PRESETS) {
    pills.append(actionButton(t.label, () => {
      const species = getSeriesForSkin(state.config.skin);
      if (LOCKED_TEMPERAMENT_SPECIES.has(species)) return;
      const map = normalizePetTemperaments({ ...state.config.petTemperaments, [species]: t.id }, state.config.catTemperament);
      applySettingsPatch({ petTemperaments: map, catTemperament: map.cat });
    }, { class: 'pill', dataset: { value: t.id } }));
  }
  card.querySelector('.set-card-title').append(summary, tip);
  card.append(locked, pills, meter, h('div', { class: 'pill-group' }, flip, calm));
  controls.addRenderer((c) => {
    const p = resolvePetPersonality(c.skin, c);
    pills.hidden = p.locked;
    for (const btn of pills.children) btn.classList.toggle('active', !p.locked && btn.dataset.value === p.mode);
    const level = Math.max(0, Math.min(100, Math.round(Number(state.runtime.anger) || 0)));
    const angry = Boolean(state.runtime.isAngry) && p.canAnger;
    locked.hidden = !p.locked;
    meter.hidden = p.locked || !p.canAnger;
    if (p.locked) summary.textContent = '佛系淡定';
    else if (p.mode === 'gentle') summary.textContent = '温顺 · 开心模式';
    else if (angry) summary.textContent = `${p.label} · 生气 ${level}%`;
    else summary.textContent = level >= 35 ? `${p.label} · 烦躁 ${level}%` : `${p.label} · 平静`;
    meterText.textContent = `${angry ? '生气中' : level >= 45 ? '有点烦' : '平静'} · ${level}%`;
    bar.style.width = `${level}%`;
    tooltips.setTip(tip, `${p.desc}${p.species === 'cat' && p.mode === 'feisty' ? '（连戳尾巴也会生气）' : ''}；点按头部可抚摸消气，长按拖拽挪位。`);
    flip.hidden = !p.allowKeyboardFlip;
    calm.disabled = level === 0;
  });
};

const GEAR_NOTES = {
  gamepad: '已自动在桌面临时展示 3D 手柄预览效果；切回键鼠或关闭设置即恢复。',
  tablet: '已自动在桌面居中临时展示 3D 数位板与右手压感笔；切回键鼠或关闭设置即恢复。',
};

function gearSummary(c) {
  const label = (list, id) => list.find((p) => p.id === id && id !== 'auto')?.label;
  if (state.gearSubtab === 'gamepad') return c.gamepadThemePreset === 'custom' ? '自定义手柄' : label(GAMEPAD_THEME_PRESETS, c.gamepadThemePreset) || '跟随键鼠';
  if (state.gearSubtab === 'tablet') return c.tabletThemePreset === 'custom' ? '自定义数位板' : label(TABLET_THEME_PRESETS, c.tabletThemePreset) || '跟随键鼠';
  return c.deskThemePreset === 'custom' ? '自定义键鼠' : label(DESK_THEME_PRESETS, c.deskThemePreset) || '跟随皮肤';
}

// A worn creative or shop keyboard overrides the keyboard colours below; the shop logic owns that key.
function keyboardThemeBanner(pane) {
  const tag = h('span', { class: 'set-badge' });
  const text = h('span', { class: 'kb-banner-text' });
  const back = actionButton('切回默认', () => {
    state.config.deskKeyboardTheme = 'kb_default';
    renderSettings();
    safeEmit('shop-equip-keyboard', { keyboardId: 'kb_default' });
    toast.show('已切回默认键盘，恢复设置页键鼠配色与材质');
  }, { id: 's-kb-theme-reset' });
  const shop = actionButton('去商店换 ›', async () => {
    const keyboardId = typeof state.config.deskKeyboardTheme === 'string' && state.config.deskKeyboardTheme ? state.config.deskKeyboardTheme : 'kb_default';
    if (await openWindow('open_shop_window', './shop.html')) setTimeout(() => safeEmit('shop-focus-item', { keyboardId }), 120);
  }, { class: 'btn-link' });
  const banner = h('div', { class: 'set-box kb-theme-banner', id: 's-kb-theme-banner' }, h('div', {}, tag, text), h('div', { class: 'pill-group' }, back, shop));
  controls.addRenderer((c) => {
    const id = typeof c.deskKeyboardTheme === 'string' ? c.deskKeyboardTheme : 'kb_default';
    const custom = resolveCustomKeyboard(id);
    const theme = custom || id === 'kb_default' || !isValidKeyboardThemeId(id) ? null : getKeyboardThemeById(id);
    const name = custom ? custom.name : theme?.name;
    const on = Boolean(name);
    banner.hidden = !on;
    pane.classList.toggle('is-kb-overridden', on);
    if (!on) return;
    tag.textContent = custom ? '创意键盘' : '商店主题';
    text.textContent = `当前正佩戴「${name}」，下方键盘配色暂被覆盖（鼠标颜色仍生效）`;
  });
  return banner;
}

let gearTabs = null;
const gearSelects = {};
const gearPaneFills = new Map();
let firstRenderDone = false;
// Builds the gear panes of `ids` not built yet; true when it built one.
function fillGearPanes(ids) {
  let built = false;
  for (const id of ids) {
    const fill = gearPaneFills.get(id);
    if (!fill) continue;
    gearPaneFills.delete(id);
    fill();
    built = true;
  }
  return built;
}
customBuilders.gear = (card, section) => {
  const summary = h('span', { class: 'set-badge', id: 'gear-summary' });
  card.querySelector('.set-card-title').append(summary);
  const strip = h('div', { class: 'panel-subtabs', role: 'tablist', dataset: { subtabGroup: 'gear' } });
  const panes = [];
  for (const [id, label, key, presets, title] of [
    ['kbm', '键鼠', 'deskThemePreset', DESK_THEME_PRESETS, '键鼠主题'],
    ['gamepad', '手柄', 'gamepadThemePreset', GAMEPAD_THEME_PRESETS, '手柄主题'],
    ['tablet', '数位板', 'tabletThemePreset', TABLET_THEME_PRESETS, '数位板主题'],
  ]) {
    strip.append(h('button', { type: 'button', class: 'panel-subtab-btn', role: 'tab', dataset: { subtab: id } }, label));
    const sel = h('select', { id: `s-${id === 'kbm' ? 'desk' : id === 'gamepad' ? 'gp' : 'tb'}-preset-sel`, dataset: { key } }, ...presets.map((p) => h('option', { value: p.id }, p.label)), h('option', { value: 'custom' }, '自定义配色…'));
    sel.addEventListener('change', () => applySettingsPatch(gearPresetPatch(id, state.config, sel.value)));
    gearSelects[id] = sel;
    controls.addRenderer((c) => { sel.value = [...presets.map((p) => p.id), 'custom'].includes(c[key]) ? c[key] : 'auto'; });
    const pane = h('div', { class: 'panel-subpane', dataset: { subpane: id } }, controls.row(title, sel));
    if (id === 'kbm') pane.prepend(keyboardThemeBanner(pane));
    // A pane's colour drawer and controls are built when it is first shown, or after the first frame.
    gearPaneFills.set(id, () => {
      pane.append(colorEditors.gearDrawer(id));
      if (GEAR_NOTES[id]) pane.append(h('div', { class: 'set-tip' }, GEAR_NOTES[id]));
      for (const c of section.gearPanes[id]) pane.append(controls.build(c));
    });
    panes.push(pane);
  }
  card.append(strip, ...panes);
  controls.addRenderer((c) => { summary.textContent = gearSummary(c); });
  gearTabs = () => initSubtabs(card, 'gear', 'kbm', {
    onSelect: (id) => {
      if (fillGearPanes([id]) && firstRenderDone) renderSettings();
      closeColorPicker(true);
      selectGroup?.closeAll();
      state.gearSubtab = id;
      summary.textContent = gearSummary(state.config);
      updateGearPreview();
    },
  });
};

customBuilders.pomo = (card) => {
  const clock = h('div', { class: 'pomo-clock', id: 'pomo-clock' });
  const badge = h('span', { class: 'pomo-badge', id: 'pomo-badge' });
  const day = h('span', { class: 'set-badge', id: 'pomo-day' });
  const main = actionButton('开始专注', () => sendPetAction('pomo_toggle'), { id: 'pomo-main', class: 'btn-primary' });
  const skip = actionButton('跳过', () => sendPetAction('pomo_skip'), { id: 'pomo-skip' });
  const reset = actionButton('重置', () => sendPetAction('pomo_reset'), { id: 'pomo-reset' });
  const water = actionButton('休息一下', () => sendPetAction('trigger_water'), { id: 'pomo-water' });
  const hint = h('div', { class: 'set-tip', id: 'pomo-star-hint' });
  const fold = h('span', { class: 'set-badge', id: 'pomo-fold-summary' });
  card.querySelector('.set-card-title').append(fold);
  // The clock as the pet draws it over its head, in the chosen look; redrawn only when that look or the time changes.
  const preview = h('div', { class: 'pomo-clock-preview', id: 'pomo-clock-preview' });
  let previewKey = '';
  card.append(h('div', { class: 'pomo-head' }, clock, preview, h('div', {}, badge, day)), h('div', { class: 'pill-group' }, main, skip, reset, water), hint);
  controls.addRenderer((c) => {
    const t = pomodoroTexts(state.runtime, c);
    clock.textContent = t.clock;
    const look = { style: c.pomoClockStyle, colorMode: c.pomoClockColorMode, customColor: c.pomoClockCustomColor, reduceMotion: c.reduceMotion === true };
    const key = JSON.stringify([t.clock, t.look, look]);
    if (key !== previewKey) {
      previewKey = key;
      preview.innerHTML = later.renderElectronicClockSVG(t.clock, t.look, true, look);
    }
    badge.textContent = t.badge.text;
    badge.className = `pomo-badge ${t.badge.cls}`.trim();
    day.textContent = t.day;
    main.textContent = t.main;
    skip.disabled = t.idle;
    reset.disabled = t.idle;
    water.textContent = t.water;
    const minutes = Number(c.pomoFocusMin) || 25;
    const bonus = minutes >= POMO_MIN_STAR_MINUTES ? Math.min(POMO_MAX_STARS_PER_ROUND, Math.floor(minutes / 5) * POMO_STARS_PER_5_MIN) : 0;
    hint.textContent = bonus > 0 ? `自然完成本轮可获 +${bonus} ✦（满 10 分钟起每 5 分钟 +4 ✦，跳过不发星）` : '不足 10 分钟仅计时不发星（满 10 分钟起每 5 分钟 +4 ✦，防止短时刷星）';
    hint.classList.toggle('is-warn', bonus <= 0);
    fold.textContent = pomodoroSummary(c);
  });
};

let offWork = null;
customBuilders.offwork = (card, section) => {
  const state2 = h('span', { class: 'switch-state' });
  const sw = h('button', { type: 'button', class: 'switch-btn', dataset: { key: 'offWorkEnabled' } }, h('span', { class: 'switch-knob' }), state2);
  const hint = h('span', { class: 'set-tip', id: 'offwork-hint' });
  const preview = actionButton('预览庆祝', () => {
    offWork.flush();
    sendPetAction('preview_off_work');
  }, { id: 'offwork-preview' });
  const body = h('div', { class: 'offwork-body', id: 'offwork-body' }, ...section.body.map((c) => controls.build(c)), preview);
  // Also run by hand after a quiet commit, which leaves the focused chip as it is.
  const paint = (c) => {
    const on = c.offWorkEnabled === true;
    sw.classList.toggle('active', on);
    sw.setAttribute('aria-pressed', String(on));
    state2.textContent = on ? '已开启' : '已关闭';
    hint.textContent = on ? `已设 ${later.offWorkTimesOfConfig(c).length}/${later.OFF_WORK_MAX_TIMES} 个时段` : '修改或添加时间将自动开启';
    body.hidden = !on;
  };
  offWork = later.createOffWorkEditor({
    getConfig: () => state.config, applySettingsPatch,
    broadcast: (patch) => { mergePatch(state.config, patch); safeEmit('apply-config', patch); },
    onQuietCommit: () => paint(state.config),
  });
  sw.addEventListener('mousedown', (e) => { if (offWork.editing()) e.preventDefault(); });
  sw.addEventListener('click', () => {
    const pending = offWork.takePending();
    const patch = { offWorkEnabled: state.config.offWorkEnabled !== true };
    if (pending) Object.assign(patch, { offWorkTimes: pending, offWorkTime: pending[0] });
    applySettingsPatch(patch);
  });
  card.append(controls.row('下班时间提醒', sw), offWork.root, hint, body);
  controls.addRenderer((c) => {
    paint(c);
    offWork.render(c);
  });
};

customBuilders.weather = (card) => {
  const icon = h('span', { class: 'w-icon' });
  const main = h('div', { class: 'w-main' });
  const sub = h('div', { class: 'w-sub' });
  const refresh = actionButton('刷新', () => sendPetAction('refresh_weather'));
  const body = h('div', { class: 'set-box weather-box' }, h('div', { class: 'weather-line' }, icon, h('div', {}, main, sub), refresh));
  card.append(body);
  controls.addRenderer((c) => {
    later.renderWeatherCard({ body, icon, main, sub, refresh }, state.runtime.weather, c);
    body.hidden = c.weatherEnabled !== true;
  });
};

customBuilders.snow = (card) => {
  const pill = h('span', { class: 'set-badge', id: 'snow-status' });
  const hint = h('span', { id: 'snow-auto-hint' });
  const turnOn = actionButton('开启实时天气', () => applySettingsPatch({ weatherEnabled: true }));
  const hintRow = h('div', { class: 'set-tip', id: 'snow-auto-row' }, hint, turnOn);
  const clearBtn = actionButton('一键清雪', () => sendPetAction('clear_snow'), { id: 'snow-clear' });
  card.querySelector('.set-card-title').append(pill);
  card.append(hintRow, clearBtn);
  controls.addRenderer((c) => {
    const s = snowStatus(c, state.runtime);
    pill.textContent = s.text;
    pill.className = `set-badge ${s.cls}`.trim();
    const auto = c.snowMode === 'auto';
    hintRow.hidden = !auto;
    if (auto) {
      const t = later.snowAutoTexts(state.runtime.weather, c);
      hint.textContent = t.hint;
      turnOn.hidden = !t.offerWeather;
    }
    clearBtn.disabled = !state.runtime.snow?.active;
  });
};

customBuilders.snowCompanions = (card) => {
  const editor = later.createSnowCompanionsEditor({
    getConfig: () => state.config, getRuntime: () => state.runtime, applySettingsPatch,
    addRenderer: (fn) => controls.addRenderer(fn), buildControl: (c) => controls.build(c),
  });
  card.append(editor.head, editor.body);
};

customBuilders.music = (card) => {
  const pill = h('span', { class: 'set-badge', id: 'music-status' });
  const hint = h('div', { class: 'set-tip', id: 'music-hint' });
  card.querySelector('.set-card-title').append(pill);
  card.append(hint);
  controls.addRenderer((c) => {
    const s = musicRhythmStatus(c, state.runtime.musicRhythm);
    pill.textContent = s.pill;
    pill.className = `set-badge ${s.cls}`.trim();
    hint.textContent = s.hint;
    pill.hidden = c.musicRhythmEnabled !== true;
  });
};

customBuilders.games = (card) => {
  const fishText = h('span', { class: 'set-badge', id: 'fishing-card-text' });
  const fishing = actionButton('打开 2D 钓鱼窗', () => openWindow('open_fishing_overlay', './fishing.html?preview=1'), { id: 'btn-open-fishing' });
  const aquarium = actionButton('水族馆与图鉴', () => openWindow('open_aquarium_window', './aquarium.html?demo=1'));
  const restaurant = actionButton('打开烟火小馆', () => openWindow('toggle_restaurant_overlay', './restaurant.html?preview=1'));
  const rhythm = actionButton('打开喵呜音浪', () => openWindow('toggle_rhythm_overlay', './rhythm.html?preview=1'));
  card.append(h('div', { class: 'set-row' }, fishing, fishText), h('div', { class: 'pill-group' }, aquarium, restaurant, rhythm));
  controls.addRenderer((c) => {
    const f = state.runtime.fishing || {};
    const found = Number.isFinite(f.discoveredCount) ? f.discoveredCount : Object.keys(isPlainObject(f.speciesRecords) ? f.speciesRecords : {}).length;
    const used = Number(f.daily?.used) || 0;
    const cap = Math.max(1, Number(f.daily?.cap) || 100);
    const total = Math.max(1, Number(f.totalSpeciesCount) || 100);
    fishText.textContent = `图鉴 ${found}/${total} · 今日 ${used}/${cap}✦`;
    const combo = c.hotkeys && c.hotkeys.toggleFishing;
    fishing.title = c.hotkeysEnabled !== false && combo ? `打开/关闭 2D 钓鱼窗（快捷键 ${comboLabel(combo)}）` : '打开 2D 钓鱼窗';
  });
};

function gearLink(gear) {
  return actionButton('自定义配色 →', () => {
    frame.switchTab('appearance', { fromDirection: -1, manual: true });
    gearTabsApi?.select(gear, { store: true });
    setTimeout(() => $('card-gear')?.scrollIntoView({ behavior: 'smooth', block: 'center' }), 60);
  }, { class: 'btn-link' });
}

customBuilders.gamepad = (card) => {
  const badge = h('span', { class: 'set-badge', id: 'gamepad-badge' });
  const tip = tipIcon('', { id: 'gamepad-tip' });
  card.querySelector('.set-card-title').append(badge, tip, gearLink('gamepad'));
  controls.addRenderer((c) => {
    const pad = state.runtime.gamepad;
    badge.textContent = gamepadBadge(c, pad);
    const mode = c.gamepadMode === 'off' || c.gamepadMode === 'force' ? c.gamepadMode : 'auto';
    let text = '全平台原生支持 Xbox / PlayStation / Switch Pro / 蓝牙及三方 HID 手柄后台全局检测，全屏游玩无需聚焦即可自动切换并实时联动。';
    if (mode === 'off') text = '已关闭手柄后台监听；开启「自动检测」后，动一下手柄即可自动切为 3D 手柄陪伴。';
    else if (mode === 'force') text = '已开启常驻展示，未插手柄时也能展示你自定义的 3D 手柄配色与样式。';
    else if (pad?.connected) {
      const layout = pad.layout === 'playstation' ? 'PlayStation' : pad.layout === 'switch' ? 'Switch' : 'Xbox';
      text = `已识别控制器（${layout} 布局）· 推摇杆或按键即同步 3D 动作，敲键鼠平滑切回键盘。`;
    }
    tooltips.setTip(tip, text);
  });
};

customBuilders.tablet = (card) => {
  const badge = h('span', { class: 'set-badge', id: 'tablet-badge' });
  const tip = tipIcon('', { id: 'tablet-tip' });
  card.querySelector('.set-card-title').append(badge, tip, gearLink('tablet'));
  controls.addRenderer((c) => {
    badge.textContent = tabletBadge(c, state.runtime.tablet);
    const mode = c.tabletMode === 'off' || c.tabletMode === 'force' ? c.tabletMode : 'auto';
    tooltips.setTip(tip, {
      off: '已关闭数位板模式；开启「自动检测」可自动感应数位板落笔，选「常驻开启」用普通鼠标也能陪你画画。',
      force: '独立居中大画板（无键盘）：右手握 3D 压感笔跟随光标作画（小蜘蛛用前蛛腿直绘），左手搭板边快捷键区自动响应快捷键。',
      auto: '独立居中大画板（无键盘）：自动感应 Wacom / 绘王 / XP-Pen 压感笔，按快捷键不退出绘画，停笔改用鼠标或打字后平滑切回键鼠。',
    }[mode]);
  });
};

customBuilders.fileDrop = (card) => {
  card.id = 's-file-drop-card';
  const badge = h('span', { class: 'set-badge', id: 'file-shelf-hotkey' });
  card.querySelector('.set-card-title').append(badge);
  // Files cannot be dragged from an unelevated file manager into an elevated pet.
  const uipi = h('div', { class: 'set-tip is-warn', id: 's-recycle-uipi-hint', hidden: true },
    '当前以管理员权限运行：受 Windows 安全隔离（UIPI）限制，普通资源管理器无法直接拖文件进桌宠；可关闭「窗口场景 → 管理员模式」恢复拖放。');
  card.append(uipi);
  controls.addRenderer((c) => {
    badge.textContent = comboLabel(c.hotkeys?.toggleFileShelf || 'Mod+Alt+KeyG');
    uipi.hidden = state.recycleEnv?.uipiBlocked !== true;
  });
};

// The elevation display comes with the window tab's modules; its banner sits above every tab.
let privilegeCards = null;
function privilege() {
  if (privilegeCards) return privilegeCards;
  privilegeCards = later.createPrivilegeCards({
    getPrivilege: () => state.privilege, getConfig: () => state.config, getPassthrough: () => state.gamePassthrough,
    invoke: (cmd, args) => Promise.resolve().then(() => invoke(cmd, args)), render: renderSettings, refreshAutostart, tipIcon,
  });
  controls.addRenderer(() => privilegeCards.render());
  return privilegeCards;
}
customBuilders.game = (card) => privilege().fillGameCard(card);
customBuilders.onTop = (card) => card.append(privilege().onTopHint());
customBuilders.notesDisplay = (card) => later.buildNotesDisplay({
  card, addRenderer: (fn) => controls.addRenderer(fn), tipIcon, setTip: (el, text) => tooltips.setTip(el, text),
  getSeries: (c) => getSeriesForSkin(c.skin),
});

const STREAM_TAIL = '与上方「窗口置顶」相互独立，请勿最小化；玩全屏游戏若挡画面或丢鼠标，可手动关闭「窗口置顶」，';
// The background box: the preset row and its tip, shown while stream capture is on.
customBuilders.stream = (card) => {
  const tip = tipIcon('', { id: 'stream-tip' });
  const box = h('div', { class: 'set-box', id: 'stream-box' });
  const row = card.querySelector('[data-key="streamBgPreset"]').closest('.set-row');
  row.replaceWith(box);
  row.querySelector('.set-label').append(' ', tip);
  box.append(row);
  controls.addRenderer((c) => {
    box.hidden = !offUnlessTrue(c.streamCaptureMode);
    if (c.streamBgPreset === 'transparent') {
      tooltips.setTip(tip, `OBS / macOS 选「窗口采集 → 帕维」直接透明叠加（黑底请换绿/蓝幕）。${STREAM_TAIL}并在采集源勾选「捕获光标」。`);
    } else {
      const preset = STREAM_BG_PRESETS.find((p) => p.id === c.streamBgPreset && p.id !== 'transparent');
      tooltips.setTip(tip, `${preset ? preset.desc : '纯色背景抠图'} · ${STREAM_TAIL}建议游戏切无边框并在 OBS / 直播伴侣勾选「捕获光标」。`);
    }
  });
};

customBuilders.autostart = (card) => {
  const msg = line();
  const btn = h('button', { type: 'button', class: 'toggle-btn', id: 'btn-autostart' }, '开机自启');
  btn.addEventListener('click', async () => {
    if (state.busy.autostart || !state.autostart.supported) return;
    state.busy.autostart = true;
    renderSettings();
    const out = await runAction('set_autostart_enabled', { enabled: !state.autostart.enabled }, msg, '切换开机自启动失败');
    if (out.ok && typeof out.value?.enabled === 'boolean') Object.assign(state.autostart, out.value);
    state.busy.autostart = false;
    renderSettings();
  });
  card.append(btn, msg);
  controls.addRenderer(() => {
    btn.hidden = state.autostart.supported !== true;
    card.hidden = btn.hidden && msg.hidden;
    btn.disabled = state.busy.autostart;
    btn.classList.toggle('active', Boolean(state.autostart.enabled));
    btn.textContent = state.busy.autostart ? '设置中…' : '开机自启';
  });
};

// The hotkey editor: one recordable row per action; its patches go out like every other edit, and its summary
// is the panel's subtitle.
let hotkeys = null;
customBuilders.hotkeys = (card, section, meta) => {
  const enabled = h('input', { type: 'checkbox', id: 's-hotkeys-enabled' });
  const reset = h('button', { type: 'button', class: 'btn-sm', id: 's-hotkeys-reset' }, '恢复默认');
  const list = h('div', { class: 'hotkey-list', id: 's-hotkey-list' });
  const hint = h('p', { class: 'set-tip is-hidden', id: 's-hotkey-hint' });
  card.append(h('div', { class: 'set-row' }, h('label', { class: 'set-check' }, enabled, h('span', {}, '启用全局快捷键')), reset), list, hint);
  hotkeys = later.createHotkeysController({
    isMac: /Mac/i.test(navigator.platform || ''), listEl: list, hintEl: hint, metaEl: meta, enableCheckbox: enabled, resetButton: reset,
    getConfig: () => state.config, pushConfig: applySettingsPatch, onStartRecording: (id) => hotkeys.beginRecordingForAction(id),
  });
  controls.addRenderer(() => hotkeys.renderHotkeysUI());
};

customBuilders.help = (card) => {
  const click = (id) => () => $(id)?.click();
  card.append(h('div', { class: 'pill-group' },
    actionButton('社区交流群', click('s-btn-community-group')),
    actionButton('前往官网', click('s-link-site')),
    actionButton('版本更新详情', click('s-btn-changelog')),
    actionButton('打开使用教程', click('s-link-guide')),
    actionButton('检查新版本', click('s-btn-check-update'))));
};

// The sync tab: the guest card while signed out, the cloud cards while signed in; syncTab.js renders both.
customBuilders.guest = (card) => {
  card.id = 's-sync-guest-card';
  const signIn = h('button', { type: 'button', class: 'btn-sm btn-primary', id: 's-pref-sync-login-btn' }, '登录帕维账号');
  const rule = (tag, text) => h('div', { class: 'sync-rule' }, h('span', { class: 'set-badge' }, tag), h('span', {}, text));
  card.append(
    rule('自动', '星星余额、已购装扮、小游戏进度与皮肤库登录后自动同步。'),
    rule('手动', '当前形象、装扮穿戴、配色与设置按设备独立保存，仅在手动上传或拉取时同步。'),
    rule('本地', '动物便签、工作复盘与文件暂存袋始终只保存在本机。'),
    signIn);
};

// The signed-in stack: the automatic sync card and the manual card of cosmetics and settings.
customBuilders.cloud = (card) => {
  card.id = 's-sync-authed-stack';
  card.className = 'sync-authed-stack';
  card.hidden = true;
  const scopeRow = (id, label, desc, checked, stampId) => h('div', { class: 'set-row sync-scope-row' },
    h('label', { class: 'sync-tick' }, h('input', { type: 'checkbox', id, ...(checked ? { checked: true } : {}) }), ` ${label}`),
    h('span', { class: 'set-tip sync-scope-desc' }, desc),
    h('span', { class: 's-ts', id: stampId }, '云端未上传'));
  const auto = h('div', { class: 'set-card', id: 'card-sync-auto' },
    h('h3', { class: 'set-card-title' }, '自动同步'),
    h('div', { class: 'set-row' },
      h('span', {}, '上次同步 ', h('span', { id: 's-sync-auto-time' }, '等待首次同步')),
      h('button', { type: 'button', class: 'btn-sm', id: 's-btn-sync-assets-now' }, '立即同步')),
    h('div', { class: 'set-tip' }, '星星余额、已购饰品、钓鱼（含鱼竿升级）、小馆与音游进度'));
  const prefs = h('div', { class: 'set-card', id: 'card-sync-prefs' },
    h('h3', { class: 'set-card-title' }, '手动同步 · 装扮与设置', h('span', { class: 'set-badge' }, '平时不自动同步')),
    scopeRow('s-pref-sync-cosmetics', '装饰穿戴', '当前宠物皮肤、饰品穿戴、猫眼描边与外设配色（皮肤库自动同步）', false, 's-pref-cosmetics-ts'),
    scopeRow('s-pref-sync-settings', '设置配置', '大小透明度、声音手感、快捷键、专注提醒与窗口行为', true, 's-pref-settings-ts'),
    h('div', { class: 'set-tip' }, '以上勾选仅决定下方上传/拉取范围，并仅在本机记住；窗口位置、开机自启、动物便签、工作复盘与文件暂存袋始终仅本地保存。多设备请均升级到最新版本以保持装扮独立。'),
    h('div', { class: 'pill-group' },
      h('button', { type: 'button', class: 'btn-sm', id: 's-btn-pref-upload' }, '上传到云端'),
      h('button', { type: 'button', class: 'btn-sm', id: 's-btn-pref-pull' }, '从云端拉取')),
    h('p', { class: 's-msg', id: 's-pref-sync-msg', hidden: true }));
  card.replaceChildren(auto, prefs);
};

let backupPanel = null;
customBuilders.backup = (card) => {
  const exportBtn = actionButton('导出备份', noop, { id: 'btn-export-backup' });
  const importBtn = actionButton('导入备份', noop, { id: 'btn-import-backup' });
  const chooser = h('input', { type: 'file', accept: '.json', id: 'backup-file-input', hidden: true });
  const msg = h('div', { class: 'set-msg', id: 'backup-msg', hidden: true });
  card.querySelector('.set-card-title').append(tipIcon('设置、商店星星与三款小游戏进度已自动双写至用户目录（~/.pawvella），重启、更新或卸载重装会自动恢复。此处可手动导出/导入 JSON 以便离线换机迁移。', { id: 'backup-tip' }));
  card.append(h('div', { class: 'pill-group' }, exportBtn, importBtn), chooser, msg);
  backupPanel = later.createBackupPanel({
    invoke, emit, isShell: isShellDesktop, getState: () => state, exportBtn, importBtn, chooser, line: msg,
  });
};

// ---- custom skin packages: confirmation sheet, library sheet, whole-window drop ----

let skinImport = null;
let skinMsgTimer = null;
function showSkinImportMsg(text, kind, ms) {
  const el = $('s-skin-import-msg');
  if (!el) return;
  clearTimeout(skinMsgTimer);
  el.textContent = text;
  el.className = `set-msg ${kind || ''}`.trim();
  el.hidden = false;
  if (ms > 0) skinMsgTimer = setTimeout(() => { el.hidden = true; }, ms);
}

async function refreshCustomSkins() {
  const list = await runQuiet('list_custom_skins');
  setCustomSkins(Array.isArray(list) ? list : []);
  renderSettings();
  if (!$('s-skins-modal').classList.contains('is-hidden')) skinImport.renderCustomSkinsModalList();
}

let cloudSkins = null;
function openSkinsModal() {
  skinImport.resetPendingDelete();
  messageHelpers.hideMsg($('s-skins-modal-msg'));
  skinImport.renderCustomSkinsModalList();
  $('s-skins-modal').classList.remove('is-hidden');
  cloudSkins.refresh(false);
}
function closeSkinsModal() {
  skinImport.resetPendingDelete();
  $('s-skins-modal').classList.add('is-hidden');
}

function mountSkinImport() {
  const speciesNames = Object.fromEntries(ANIMAL_SERIES.map((s) => [s.id, s.name]));
  skinImport = later.createSkinImportController({
    skinConfirmModal: $('s-skin-confirm-modal'), skinConfirmListEl: $('s-skin-confirm-list'), skinConfirmMsg: $('s-skin-confirm-msg'),
    btnSkinConfirmOk: $('s-btn-skin-confirm-ok'), btnSkinConfirmCancel: $('s-btn-skin-confirm-cancel'),
    btnImportSkin: $('s-btn-import-skin'), btnModalImportSkin: $('s-btn-modal-import-skin'), skinFileInput: $('s-skin-file-input'),
    skinsModal: $('s-skins-modal'), skinsModalMsg: $('s-skins-modal-msg'), customSkinsListEl: $('s-custom-skins-list'),
    getLatestSkinId: () => state.config.skin, getSpeciesDisplayName: (id) => speciesNames[id] || '猫咪', closeSkinsModal,
    refreshCustomSkins, setActiveSeriesAndRender: (species) => { state.skinSeries = species; renderSettings(); },
    pushConfig: applySettingsPatch, showSkinImportMsg, showMsg: (el, text, kind) => messageHelpers.showMsg(el, text, kind),
    hideMsg: (el) => messageHelpers.hideMsg(el), getCustomSkins: () => state.customSkins,
  });
  $('s-btn-skin-confirm-ok').addEventListener('click', () => skinImport.commitPendingSkinImports());
  for (const id of ['s-btn-skin-confirm-cancel', 's-skin-confirm-close']) $(id).addEventListener('click', () => skinImport.closeSkinConfirmModal());
  $('s-skin-confirm-modal').addEventListener('click', (e) => { if (e.target === e.currentTarget) skinImport.closeSkinConfirmModal(); });
  $('s-skins-modal-close').addEventListener('click', closeSkinsModal);
  $('s-skins-modal').addEventListener('click', (e) => { if (e.target === e.currentTarget) closeSkinsModal(); });
  $('s-btn-modal-import-skin').addEventListener('click', () => { closeSkinsModal(); $('s-skin-file-input').click(); });
  $('s-btn-skins-gallery').addEventListener('click', () => openExternalLink(`${PRODUCT_SITE}/gallery`, './gallery.html'));
  $('s-btn-skins-studio').addEventListener('click', () => openExternalLink(`${PRODUCT_SITE}/studio`, './studio.html'));
  $('s-btn-open-skins-dir').addEventListener('click', async () => {
    try { await invoke('open_custom_skins_dir'); } catch (err) { messageHelpers.showMsg($('s-skins-modal-msg'), errorText(err, '打开皮肤目录失败'), 'error'); }
  });
  cloudSkins = later.createCloudSkinsBlock({
    invoke: (cmd, args) => Promise.resolve().then(() => invoke(cmd, args)),
    showLine: (text, kind) => {
      if (text) messageHelpers.showMsg($('s-skins-modal-msg'), text, kind);
      else messageHelpers.hideMsg($('s-skins-modal-msg'));
    },
    reloadCustomSkins: refreshCustomSkins,
  });
  $('s-custom-skins-list').after(cloudSkins.root);
  later.bindWindowFileDrop({ overlay: $('s-skin-drop-overlay'), onFiles: (files) => skinImport.inspectAndConfirmSkinFiles(files) });
}

// ---- sheets of the update, changelog and community controllers ----

const appStatus = { appVersion: '2.0.0', updateUrl: PRODUCT_SITE };
const messageHelpers = {
  showMsg: (el, text, kind) => { el.textContent = text; el.className = `set-msg ${kind || ''}`.trim(); },
  hideMsg: (el) => { el.textContent = ''; el.className = 'set-msg is-hidden'; },
  openWebToolUrl: (url, fallback) => openExternalLink(url, fallback),
  showPortalToast: (text, ms) => toast.show(text, ms),
  hideTipPopover: () => tooltips.hide(),
};
let updateSheets = null;
let communitySheets = null;
function mountSystemSheets() {
  updateSheets = later.createUpdateAndPermissionController({
    updateBadge: $('s-update-badge'), btnCheckUpdate: $('s-btn-check-update'), updateModal: $('s-update-modal'),
    updCurVerEl: $('s-upd-cur-ver'), updNextVerEl: $('s-upd-next-ver'), updNotesEl: $('s-upd-notes'),
    updProgressWrap: $('s-upd-progress-wrap'), updProgressLabel: $('s-upd-progress-label'),
    updProgressPct: $('s-upd-progress-pct'), updProgressFill: $('s-upd-progress-fill'), updMsgEl: $('s-upd-msg'),
    btnInstallUpdate: $('s-btn-install-update'), btnUpdateModalClose: $('s-update-modal-close'),
    btnManualDownload: $('s-btn-manual-download'), permBanner: $('perm-banner'), permHintMsg: $('perm-hint-msg'),
    btnOpenPerm: $('btn-open-perm'), btnRecheckPerm: $('btn-recheck-perm'), getAppStatus: () => appStatus, ...messageHelpers,
  });
  communitySheets = later.createChangelogAndCommunityController({
    seenChangelogKey: 'pawvella_seen_changelog_ver', changelogListEl: $('s-changelog-list'),
    changelogModal: $('s-changelog-modal'), verDotEl: $('s-ver-dot'), btnChangelog: $('s-btn-changelog'),
    btnChangelogClose: $('s-changelog-close'), btnChangelogGuide: $('s-btn-changelog-guide'),
    btnCommunityGroup: $('s-btn-community-group'), btnCommunityModalClose: $('s-community-modal-close'),
    communityModal: $('s-community-modal'), communitySubEl: $('s-community-sub'), communityDotEl: $('s-community-dot'),
    communityQqCodeEl: $('s-community-qq-code'), btnCopyCommunityQq: $('s-btn-copy-community-qq'),
    communityQqBox: $('s-community-qq-box'), getStatus: () => appStatus, renderChangelogReleases, ...messageHelpers,
  });
  communitySheets.syncChangelogDot();
}

// A pending update opens its sheet; otherwise the same check the sidebar's "更新" link starts.
async function openUpdateSheet() {
  if (!updateSheets.hasPendingUpdate()) await updateSheets.syncCachedUpdate();
  if (updateSheets.hasPendingUpdate()) updateSheets.openUpdateModal();
  else $('s-btn-check-update').click();
}

// ---- rendering ----

function renderHeader() {
  const t = telemetry(state.runtime, ACTIONS_PER_STAR);
  $('s-tele-keys').textContent = t.keys;
  $('s-tele-clicks').textContent = t.clicks;
  $('s-tele-balance').textContent = t.stars;
  $('s-tele-progress').textContent = t.progress;
  $('s-tele-fill').style.width = t.fill;
}

function renderSettings() {
  state.stale = false;
  controls.render(state.config);
  renderHeader();
  const sub = $('panel-sub-companion');
  if (sub) sub.textContent = companionSummary(state.config, state.runtime);
}

function scheduleRender() {
  if (document.visibilityState === 'hidden') state.stale = true;
  else renderSettings();
}

function computeGearPreview() {
  if (document.visibilityState === 'hidden' || frame?.activeTab() !== 'appearance') return null;
  return state.gearSubtab === 'gamepad' || state.gearSubtab === 'tablet' ? state.gearSubtab : null;
}

function updateGearPreview() {
  const gear = computeGearPreview();
  if (gear === state.gearPreview) return;
  state.gearPreview = gear;
  safeEmit('desk-gear-preview', { gear });
}

// ---- start-up ----

// First the tab that opens, drawn alone; the other tabs and the rest of the start-up follow its first frame.
const subtabApis = {};
let gearTabsApi = null;
const frame = createTabFrame({
  tabs: TABS, content: $('s-content'), tabList: document.querySelector('.s-tablist'), indicator: document.querySelector('.s-tab-indicator'),
  hintTop: $('s-hint-top'), hintBottom: $('s-hint-bottom'), panels,
  onSwitch: (id) => {
    tooltips.hide();
    closeColorPicker(true);
    selectGroup?.closeAll();
    if (id !== 'system' && hotkeys?.isRecording()) hotkeys.stopHotkeyRecording();
    if (!panels.has(id) && panels.size && loadedTabs.has(id)) {
      buildPanels([id]);
      renderSettings();
    }
    cursorPanel?.setVisible(cursorPanelVisible());
    updateGearPreview();
  },
});
frame.restore();
if (!loadedTabs.has(frame.activeTab())) await loadTabModules([frame.activeTab()]);
buildPanels([frame.activeTab()]);
renderSettings();
// The rest waits for that frame, however late a loaded machine draws it; a hidden page draws none, so it goes
// on at once (and a page that stays without frames for a second goes on as well).
await new Promise((resolve) => {
  if (document.visibilityState === 'hidden') return resolve();
  const noFrame = setTimeout(resolve, 1000);
  requestAnimationFrame(() => setTimeout(() => { clearTimeout(noFrame); resolve(); }, 0));
});
firstRenderDone = true;
const [laterModules] = await Promise.all([loadLaterModules(), loadTabModules(TABS.map((t) => t.id))]);
fillGearPanes([...gearPaneFills.keys()]);
Object.assign(later, ...laterModules);
previewSounds = later.createPreviewSounds({ config: () => state.config });

buildPanels(TABS.map((t) => t.id));
$('s-panels').before(privilege().banner);
mountCursorPanel();
mountSystemSheets();
mountSkinImport();

// The account panel on the sidebar; the sync tab follows each status it reports.
const accountAdapters = later.createAccountAdapters();
let syncTab = null;
const account = later.createAccountController({
  triggerEl: $('s-sidebar-account'),
  variant: 'sidebar',
  placement: 'right-end',
  compact: true,
  supportsSync: true,
  adapters: accountAdapters,
  onAuthChange: (status) => {
    state.account.signedIn = status?.authenticated === true;
    syncTab?.setStatus(status);
  },
});
syncTab = later.bindSyncTab({ controller: account, adapters: accountAdapters });
syncTab.setStatus(account.getState());
controls.addRenderer(() => syncTab.render());
renderSettings();

// The stored shop state until the pet sends its own: what the header shows and a backup holds.
async function mergeShop(answer) {
  if (state.runtime.shop) return;
  let raw = answer;
  if (typeof raw === 'string') {
    try { raw = JSON.parse(raw); } catch { raw = null; }
  }
  if (!isPlainObject(raw)) return;
  const { sanitizeShopState } = await import('../engine/shopEconomy.js?v=1');
  if (state.runtime.shop) return;
  const shop = sanitizeShopState(cleanValue(raw));
  state.runtime.shop = cleanValue({
    stars: shop.stars, lifetimeStars: shop.lifetimeStars, actionProgress: shop.actionProgress, unlockedIds: shop.unlockedIds,
    actionsPerStar: ACTIONS_PER_STAR,
    equippedBySpecies: shop.equippedBySpecies, equippedKeyboardId: shop.equippedKeyboardId, equippedBubbleId: shop.equippedBubbleId,
    bubbleScales: shop.bubbleScales, accessoryColors: shop.accessoryColors, accessoryScales: shop.accessoryScales,
    accessoryMaterials: shop.accessoryMaterials,
  });
  scheduleRender();
}

// The autostart status, then the recycle environment that depends on the process it describes.
function refreshAutostart() {
  return runQuiet('get_autostart_status').then((s) => {
    if (isPlainObject(s) && typeof s.supported === 'boolean') { Object.assign(state.autostart, s); scheduleRender(); }
    return runQuiet('get_file_recycle_env');
  }).then((env) => {
    if (isPlainObject(env)) { state.recycleEnv = env; scheduleRender(); }
  });
}

function refreshStatuses() {
  runQuiet('get_input_privilege_status').then((s) => {
    if (isPlainObject(s) && typeof s.platform === 'string') { Object.assign(state.privilege, s); scheduleRender(); }
  });
  refreshAutostart();
  runQuiet('get_game_passthrough_state').then((v) => { state.gamePassthrough = v === true; scheduleRender(); });
}

function onPetState(payload) {
  if (!isPlainObject(payload)) return;
  const { config, ...rest } = payload;
  mergePatch(state.runtime, rest);
  if (isPlainObject(config)) state.config = mergePatch({}, config);
  scheduleRender();
}

// The store's records become renderer skins in the page's registry, which the skin look-ups read.
function setCustomSkins(list) {
  if (!Array.isArray(list)) return;
  state.customSkins = setRegistrySkins(list);
  scheduleRender();
}

async function startShell() {
  if (!isShellDesktop()) return;
  runQuiet('load_shop_state').then(mergeShop);
  updateSheets.checkPermission();
  refreshStatuses();
  runQuiet('list_custom_skins').then(setCustomSkins);
  if (sheet === 'skins') refreshCustomSkins().then(openSkinsModal);
  else if (sheet === 'community') communitySheets.openCommunityModal();
  else if (sheet === 'update') openUpdateSheet();
  else updateSheets.syncCachedUpdate();
  runQuiet('list_custom_keyboards').then((list) => { if (Array.isArray(list)) { state.customKeyboards = list; scheduleRender(); } });
  const listeners = [
    ['custom-skins-updated', (e) => {
      setCustomSkins(e?.payload);
      if (!$('s-skins-modal').classList.contains('is-hidden')) skinImport.renderCustomSkinsModalList();
    }],
    ['open-custom-skins-sheet', () => refreshCustomSkins().then(openSkinsModal)],
    ['custom-keyboards-changed', (e) => { if (Array.isArray(e?.payload)) { state.customKeyboards = e.payload; scheduleRender(); } }],
    ['game-passthrough-changed', (e) => { if (typeof e?.payload === 'boolean') { state.gamePassthrough = e.payload; scheduleRender(); } }],
    ['music-rhythm-status', (e) => { if (isPlainObject(e?.payload)) { state.runtime.musicRhythm = e.payload; scheduleRender(); } }],
    ['autostart-changed', (e) => { if (typeof e?.payload?.supported === 'boolean') { Object.assign(state.autostart, e.payload); scheduleRender(); } }],
    ['input-privilege-changed', (e) => { if (typeof e?.payload?.platform === 'string') { Object.assign(state.privilege, e.payload); scheduleRender(); } }],
    ['open-file-drop-section', () => focusFileDropSection()],
    ['open-community-sheet', () => communitySheets.openCommunityModal()],
    ['open-update-sheet', () => openUpdateSheet()],
    ['app-update-available', (e) => { if (isPlainObject(e?.payload)) updateSheets.applyUpdateAvailable(e.payload); }],
    ['app-update-progress', (e) => { if (isPlainObject(e?.payload)) updateSheets.applyUpdateProgress(e.payload); }],
    ['input-permission-changed', (e) => { if (e?.payload === true) updateSheets.applyPermissionGranted(); }],
    ['import-user-backup-result', (e) => backupPanel?.onResult(e?.payload)],
  ];
  try {
    await listen('account-updated', (e) => account.setState(e?.payload ?? null));
  } catch {
    console.warn('[settings] listener account-updated could not be registered');
  }
  await account.refresh();
  runQuiet('get_install_diagnostics').then(showInstallDiagnostics);
  try {
    await listen('pet-state-update', (e) => onPetState(e?.payload));
    sendPetAction('request_state');
  } catch {
    console.warn('[settings] the pet-state-update listener could not be registered');
  }
  for (const [name, fn] of listeners) {
    try { await listen(name, fn); } catch { console.warn(`[settings] listener ${name} could not be registered`); }
  }
}

// A second installed edition of the app: the sidebar badge leads to the system's list of apps.
function showInstallDiagnostics(answer) {
  const badge = $('s-dual-install-badge');
  if (!isPlainObject(answer) || answer.dualChannelConflict !== true) return;
  if (typeof answer.conflictMessage === 'string' && answer.conflictMessage) badge.title = answer.conflictMessage;
  badge.classList.remove('is-hidden');
}
$('s-dual-install-badge').addEventListener('click', () => { runQuiet('open_windows_apps_settings'); });

let fileDropTimer = null;
function focusFileDropSection() {
  frame.switchTab('interact', { animate: false });
  document.querySelector('#panel-interact .panel-subtab-btn[data-subtab="behavior"]')?.click();
  requestAnimationFrame(() => {
    const card = $('s-file-drop-card');
    if (!card) return;
    card.scrollIntoView({ behavior: 'smooth', block: 'center' });
    card.style.boxShadow = '0 0 0 2px rgba(201, 122, 22, 0.55)';
    clearTimeout(fileDropTimer);
    fileDropTimer = setTimeout(() => { card.style.boxShadow = ''; }, 1600);
  });
}

const shellReady = startShell();
controls.addRenderer(() => cursorPanel?.sync());
// Last renderer: the dropdowns mirror what every other renderer wrote into their selects.
controls.addRenderer(() => selectGroup.syncAll());
selectGroup.syncAll();
if (sheet === 'file_drop') focusFileDropSection();

// sidebar and header actions
$('s-link-site').addEventListener('click', () => openExternalLink(PRODUCT_SITE, PRODUCT_SITE));
$('s-link-guide').addEventListener('click', () => openExternalLink(`${PRODUCT_SITE}/guide.html`, './guide.html'));
$('s-tele-today').addEventListener('click', () => openWindow('open_recap_window', './recap.html?demo=1'));
$('s-tele-stars').addEventListener('click', () => openWindow('open_shop_window', './shop.html'));
for (const btn of document.querySelectorAll('.s-portal')) {
  btn.addEventListener('click', () => {
    const which = btn.dataset.portal;
    if (which === 'shop') openWindow('open_shop_window', './shop.html');
    else if (which === 'gallery') openExternalLink(`${PRODUCT_SITE}/gallery`, './gallery.html');
    else openExternalLink(`${PRODUCT_SITE}/studio`, './studio.html');
  });
}

window.addEventListener('focus', () => {
  if (state.stale) renderSettings();
  if (isShellDesktop()) {
    updateSheets?.checkPermission();
    refreshStatuses();
  }
});
document.addEventListener('visibilitychange', () => {
  updateGearPreview();
  cursorPanel?.setVisible(cursorPanelVisible());
  if (document.visibilityState === 'hidden') closeColorPicker(true);
  else if (state.stale) renderSettings();
});
window.addEventListener('beforeunload', () => offWork?.flush());
window.addEventListener('pagehide', () => {
  closeColorPicker(true);
  offWork?.flush();
  if (state.gearPreview) safeEmit('desk-gear-preview', { gear: null });
  state.gearPreview = null;
});
window.addEventListener('keydown', (e) => {
  if (!isShellDesktop() && frame.activeTab() === 'audio') previewSounds?.keyPress(e);
  if (e.defaultPrevented || e.key !== 'Escape') return;
  tooltips.hide();
  updateSheets.closeUpdateModal();
  communitySheets.closeChangelogModal();
  communitySheets.closeCommunityModal();
  skinImport.closeSkinConfirmModal();
  if (!$('s-skins-modal').classList.contains('is-hidden')) closeSkinsModal();
});

window.pawvellaSettings = { state, account, syncTab, applySettingsPatch, sendPetAction, renderSettings, scheduleRender, switchSettingsTab: (...a) => frame.switchTab(...a), ready: shellReady.then(() => true, () => true) };
