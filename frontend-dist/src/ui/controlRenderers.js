// Renderers shared by the settings controls: the skin button list.
import { h, clear } from './domBuild.js?v=1';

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

export { HEX6, renderSkinButtonsList, skinListSignature };
