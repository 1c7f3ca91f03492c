// The fishing catalogue: species table, rods, zones, tiers and the deterministic parts of the rolls.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import * as C from '../../../../frontend-dist/src/engine/fishingCatalog.js';

const S = C.FISH_SPECIES;
const countBy = (key) => S.reduce((m, s) => ({ ...m, [s[key]]: (m[s[key]] ?? 0) + 1 }), {});
const queue = (...values) => () => (values.length ? values.shift() : 0.5);

test('species counts, ranges and unique looks', () => {
  assert.equal(S.length, 100);
  assert.deepEqual(countBy('rarity'), { common: 30, rare: 30, epic: 24, legendary: 16 });
  assert.deepEqual(countBy('depthZone'), { shallow: 34, mid: 33, deep: 33 });
  assert.equal(S.filter((s) => s.swimStyle).length, 83, 'swim styles');
  assert.equal(new Set(S.map((s) => s.id)).size, 100, 'ids');
  assert.equal(new Set(S.map((s) => JSON.stringify(s.palette))).size, 100, 'palettes');
  assert.equal(Math.min(...S.map((s) => s.minWeightKg)), 0.01);
  assert.equal(Math.max(...S.map((s) => s.maxWeightKg)), 108);
  const shapes = new Set(['carp', 'goldfish', 'koi', 'danio', 'neon', 'clown', 'tang', 'striped', 'betta', 'puffer', 'shrimp', 'jelly',
    'sunfish', 'oarfish', 'angler', 'flying', 'flyingfish', 'whaleshark', 'moyuking']);
  const styles = new Set(['fish', 'koi', 'veil_fish', 'axolotl', 'sea_bunny', 'seahorse', 'shrimp', 'crab', 'starfish', 'clam', 'shell_walk',
    'puffer', 'batfish', 'bat_ray', 'manta', 'jelly', 'sea_angel', 'tentacle', 'octopus_curl', 'dumbo_octo', 'nautilus', 'ribbon',
    'sunfish_oar', 'turtle', 'angler_lure', 'cetacean', 'water_dragon', 'coiled_dragon']);
  const hex = /^#[0-9a-f]{6}$/;
  for (const s of S) {
    const within = (v, lo, hi, what) => assert.ok(v >= lo && v <= hi, `${s.id} ${what} ${v}`);
    within(s.minWeightKg, 0.01, 108, 'min');
    assert.ok(s.maxWeightKg > s.minWeightKg && s.maxWeightKg <= 108, `${s.id} max`);
    within(s.baseScale, 0.72, 1.62, 'baseScale');
    within(s.swimSpeed, 18, 56, 'swimSpeed');
    within(s.pullStrength, 0.46, 1.48, 'pullStrength');
    within(s.pullAgility, 0.6, 1.28, 'pullAgility');
    assert.ok(shapes.has(s.shapeType), `${s.id} shape`);
    if (s.swimStyle) assert.ok(styles.has(s.swimStyle), `${s.id} style`);
    for (const c of Object.values(s.palette)) assert.match(c, hex, `${s.id} palette`);
    within(s.shinyTransform.hueDeg, 0, 360, 'hue');
    within(s.shinyTransform.satMul, 1, 1.6, 'sat');
    within(s.shinyTransform.lumAdd, 0, 0.1, 'lum');
    assert.ok(s.name && s.flavor.endsWith('。'), `${s.id} texts`);
  }
});

test('authored columns follow rarity and zone', () => {
  const mean = (rows, key) => rows.reduce((a, s) => a + s[key], 0) / rows.length;
  const byRarity = C.FISH_RARITY_IDS.map((r) => S.filter((s) => s.rarity === r));
  for (const key of ['pullStrength', 'baseScale', 'maxWeightKg']) {
    const means = byRarity.map((rows) => mean(rows, key));
    for (let i = 1; i < means.length; i += 1) assert.ok(means[i] > means[i - 1], `${key} rises with rarity: ${means}`);
  }
  for (const r of C.FISH_RARITY_IDS) {
    const rows = S.filter((s) => s.rarity === r);
    const deep = rows.filter((s) => s.depthZone === 'deep');
    const shallow = rows.filter((s) => s.depthZone === 'shallow');
    if (deep.length && shallow.length) assert.ok(mean(deep, 'pullStrength') > mean(shallow, 'pullStrength'), `${r}: deep pulls harder`);
  }
  const slow = S.filter((s) => ['crab', 'clam', 'starfish', 'shell_walk'].includes(s.swimStyle));
  assert.ok(slow.every((s) => s.swimSpeed <= 20), 'walkers and shells are the slowest');
});

test('the five telling rows', () => {
  const rows = {
    crucian_carp: ['小鲫鱼', 'common', 'shallow', 0.12, 0.85, 0.88, 34, 0.58, 0.75, 'carp', undefined, [185, 1.45, 0.06],
      '#9fb4a8 #e9efe8 #748d80 #c5d6cc #1b1d1b', '摸鱼界常驻老熟人，银灰鳞片一闪就上钩，主打一个零压力陪伴。'],
    calico_ranchu: ['三花兰寿', 'common', 'shallow', 0.1, 0.72, 0.92, 24, 0.62, 0.64, 'goldfish', 'koi', [280, 1.25, 0.04],
      '#fff5e6 #fffdf7 #f29559 #8c563a #4a3022', '顶着毛茸茸肉瘤小帽的三花胖兰寿，圆得像一颗会摇尾巴的汤圆。'],
    sakura_sea_angel: ['樱花海天使', 'epic', 'mid', 0.01, 0.065, 0.92, 24, 0.95, 1.18, 'jelly', 'sea_angel', [195, 1.3, 0.03],
      '#ffd6e5 #fff7fa #f7b2cb #f26d7d #754259', '胸口揣着一颗暖红小心脏的透明冰海小精灵，扇着迷你小翅膀轻盈漂浮。'],
    golden_moyu_king: ['黄金摸鱼王', 'legendary', 'deep', 3.2, 18.8, 1.46, 36, 1.44, 1.28, 'moyuking', 'fish', [175, 1.15, 0.08],
      '#f7ba31 #fff6d1 #ff9633 #e04632 #1a1510', '头顶迷你皇冠的传奇神鱼，只有在最松弛的摸鱼心态下才肯优雅咬钩。'],
    abyssal_star_whale: ['深渊星海鲸', 'legendary', 'deep', 28, 108, 1.58, 30, 1.48, 1.04, 'whaleshark', 'cetacean', [130, 1.32, 0.05],
      '#495b9c #e3f7fa #63c7c7 #ffe58f #1e274a', '背脊勾勒着璀璨星座连线、尾鳍洒满金色星尘的深海幼鲸王，百鱼图鉴的终极浪漫。'],
  };
  for (const [id, want] of Object.entries(rows)) {
    const s = C.getFishById(id);
    const p = s.palette;
    assert.deepEqual([s.name, s.rarity, s.depthZone, s.minWeightKg, s.maxWeightKg, s.baseScale, s.swimSpeed, s.pullStrength,
      s.pullAgility, s.shapeType, s.swimStyle, [s.shinyTransform.hueDeg, s.shinyTransform.satMul, s.shinyTransform.lumAdd],
      [p.body, p.belly, p.fin, p.accent, p.eye].join(' '), s.flavor], want, id);
  }
  assert.deepEqual(C.getFishById('calico_ranchu').rigCore, [{ cu: 0.6, cv: 0.46, ru: 0.38, rv: 0.5 }, { cu: 0.58, cv: 0.66, ru: 0.32, rv: 0.26 }]);
  assert.equal(S[0].id, 'crucian_carp');
  assert.equal(S[99].id, 'abyssal_star_whale');
  assert.equal(S[32].id, 'calico_ranchu', 'catalogue order');
});

test('cast zones, golden band and rarity rows', () => {
  const rows = [[0.34, 'shallow', false], [0.35, 'mid', false], [0.71, 'mid', false], [0.72, 'deep', false], [0.82, 'deep', true],
    [0.94, 'deep', true], [0.95, 'deep', false], ['x', 'shallow', false], [7, 'deep', false]];
  for (const [p, zone, golden] of rows) {
    const z = C.getCastDepthZone(p);
    assert.deepEqual([z.zone, z.isGoldenCast], [zone, golden], `power ${p}`);
  }
  assert.deepEqual(C.getRodRarityWeights('rod_bamboo', 'deep', false), { common: 26, rare: 56, epic: 16, legendary: 2 });
  assert.deepEqual(C.getRodRarityWeights('rod_bamboo', 'deep', true), { common: 18, rare: 56, epic: 22, legendary: 4 });
  assert.deepEqual(C.getRodRarityWeights('rod_nope', 'abyss', false), { common: 78, rare: 18, epic: 3.5, legendary: 0.5 }, 'fallbacks');
  assert.equal(C.getFishingRodById('rod_prismatic').uncollectedShinyBias, 3);
  assert.equal(C.getFishingRodById('rod_ocean').uncollectedShinyBias, 1);
  assert.deepEqual([C.isFreeFishingRod('rod_bamboo'), C.isFreeFishingRod('rod_ocean'), C.isFreeFishingRod('x')], [true, false, false]);
  assert.equal(C.getRarityMeta('prismatic').label, '炫彩');
  assert.equal(C.getRarityMeta('bogus').id, 'common');
  assert.equal(C.getTankThemeMeta('nope').id, 'morning_shallows');
});

test('weighted choice never picks a weight of zero or less', () => {
  assert.equal(C.weightedIndex([0, 5, 1], () => 0), 1, 'random 0 with a leading zero weight');
  assert.equal(C.weightedIndex([-3, 0, 2], () => 0.99999), 2);
  assert.equal(C.weightedIndex([0, 0], () => 0.3), 0, 'sum 0: the first item');
  assert.equal(C.weightedIndex([1, 1, 0], () => 0.9999999999), 1, 'rounding: the last positive item');
  assert.equal(C.weightedIndex([2, 3], () => 0.4), 0, 'r = 2 <= 0 after the first');
  // Rarity: a bamboo shallow cast with random 0 is common; zone pick with random 0 the first species.
  const pick = C.pickFishForCast(0.2, () => 0, { rodId: 'rod_bamboo' });
  assert.deepEqual([pick.species.id, pick.castZone, pick.isGoldenCast, pick.rodId], ['crucian_carp', 'shallow', false, 'rod_bamboo']);
});

test('the shiny favour applies only while an uncollected species is left', () => {
  const commons = S.filter((s) => s.rarity === 'common');
  const plainSum = commons.reduce((sum, s) => sum + { shallow: 10, mid: 3, deep: 1 }[s.depthZone], 0);
  // Only crucian_carp (shallow, weight 10) is uncollected: the prismatic favour 3 makes it 30 of plainSum + 20.
  const r = 20 / (plainSum + 20);
  const pick = (collected, isShiny = true) => C.pickFishForCast(0.2, queue(0, r), { rodId: 'rod_prismatic', isShiny, collectedShinyIds: collected }).species.id;
  const others = commons.slice(1).map((s) => s.id);
  assert.equal(pick(others), 'crucian_carp', 'favoured');
  assert.equal(pick(others, false), commons[1].id, 'not shiny: no favour');
  assert.equal(pick(new Set(others)), 'crucian_carp', 'a set of ids');
  assert.notEqual(pick(commons.map((s) => s.id)), 'crucian_carp', 'all collected: no favour');
  assert.notEqual(C.pickFishForCast(0.2, queue(0, r), { rodId: 'rod_golden', isShiny: true, collectedShinyIds: others }).species.id, 'crucian_carp', 'rod without favour');
});

test('weight rolls, tiers, scales and texts', () => {
  const carp = C.getFishById('crucian_carp');
  const whale = C.getFishById('abyssal_star_whale');
  const w1 = C.rollFishWeight(carp, 0.2, queue(0.3, 0.4));
  assert.equal(w1.weightKg, Math.round((0.12 + 0.35 * 0.73) * 1000) / 1000, 'three decimals below 1 kg');
  const w2 = C.rollFishWeight(whale, 0.9, queue(0.5, 0.6), { rodId: 'rod_bamboo' });
  assert.equal(w2.weightKg, Math.round((28 + (0.55 + 0.06 + 0.06) * 80) * 100) / 100, 'deep + golden, two decimals');
  const w3 = C.rollFishWeight(whale, 0.9, queue(0.5, 0.6), { allowGolden: false, rodId: 'rod_golden' });
  assert.equal(w3.weightKg, Math.round((28 + (0.55 + 0.06 + 0.13) * 80) * 100) / 100, 'rod giant bias, golden not allowed');
  assert.equal(C.rollFishWeight(whale, 0.9, queue(0.99, 0.99)).weightKg, Math.round((28 + 0.995 * 80) * 100) / 100, 'clamped 0.995');
  assert.equal(C.rollFishWeight(carp, 0.1, queue(0, 0)).weightKg, Math.round((0.12 + 0.01 * 0.73) * 1000) / 1000, 'clamped 0.01');
  assert.deepEqual([C.getSizeTier(0.9).id, C.getSizeTier(0.8999).id, C.getSizeTier(0.25).id, C.getSizeTier(-2).id, C.getSizeTier(1).id],
    ['giant', 'large', 'normal', 'mini', 'giant']);
  assert.deepEqual([C.normalizeFishWeight(null, 1), C.normalizeFishWeight(carp, NaN), C.normalizeFishWeight(carp, 9)], [0.5, 0, 1]);
  assert.equal(C.computeFishDisplayScale(carp, 0.85), Math.round(0.88 * 1.34 * 1000) / 1000);
  assert.deepEqual([0.0004, 0.35, 2.5, -3, 'x', 0.9996].map(C.formatFishWeight), ['1 g', '350 g', '2.50 kg', '1 g', '1 g', '1000 g']);
});

test('shiny rolls with and without modifiers', () => {
  assert.equal(C.rollFishShiny(0.5, () => 0.0149, { rodId: 'rod_bamboo' }), true);
  assert.equal(C.rollFishShiny(0.5, () => 0.015, { rodId: 'rod_bamboo' }), false, 'strictly below the rate');
  assert.equal(C.rollFishShiny(0.9, () => 0.02, { rodId: 'rod_bamboo' }), true, 'golden rate 0.025');
  assert.equal(C.rollFishShiny(0.9, () => 0.02, { rodId: 'rod_bamboo', allowGolden: false }), false);
  assert.equal(C.rollFishShiny(0.5, () => 0, { allowShiny: false }), false);
  assert.equal(C.rollFishShiny(0.5, () => 0.99, { modifiers: { pityGuaranteed: true, effectiveShinyRate: 0 } }), true, 'pity');
});
