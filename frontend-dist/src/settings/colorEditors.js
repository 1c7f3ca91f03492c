// The console's colour editors: gear colour cards, the cat's eyes, the outline palette and the pomodoro
// clock's own colour, all through the shared colour picker and two recent-colour stores.
import { h } from '../ui/domBuild.js?v=1';
import {
  getSwatchButtonColor, openColorPicker, setSwatchButtonColor, syncColorPickerRecentColors, wasColorPickerClosedRecently,
} from '../ui/colorPickerPopover.js?v=15';
import { RECENT_DESK_COLORS_KEY, RECENT_OUTLINE_COLORS_KEY, createRecentColorStore } from '../ui/recentCustomColors.js?v=6';
import { normalizeHexColor } from '../engine/colorUtils.js?v=5';
import { CAT_SKINS, getSkinById, getSeriesForSkin } from '../engine/petSkins.js?v=1';
import {
  CAT_EYE_PRESETS, DESK_THEME_PRESETS, GAMEPAD_THEME_PRESETS, OUTLINE_COLOR_PRESETS, TABLET_THEME_PRESETS,
  getEyeStylePresetsForSpecies, getSpeciesEyeStyle, normalizePetEyeStyles, normalizePetOutlineColor, resolveCatEyeStyle,
  resolveDeskTheme, resolveGamepadTheme, resolveTabletTheme,
} from '../engine/petPresets.js?v=1';

const HEX6 = /^#[0-9a-f]{6}$/i;
const isHex = (v) => typeof v === 'string' && HEX6.test(v);

// Each gear: title prefix, preset key, presets, resolver, and its four fields with their labels and theme columns.
const GEARS = {
  kbm: { prefix: '键鼠', key: 'deskThemePreset', presets: DESK_THEME_PRESETS, resolve: resolveDeskTheme, data: 'deskField', attr: 'data-desk-field',
    fields: [['deskBaseColor', '底座', 'base'], ['deskKeyColor', '键帽', 'keyPlain'], ['deskAccentColor', '跳色', 'keyAccent'], ['deskMouseColor', '鼠标', 'mouseBody']] },
  gamepad: { prefix: '手柄', key: 'gamepadThemePreset', presets: GAMEPAD_THEME_PRESETS, resolve: resolveGamepadTheme, data: 'gpField', attr: 'data-gp-field',
    fields: [['gamepadShellColor', '机身', 'shell'], ['gamepadGripColor', '握把', 'grip'], ['gamepadStickColor', '摇杆', 'stick'], ['gamepadAccentColor', '灯条', 'accent']] },
  tablet: { prefix: '数位板', key: 'tabletThemePreset', presets: TABLET_THEME_PRESETS, resolve: resolveTabletTheme, data: 'tbField', attr: 'data-tb-field',
    fields: [['tabletBodyColor', '板身', 'body'], ['tabletCanvasColor', '画布', 'canvas'], ['tabletPenColor', '按键', 'pen'], ['tabletAccentColor', '笔迹', 'accent']] },
};

const skinOf = (c) => getSkinById(c.skin) || CAT_SKINS[0];

// The patch for one gear field: leaving a preset keeps the three other colours the pet showed.
function gearFieldPatch(gear, config, key, color) {
  const g = GEARS[gear];
  const patch = { [g.key]: 'custom' };
  if (config[g.key] !== 'custom') {
    const theme = g.resolve(skinOf(config), config);
    for (const [k, , col] of g.fields) if (isHex(theme[col])) patch[k] = theme[col];
  }
  patch[key] = color;
  return patch;
}

// The patch of a gear preset choice: "custom" starts from what the pet shows, a preset brings its colours.
function gearPresetPatch(gear, config, id) {
  const g = GEARS[gear];
  const patch = { [g.key]: id };
  const source = id === 'custom' ? g.resolve(skinOf(config), config) : id === 'auto' ? null : g.presets.find((p) => p.id === id);
  if (source) for (const [key, , col] of g.fields) if (isHex(source[col])) patch[key] = source[col];
  return patch;
}

// The patch of "custom" in "瞳色样式": start from the eyes the pet shows, white counts as no colour.
function eyeCustomPatch(config) {
  const eye = resolveCatEyeStyle(skinOf(config), { ...config });
  const usable = (v, fb) => (isHex(v) && v.toLowerCase() !== '#ffffff' ? v : fb);
  const left = usable(eye.leftColor, '#dfbe55');
  const right = eye.isHeterochromia ? usable(eye.rightColor, '#6eb8e8') : (isHex(config.catEyeColorRight) ? config.catEyeColorRight : '#6eb8e8');
  return { catEyePreset: 'custom', catEyeColorLeft: left, catEyeColorRight: right, catHeterochromia: eye.isHeterochromia };
}

function eyePresetPatch(config, id) {
  if (id === 'auto') return { catEyePreset: 'auto', catHeterochromia: false };
  if (id === 'custom') return eyeCustomPatch(config);
  const p = CAT_EYE_PRESETS.find((r) => r.id === id && r.left);
  return p ? { catEyePreset: id, catEyeColorLeft: p.left, catEyeColorRight: p.right, catHeterochromia: p.hetero } : null;
}

function heteroPatch(config, on) {
  const left = isHex(config.catEyeColorLeft) ? config.catEyeColorLeft : '#dfbe55';
  const prevRight = isHex(config.catEyeColorRight) ? config.catEyeColorRight : '';
  const right = on ? (prevRight && prevRight.toLowerCase() !== left.toLowerCase() ? prevRight : '#6eb8e8') : left;
  return { catEyePreset: 'custom', catHeterochromia: on, catEyeColorLeft: left, catEyeColorRight: right };
}

function createColorEditors({ getConfig, applySettingsPatch, addRenderer, row }) {
  const cfg = () => getConfig();
  const rerenders = [];
  const onStoreChange = () => rerenders.forEach((fn) => fn());
  const outlineExclude = new Set(OUTLINE_COLOR_PRESETS.map((p) => p.hex));
  const deskStore = createRecentColorStore({
    storageKey: RECENT_DESK_COLORS_KEY, pickerGroup: 'desk', syncPicker: syncColorPickerRecentColors, onChange: onStoreChange,
  });
  const outlineStore = createRecentColorStore({
    storageKey: RECENT_OUTLINE_COLORS_KEY, excludeSet: outlineExclude, pickerGroup: 'outline', syncPicker: syncColorPickerRecentColors, onChange: onStoreChange,
  });

  // Opens the picker on a swatch, unless the press that just closed it was on this swatch.
  function pick(anchor, { title, fallback, store, group, onInput, onCommit }) {
    if (wasColorPickerClosedRecently()) return;
    openColorPicker(anchor, {
      title, value: getSwatchButtonColor(anchor, fallback), recentColors: store.getColors(), recentGroup: group,
      onInput, onCommit: (hex) => { onCommit(hex); store.record(hex); },
      onRemoveRecent: (hex) => store.remove(hex), onClearRecent: () => store.clear(),
    });
  }

  const swatchButton = (label) => h('button', { type: 'button', class: 'cp-swatch-trigger', 'aria-label': label });

  // ---- gear colour cards ----
  function gearDrawer(gear) {
    const g = GEARS[gear];
    let target = g.fields[0][0];
    const cards = new Map();
    const grid = h('div', { class: 'gear-color-grid' });
    const recent = h('div', { class: 'gear-recent cp-swatches is-hidden' });
    const drawer = h('div', { class: 'gear-custom-drawer', dataset: { gear } }, grid, recent);
    const labelOf = (key) => g.fields.find(([k]) => k === key)[1];
    const applyField = (key, hex) => applySettingsPatch(gearFieldPatch(gear, cfg(), key, hex));
    const setTarget = (key) => {
      target = key;
      for (const [k, c] of cards) c.card.classList.toggle('is-target', k === key);
      renderRecent();
    };
    for (const [key, label] of g.fields) {
      const btn = swatchButton(`${g.prefix} · ${label}`);
      const card = h('div', { class: 'gear-color-card', tabindex: '0', [g.attr]: key },
        btn, h('span', { class: 'gear-color-label' }, label), h('span', { class: 'gear-color-hex' }));
      const open = () => {
        setTarget(key);
        pick(btn, {
          title: `${g.prefix} · ${label}`, fallback: '#f39c2b', store: deskStore, group: 'desk',
          onInput: (hex) => { setSwatchButtonColor(btn, hex); applyField(key, hex); },
          onCommit: (hex) => { setSwatchButtonColor(btn, hex); applyField(key, hex); },
        });
      };
      card.addEventListener('click', open);
      card.addEventListener('keydown', (e) => {
        if (e.key !== 'Enter' && e.key !== ' ') return;
        e.preventDefault();
        open();
      });
      cards.set(key, { card, btn });
      grid.append(card);
    }
    function renderRecent() {
      const label = labelOf(target);
      deskStore.render({
        containerEl: recent, labelText: `最近自定义（套用到${label}）`,
        applyTitleFn: (hex) => `一键将 ${hex.toUpperCase()} 应用到${label}`,
        onApply: (hex) => {
          setSwatchButtonColor(cards.get(target).btn, hex);
          applyField(target, hex);
          deskStore.record(hex);
        },
      });
    }
    rerenders.push(renderRecent);
    addRenderer((c) => {
      drawer.hidden = c[g.key] !== 'custom';
      const theme = g.resolve(skinOf(c), c);
      for (const [key, , col] of g.fields) if (isHex(theme[col])) setSwatchButtonColor(cards.get(key).btn, theme[col]);
      if (gear === 'kbm') {
        const spider = getSeriesForSkin(c.skin) === 'spider';
        cards.get('deskMouseColor').card.hidden = spider;
        if (spider && target === 'deskMouseColor') setTarget('deskBaseColor');
      }
      for (const [k, x] of cards) x.card.classList.toggle('is-target', k === target);
    });
    setTarget(target);
    return drawer;
  }

  // ---- eyes ----
  function eyeEditor() {
    const title = h('h4', { class: 'set-sub-title' }, '猫咪眼睛与瞳色（支持异瞳）');
    const styleSel = h('select', { id: 's-eye-style-sel', dataset: { key: 'petEyeStyles' } });
    const colorSel = h('select', { id: 's-eye-preset-sel', dataset: { key: 'catEyePreset' } },
      ...CAT_EYE_PRESETS.map((p) => h('option', { value: p.id }, p.label)), h('option', { value: 'custom' }, '自定义瞳色…'));
    const colorRow = row('瞳色样式', colorSel);
    const leftBtn = swatchButton('瞳色');
    const leftLabel = h('span', { class: 'eye-swatch-label' }, '瞳色');
    const rightBtn = swatchButton('右眼');
    const rightWrap = h('label', { class: 'eye-swatch' }, rightBtn, h('span', { class: 'eye-swatch-label' }, '右眼'));
    const hetero = h('input', { type: 'checkbox', id: 's-eye-hetero' });
    const drawer = h('div', { class: 'eye-custom-drawer' },
      h('label', { class: 'eye-swatch' }, leftBtn, leftLabel), rightWrap, h('label', { class: 'set-check' }, hetero, h('span', {}, '开启异瞳')));
    let kind = '';
    styleSel.addEventListener('change', () => {
      const c = cfg();
      const species = getSeriesForSkin(c.skin);
      const map = normalizePetEyeStyles({ ...(c.petEyeStyles || {}), [species]: styleSel.value || 'auto' }, c.catEyeStyle);
      applySettingsPatch({ petEyeStyles: map, catEyeStyle: map.cat });
    });
    colorSel.addEventListener('change', () => {
      const p = eyePresetPatch(cfg(), colorSel.value);
      if (p) applySettingsPatch(p);
    });
    const leftPatch = (hex) => {
      const c = cfg();
      const p = { catEyePreset: 'custom', catEyeColorLeft: hex };
      if (c.catHeterochromia !== true) p.catEyeColorRight = hex;
      return p;
    };
    const isHetero = () => cfg().catHeterochromia === true;
    leftBtn.addEventListener('click', (e) => {
      e.preventDefault();
      pick(leftBtn, {
        title: isHetero() ? '左眼瞳色' : '猫咪瞳色', fallback: '#dfbe55', store: deskStore, group: 'desk',
        onInput: (hex) => { setSwatchButtonColor(leftBtn, hex); applySettingsPatch(leftPatch(hex)); },
        onCommit: (hex) => { setSwatchButtonColor(leftBtn, hex); applySettingsPatch(leftPatch(hex)); },
      });
    });
    const rightPatch = (hex) => ({ catEyePreset: 'custom', catHeterochromia: true, catEyeColorRight: hex });
    rightBtn.addEventListener('click', (e) => {
      e.preventDefault();
      pick(rightBtn, {
        title: '右眼瞳色', fallback: '#6eb8e8', store: deskStore, group: 'desk',
        onInput: (hex) => { setSwatchButtonColor(rightBtn, hex); applySettingsPatch(rightPatch(hex)); },
        onCommit: (hex) => { setSwatchButtonColor(rightBtn, hex); applySettingsPatch(rightPatch(hex)); },
      });
    });
    hetero.addEventListener('change', () => applySettingsPatch(heteroPatch(cfg(), hetero.checked)));
    const root = h('div', { class: 'eye-editor', id: 's-eye-editor' }, title, row('眼睛样式', styleSel), colorRow, drawer);
    addRenderer((c) => {
      const species = getSeriesForSkin(c.skin);
      const isCat = species === 'cat';
      const nextKind = isCat ? 'cat' : 'other';
      if (nextKind !== kind) {
        kind = nextKind;
        styleSel.replaceChildren(...getEyeStylePresetsForSpecies(species).map((p) => h('option', { value: p.id }, p.label)));
      }
      styleSel.value = getSpeciesEyeStyle(species, c);
      title.hidden = !isCat;
      colorRow.hidden = !isCat;
      const preset = [...CAT_EYE_PRESETS.map((p) => p.id), 'custom'].includes(c.catEyePreset) ? c.catEyePreset : 'auto';
      colorSel.value = preset;
      drawer.hidden = !(isCat && preset === 'custom');
      const on = c.catHeterochromia === true;
      hetero.checked = on;
      leftLabel.textContent = on ? '左眼' : '瞳色';
      leftBtn.setAttribute('aria-label', on ? '左眼' : '瞳色');
      rightWrap.hidden = !on;
      const eye = resolveCatEyeStyle(skinOf(c), c);
      setSwatchButtonColor(leftBtn, isHex(c.catEyeColorLeft) ? c.catEyeColorLeft : eye.leftColor);
      setSwatchButtonColor(rightBtn, isHex(c.catEyeColorRight) ? c.catEyeColorRight : '#6eb8e8');
    });
    return { root, styleSel, colorSel };
  }

  // ---- outline ----
  function outlinePalette() {
    const autoPill = h('button', { type: 'button', class: 'pill outline-auto', title: '自动跟随当前物种与皮肤的默认描边色' }, '跟随皮肤');
    autoPill.addEventListener('click', () => applySettingsPatch({ petOutline: true, petOutlineColor: 'auto' }));
    const swatches = OUTLINE_COLOR_PRESETS.map((p) => {
      const btn = h('button', { type: 'button', class: 'outline-swatch', title: `${p.label}（${p.hex.toUpperCase()}）`, 'aria-label': `描边颜色 ${p.label}`, dataset: { hex: p.hex } });
      btn.style.background = p.hex;
      btn.addEventListener('click', () => applySettingsPatch({ petOutline: true, petOutlineColor: p.hex }));
      return btn;
    });
    const custom = h('button', { type: 'button', class: 'outline-custom', title: '自定义任意描边线条颜色' }, h('span', { class: 'outline-plus' }, '+'));
    let last = '#e8a848';
    custom.addEventListener('click', () => {
      if (wasColorPickerClosedRecently()) return;
      const send = (hex) => {
        const v = normalizePetOutlineColor(hex);
        if (v === 'auto') return null;
        last = v;
        applySettingsPatch({ petOutline: true, petOutlineColor: v });
        return v;
      };
      openColorPicker(custom, {
        title: '动物描边颜色', value: last, recentColors: outlineStore.getColors(), recentGroup: 'outline',
        onInput: send,
        onCommit: (hex) => { if (send(hex)) outlineStore.record(hex); },
        onRemoveRecent: (hex) => outlineStore.remove(hex), onClearRecent: () => outlineStore.clear(),
      });
    });
    const recent = h('div', { class: 'outline-recent cp-swatches is-hidden' });
    const drawer = h('div', { class: 'outline-drawer', id: 's-outline-drawer' },
      h('div', { class: 'outline-row' }, autoPill, ...swatches, custom), recent);
    const current = () => normalizePetOutlineColor(cfg().petOutlineColor);
    const renderRecent = () => {
      const cur = current();
      outlineStore.render({
        containerEl: recent, labelText: '最近描边色', activeHex: cur === 'auto' ? '' : cur,
        applyTitleFn: (hex) => `一键将 ${hex.toUpperCase()} 设为描边颜色`,
        onApply: (hex) => {
          last = hex;
          applySettingsPatch({ petOutline: true, petOutlineColor: hex });
          outlineStore.record(hex);
        },
      });
    };
    rerenders.push(renderRecent);
    addRenderer((c) => {
      drawer.hidden = c.petOutline === false;
      const cur = normalizePetOutlineColor(c.petOutlineColor);
      autoPill.classList.toggle('active', cur === 'auto');
      let preset = false;
      for (const btn of swatches) {
        const on = btn.dataset.hex === cur;
        preset ||= on;
        btn.classList.toggle('active', on);
      }
      const mine = cur !== 'auto' && !preset;
      custom.classList.toggle('active', mine);
      custom.classList.toggle('is-filled', mine);
      if (mine) last = cur;
      custom.style.background = mine ? cur : '#ffffff';
      renderRecent();
    });
    return drawer;
  }

  // ---- the pomodoro clock's own colour ----
  function clockCustomSwatch() {
    const btn = swatchButton('自选');
    const wrap = h('label', { class: 'clock-custom', title: '自选' }, btn, h('span', {}, '自选'));
    const send = (hex) => {
      const v = normalizeHexColor(hex);
      if (!v) return;
      setSwatchButtonColor(btn, v);
      applySettingsPatch({ pomoClockColorMode: 'custom', pomoClockCustomColor: v });
    };
    btn.addEventListener('click', (e) => {
      e.preventDefault();
      pick(btn, { title: '倒计时闹钟配色', fallback: '#54f09d', store: deskStore, group: 'desk', onInput: send, onCommit: send });
    });
    addRenderer((c) => {
      setSwatchButtonColor(btn, isHex(c.pomoClockCustomColor) ? c.pomoClockCustomColor : '#54f09d');
      wrap.classList.toggle('active', c.pomoClockColorMode === 'custom');
    });
    return wrap;
  }

  return { gearDrawer, eyeEditor, outlinePalette, clockCustomSwatch, deskStore, outlineStore };
}

export { GEARS, createColorEditors, eyeCustomPatch, eyePresetPatch, gearFieldPatch, gearPresetPatch, heteroPatch };
