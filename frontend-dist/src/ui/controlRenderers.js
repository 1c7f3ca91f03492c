// Renderers shared by the settings controls: skin buttons, changelog and the dropdowns' colour badges.
import { h, clear } from './domBuild.js?v=1';
import { CAT_SKINS, getSkinById } from '../engine/petSkins.js?v=1';
import {
  CAT_EYE_PRESETS, DESK_THEME_PRESETS, GAMEPAD_THEME_PRESETS, TABLET_THEME_PRESETS, resolveCatEyeStyle, resolveDeskTheme,
  resolveGamepadTheme, resolveTabletTheme,
} from '../engine/petPresets.js?v=1';

const HEX6 = /^#[0-9a-f]{6}$/i;
const hexOr = (value, fallback) => (typeof value === 'string' && HEX6.test(value) ? value : fallback);

// Rebuilds `container` with one button per skin; package colours outside the hex rule are not used.
function renderSkinButtonsList(container, skins, buttonMap, { customTag = false, dataSkin = true, onSelect = () => {} } = {}) {
  clear(container);
  buttonMap.clear();
  for (const skin of skins) {
    const swatch = h('span', { class: 'skin-swatch' });
    swatch.style.background = hexOr(skin.swatch, '#cccccc');
    swatch.style.setProperty('--swatch-ring', hexOr(skin.swatchRing, '#ffffff'));
    const btn = h('button', { type: 'button', class: 'skin-btn', title: skin.description || null, dataset: dataSkin ? { skin: skin.id } : {} },
      swatch, h('span', { class: 'skin-name' }, skin.name));
    if (customTag && skin.isCustom) btn.append(h('span', { class: 'skin-custom-tag' }, '定制'));
    btn.addEventListener('click', () => onSelect(skin));
    container.append(btn);
    buttonMap.set(skin.id, btn);
  }
}

// The signature that decides when the list is rebuilt.
function skinListSignature(series, skins) {
  return [series, ...skins.map((s) => `${s.id}|${s.name}|${s.swatch}|${s.swatchRing ?? ''}`)].join('\n');
}

const CHANGELOG_OPTIONS = Object.freeze({
  releaseClass: 'cl-release', headClass: 'cl-rel-head', leftClass: 'cl-rel-left', versionClass: 'cl-ver-pill',
  latestClass: 'cl-latest-tag', latestLabel: '当前版本', dateClass: 'cl-date', titleClass: 'cl-rel-title', itemsClass: 'cl-items',
  tagClass: 'cl-tag',
});

// A record's value as shown text: a missing one is empty, never "undefined".
const shown = (value) => (value === null || value === undefined ? '' : String(value));
const fieldsOf = (value) => (value && typeof value === 'object' ? value : {});

// The changelog sheet's list: one section per release, every text as text.
function renderChangelogReleases(container, releases, options = {}) {
  if (!container) return;
  const c = { ...CHANGELOG_OPTIONS, ...options };
  clear(container);
  for (const entry of Array.isArray(releases) ? releases : []) {
    const release = fieldsOf(entry);
    const head = h('div', { class: c.headClass },
      h('div', { class: c.leftClass }, h('span', { class: c.versionClass }, `v${shown(release.version)}`),
        release.isLatest ? h('span', { class: c.latestClass }, c.latestLabel) : null),
      h('span', { class: c.dateClass }, shown(release.date)));
    const highlights = Array.isArray(release.highlights) ? release.highlights.map(fieldsOf) : [];
    const items = h('ul', { class: c.itemsClass },
      ...highlights.map((item) => h('li', {}, h('span', { class: c.tagClass }, shown(item.tag)), h('span', {}, shown(item.text)))));
    container.append(h('section', { class: release.isLatest ? `${c.releaseClass} is-latest` : c.releaseClass }, head,
      h('div', { class: c.titleClass }, shown(release.title)), items));
  }
}

const badgeSwatch = (color) => {
  const el = h('span', { class: 'cselect-swatch', 'aria-hidden': 'true' });
  el.style.background = color;
  return el;
};
const rainbow = () => h('span', { class: 'cselect-swatch is-rainbow', 'aria-hidden': 'true' });
const palette = (colors) => {
  const el = h('span', { class: 'cselect-palette', 'aria-hidden': 'true' });
  for (const c of colors) {
    const dot = h('i');
    dot.style.background = c;
    el.append(dot);
  }
  return el;
};
// Colours that do not pass the hex rule are never drawn.
const paletteOf = (colors) => {
  const ok = colors.filter((c) => typeof c === 'string' && HEX6.test(c));
  return ok.length ? palette(ok) : null;
};

// The three colour columns a gear's badge shows, its presets and how its theme resolves.
const GEAR_BADGES = [
  { sel: 'deskPresetSel', key: 'deskThemePreset', presets: DESK_THEME_PRESETS, cols: ['base', 'keyPlain', 'keyAccent'],
    auto: (skin) => skin?.deskTheme || null, resolve: (skin, c) => resolveDeskTheme(skin, c) },
  { sel: 'gpPresetSel', key: 'gamepadThemePreset', presets: GAMEPAD_THEME_PRESETS, cols: ['shell', 'grip', 'accent'],
    auto: (skin, c) => resolveGamepadTheme(skin, { ...c, gamepadThemePreset: 'auto' }), resolve: (skin, c) => resolveGamepadTheme(skin, c) },
  { sel: 'tbPresetSel', key: 'tabletThemePreset', presets: TABLET_THEME_PRESETS, cols: ['body', 'canvas', 'accent'],
    auto: (skin, c) => resolveTabletTheme(skin, { ...c, tabletThemePreset: 'auto' }), resolve: (skin, c) => resolveTabletTheme(skin, c) },
];

// The badge function of the settings page's dropdowns: a swatch, a rainbow or a palette before a text.
function createSelectVisualBadgeRenderer({ getConfig, hpColorSel = null, eyePresetSel = null, deskPresetSel = null, gpPresetSel = null, tbPresetSel = null } = {}) {
  const sels = { deskPresetSel, gpPresetSel, tbPresetSel };
  return (sel, value, isTrigger) => {
    if (!sel) return null;
    const config = (typeof getConfig === 'function' ? getConfig() : null) || {};
    const skin = getSkinById(config.skin) || null;
    if (hpColorSel && sel === hpColorSel) {
      if (value === 'custom') return isTrigger && HEX6.test(String(config.headphoneColor || '')) ? badgeSwatch(config.headphoneColor) : rainbow();
      return HEX6.test(String(value)) ? badgeSwatch(value) : null;
    }
    if (eyePresetSel && sel === eyePresetSel) {
      if (value === 'auto') {
        const s = skin || CAT_SKINS[0];
        const left = hexOr(s.eyeColor, '#ffffff');
        const right = hexOr(s.eyeColorRight, left);
        return left.toLowerCase() !== right.toLowerCase() ? palette([left, right]) : badgeSwatch(left);
      }
      if (value === 'custom') {
        if (!isTrigger) return rainbow();
        const eye = resolveCatEyeStyle(skin, config);
        return palette(eye.isHeterochromia ? [eye.leftColor, eye.rightColor] : [eye.leftColor]);
      }
      const p = CAT_EYE_PRESETS.find((r) => r.id === value && r.left);
      if (!p) return null;
      return p.hetero ? palette([p.left, p.right]) : badgeSwatch(p.left);
    }
    for (const g of GEAR_BADGES) {
      if (!sels[g.sel] || sel !== sels[g.sel]) continue;
      if (value === 'auto') {
        const theme = g.auto(skin, config);
        return theme ? paletteOf(g.cols.map((k) => theme[k])) : null;
      }
      if (value === 'custom') {
        if (!isTrigger) return rainbow();
        const theme = g.resolve(skin, config);
        return paletteOf(g.cols.map((k) => theme[k]));
      }
      const p = g.presets.find((r) => r.id === value && r.id !== 'auto');
      return p ? paletteOf(g.cols.map((k) => p[k])) : null;
    }
    return null;
  };
}

export { HEX6, createSelectVisualBadgeRenderer, renderChangelogReleases, renderSkinButtonsList, skinListSignature };
