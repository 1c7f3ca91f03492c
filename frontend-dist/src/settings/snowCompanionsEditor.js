// The snow companions card: the switch, the preset pills and one counter tile per species.
import { h } from '../ui/domBuild.js?v=1';
import { getSkinById, getSeriesForSkin } from '../engine/petSkins.js?v=1';
import {
  SNOW_COMPANION_MAX_PER_SPECIES, SNOW_COMPANION_MAX_TOTAL, SNOW_COMPANION_SPECIES_IDS, SNOW_COMPANION_SPECIES_META,
  normalizeSnowCompanionsConfig, resolveEffectiveCompanionCounts, resolveEffectiveCompanionRoster,
} from '../engine/snowCompanionsConfig.js?v=1';

const PRESET_PILLS = [['follow_pet', '仅当前伙伴'], ['all_eight', '全员 8 只'], ['custom', '自定义']];

// The species the "follow the pet" preset shows.
function companionPetSpecies(config, runtime) {
  const skin = getSkinById(config.skin);
  if (skin && skin.id === config.skin && typeof skin.species === 'string') return skin.species;
  const active = runtime?.snow?.activeSpecies;
  if (typeof active === 'string' && active) return active;
  return getSeriesForSkin(config.skin) || 'cat';
}

// The patch of one tile step, or null when the step is refused.
function companionStepPatch(config, species, id, step) {
  const asOn = { ...config, snowCompanionsEnabled: true };
  const counts = resolveEffectiveCompanionCounts(asOn, species);
  const total = SNOW_COMPANION_SPECIES_IDS.reduce((n, k) => n + counts[k], 0);
  const next = counts[id] + step;
  if (next < 0 || next > SNOW_COMPANION_MAX_PER_SPECIES || (step > 0 && total >= SNOW_COMPANION_MAX_TOTAL)) return null;
  return { snowCompanionsEnabled: true, snowCompanionPreset: 'custom', snowCompanionCounts: { ...counts, [id]: next } };
}

function createSnowCompanionsEditor({ getConfig, getRuntime, applySettingsPatch, addRenderer, buildControl }) {
  const count = h('span', { class: 'set-badge', id: 'snow-comp-count' });
  const knobState = h('span', { class: 'switch-state' });
  const sw = h('button', { type: 'button', class: 'switch-btn', id: 'snow-comp-switch' }, h('span', { class: 'switch-knob' }), knobState);
  const pills = h('div', { class: 'pill-group', id: 'snow-comp-presets' });
  const tiles = h('div', { class: 'snow-comp-grid' });
  const body = h('div', { class: 'snow-comp-body' }, pills, tiles,
    buildControl({ kind: 'slider', key: 'snowCompanionScale', label: '伙伴大小', min: 70, max: 140, step: 5 }),
    buildControl({ kind: 'checkbox', key: 'snowCompanionProps', label: '圣诞云梯与雪球大炮', read: 'on' }));
  const species = () => companionPetSpecies(getConfig(), getRuntime());
  sw.addEventListener('click', () => {
    const c = normalizeSnowCompanionsConfig(getConfig());
    const patch = { snowCompanionsEnabled: !c.enabled };
    if (!c.enabled && c.preset === 'none') patch.snowCompanionPreset = 'follow_pet';
    applySettingsPatch(patch);
  });
  for (const [id, label] of PRESET_PILLS) {
    const btn = h('button', { type: 'button', class: 'pill', dataset: { value: id } }, label);
    btn.addEventListener('click', () => applySettingsPatch({ snowCompanionsEnabled: true, snowCompanionPreset: id }));
    pills.append(btn);
  }
  const tileParts = new Map();
  for (const meta of SNOW_COMPANION_SPECIES_META) {
    const dot = h('span', { class: 'snow-comp-dot' });
    dot.style.background = meta.accent;
    const minus = h('button', { type: 'button', class: 'snow-comp-step', 'aria-label': `减少${meta.shortName}数量` }, '−');
    const plus = h('button', { type: 'button', class: 'snow-comp-step', 'aria-label': `增加${meta.shortName}数量` }, '+');
    const num = h('span', { class: 'snow-comp-num' }, '0');
    const tile = h('div', { class: 'snow-comp-tile', title: `${meta.name} · ${meta.outfit} · ${meta.quirk}`, dataset: { species: meta.id } },
      h('span', { class: 'snow-comp-name' }, dot, meta.shortName), h('span', { class: 'snow-comp-stepper' }, minus, num, plus));
    const step = (d) => {
      const p = companionStepPatch(getConfig(), species(), meta.id, d);
      if (p) applySettingsPatch(p);
    };
    minus.addEventListener('click', () => step(-1));
    plus.addEventListener('click', () => step(1));
    tileParts.set(meta.id, { tile, minus, plus, num });
    tiles.append(tile);
  }
  addRenderer((conf) => {
    const c = normalizeSnowCompanionsConfig(conf);
    const sp = species();
    sw.classList.toggle('active', c.enabled);
    sw.setAttribute('aria-pressed', String(c.enabled));
    knobState.textContent = c.enabled ? '已开启' : '已关闭';
    body.hidden = !c.enabled;
    count.textContent = c.enabled ? `${resolveEffectiveCompanionRoster(conf, sp).length}/8 只` : '已关闭';
    for (const btn of pills.children) btn.classList.toggle('active', btn.dataset.value === c.preset);
    const asOn = { ...conf, snowCompanionsEnabled: true };
    const counts = resolveEffectiveCompanionCounts(asOn, sp);
    const full = resolveEffectiveCompanionRoster(asOn, sp).length >= SNOW_COMPANION_MAX_TOTAL;
    for (const [id, t] of tileParts) {
      t.num.textContent = String(counts[id]);
      t.tile.classList.toggle('is-active', counts[id] > 0);
      t.minus.disabled = counts[id] <= 0;
      t.plus.disabled = counts[id] >= SNOW_COMPANION_MAX_PER_SPECIES || full;
    }
  });
  return { head: h('div', { class: 'set-row' }, h('span', { class: 'set-label' }, '雪地圣诞伙伴'), h('div', { class: 'set-ctl' }, sw), count), body };
}

export { companionPetSpecies, companionStepPatch, createSnowCompanionsEditor };
