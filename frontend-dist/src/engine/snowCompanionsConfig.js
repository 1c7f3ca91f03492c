// The snow companions' settings as the snow overlay reads them: enabled, preset, per-species counts
// within a total budget, scale and props.
const SNOW_COMPANION_SPECIES_IDS = Object.freeze(['cat', 'spider', 'frog', 'capybara', 'corgi', 'hamster', 'chinchilla', 'sheep']);
const SNOW_COMPANION_PRESETS = Object.freeze(['follow_pet', 'all_eight', 'custom', 'none']);
const SNOW_COMPANION_MAX_PER_SPECIES = 2;
const SNOW_COMPANION_MAX_TOTAL = 8;
const DEFAULT_SNOW_COMPANION_COUNTS = Object.freeze(
  Object.fromEntries(SNOW_COMPANION_SPECIES_IDS.map((id) => [id, id === 'cat' ? 1 : 0])),
);

const isPlainObject = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);

function toFlag(value, fallback) {
  if (typeof value === 'boolean') return value;
  if (typeof value === 'number' && Number.isFinite(value)) return value !== 0;
  if (typeof value === 'string') {
    const t = value.trim().toLowerCase();
    if (['true', '1', 'yes', 'on'].includes(t)) return true;
    if (['false', '0', 'no', 'off'].includes(t)) return false;
  }
  return fallback;
}

function toNumber(value) {
  if (typeof value === 'number') return Number.isFinite(value) ? value : null;
  if (typeof value === 'string' && value.trim() !== '') {
    const n = Number(value.trim());
    return Number.isFinite(n) ? n : null;
  }
  return null;
}

function normalizeSnowCompanionsConfig(source) {
  const s = isPlainObject(source) ? source : {};
  const pick = (a, b) => {
    if (Object.prototype.hasOwnProperty.call(s, a) && s[a] !== null && s[a] !== undefined) return s[a];
    if (Object.prototype.hasOwnProperty.call(s, b) && s[b] !== null && s[b] !== undefined) return s[b];
    return undefined;
  };
  const presetText = typeof pick('snowCompanionPreset', 'preset') === 'string' ? pick('snowCompanionPreset', 'preset').trim().toLowerCase() : '';
  const rawCounts = pick('snowCompanionCounts', 'counts');
  let counts = { ...DEFAULT_SNOW_COMPANION_COUNTS };
  if (isPlainObject(rawCounts)) {
    let budget = SNOW_COMPANION_MAX_TOTAL;
    counts = {};
    for (const id of SNOW_COMPANION_SPECIES_IDS) {
      const n = toNumber(rawCounts[id]);
      const wanted = n === null ? 0 : Math.min(SNOW_COMPANION_MAX_PER_SPECIES, Math.max(0, Math.round(n)));
      counts[id] = Math.min(wanted, budget);
      budget -= counts[id];
    }
  }
  const scaleValue = toNumber(pick('snowCompanionScale', 'scale'));
  const scale = scaleValue === null ? 1 : Math.round(Math.min(1.4, Math.max(0.7, scaleValue)) / 0.05) * 0.05;
  return {
    enabled: toFlag(pick('snowCompanionsEnabled', 'enabled'), true),
    preset: SNOW_COMPANION_PRESETS.includes(presetText) ? presetText : 'follow_pet',
    counts,
    scale: Number(scale.toFixed(2)),
    props: toFlag(pick('snowCompanionProps', 'props'), true),
  };
}

// The pet's species when it is one of the eight, else the cat.
function normalizeSnowCompanionSpecies(species) {
  const id = typeof species === 'string' ? species.trim().toLowerCase() : '';
  return SNOW_COMPANION_SPECIES_IDS.includes(id) ? id : 'cat';
}

// The species shown, in order, for the settings and the pet's species.
function resolveEffectiveCompanionRoster(settings, activeSpecies = 'cat') {
  const c = normalizeSnowCompanionsConfig(settings);
  if (!c.enabled || c.preset === 'none') return [];
  if (c.preset === 'all_eight') return [...SNOW_COMPANION_SPECIES_IDS];
  if (c.preset === 'follow_pet') return [normalizeSnowCompanionSpecies(activeSpecies)];
  const roster = [];
  for (const id of SNOW_COMPANION_SPECIES_IDS) {
    for (let k = 0; k < c.counts[id] && roster.length < SNOW_COMPANION_MAX_TOTAL; k++) roster.push(id);
  }
  return roster;
}

function resolveEffectiveCompanionCounts(settings, activeSpecies = 'cat') {
  const counts = Object.fromEntries(SNOW_COMPANION_SPECIES_IDS.map((id) => [id, 0]));
  for (const id of resolveEffectiveCompanionRoster(settings, activeSpecies)) counts[id] += 1;
  return counts;
}

function countSnowCompanionsMap(map) {
  if (!isPlainObject(map)) return 0;
  let total = 0;
  for (const id of SNOW_COMPANION_SPECIES_IDS) {
    const n = Math.round(Number(map[id]));
    if (typeof map[id] === 'number' && n > 0) total += n;
  }
  return total;
}

const SNOW_COMPANION_SPECIES_META = Object.freeze([
  ['cat', '液态黑猫', '黑猫', '#2f2b2a', '#d98a1c', '红白圣诞帽 · 针织围巾', '扑雪花'],
  ['spider', '极简黑蜘蛛', '蜘蛛', '#282526', '#7d6896', '迷你圣诞帽 · 红领结', '八腿爬墙 / 吐丝垂降'],
  ['frog', '嫩绿圆蛙', '青蛙', '#63ab51', '#4f9141', '冬青小圣诞帽 · 红绿围巾', '蹦跳吐舌接雪'],
  ['capybara', '佛系卡皮巴拉', '巴拉', '#a87d56', '#d97a26', '头顶圣诞橘子 · 红围巾', '雪地淡定打坐'],
  ['corgi', '吐司柯基', '柯基', '#df994c', '#cf7b27', '歪戴圣诞帽 · 铃铛围巾', '大屁股贴雪滑行'],
  ['hamster', '黄金小仓鼠', '仓鼠', '#dca055', '#c98233', '毛球圣诞帽 · 条纹围巾', '抱松果鼓腮啃'],
  ['chinchilla', '拿铁龙猫', '龙猫', '#9f9182', '#827364', '大耳间圣诞帽 · 暖围巾', '抱蓬松大尾转圈'],
  ['sheep', '云朵小羊', '小羊', '#e8d7c5', '#c96f86', '红白圣诞帽 · 金铃蝴蝶结', '团成毛绒雪球打滚'],
].map(([id, name, shortName, accent, badgeAccent, outfit, quirk]) =>
  Object.freeze({ id, name, shortName, accent, badgeAccent, outfit, quirk })));

export {
  SNOW_COMPANION_SPECIES_IDS, SNOW_COMPANION_PRESETS, SNOW_COMPANION_MAX_PER_SPECIES, SNOW_COMPANION_MAX_TOTAL,
  DEFAULT_SNOW_COMPANION_COUNTS, SNOW_COMPANION_SPECIES_META, countSnowCompanionsMap, normalizeSnowCompanionSpecies,
  normalizeSnowCompanionsConfig, resolveEffectiveCompanionCounts, resolveEffectiveCompanionRoster,
};
