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

const CHANGELOG_CLASSES = Object.freeze({
  release: 'cl-release', latest: 'is-latest', head: 'cl-rel-head', left: 'cl-rel-left', pill: 'cl-ver-pill',
  latestTag: 'cl-latest-tag', date: 'cl-date', title: 'cl-rel-title', items: 'cl-items', tag: 'cl-tag', latestLabel: '当前版本',
});

// The changelog sheet's list: one section per release, every text as text.
function renderChangelogReleases(container, releases, classNames = {}) {
  const c = { ...CHANGELOG_CLASSES, ...classNames };
  clear(container);
  for (const release of Array.isArray(releases) ? releases : []) {
    const head = h('div', { class: c.head },
      h('div', { class: c.left }, h('span', { class: c.pill }, `v${release.version}`),
        release.isLatest ? h('span', { class: c.latestTag }, c.latestLabel) : null),
      h('span', { class: c.date }, release.date));
    const items = h('ul', { class: c.items },
      ...(release.highlights || []).map((item) => h('li', {}, h('span', { class: c.tag }, item.tag), h('span', {}, item.text))));
    container.append(h('section', { class: release.isLatest ? `${c.release} ${c.latest}` : c.release }, head,
      h('div', { class: c.title }, release.title), items));
  }
}

export { HEX6, renderChangelogReleases, renderSkinButtonsList, skinListSignature };
