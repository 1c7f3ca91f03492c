// The scene scripts of a species switch (the old pet climbs into its parcel box and sinks below the desk, the
// new one rises in its own box and sits down) and their sampling into the two actors' states.
import { clamp, lerp, ease, sampleDeskPeekRise, sampleParcelBoxState, createActorSpringState, stepActorSecondarySprings } from './switchMotionPhysics.js?v=1';

const SWITCH_SPECIES = Object.freeze(['cat', 'spider', 'frog', 'capybara', 'corgi', 'hamster', 'chinchilla', 'sheep']);
const SPECIES_NAMES = { cat: '猫', spider: '蜘蛛', frog: '青蛙', capybara: '水豚', corgi: '柯基', hamster: '仓鼠', chinchilla: '龙猫', sheep: '小羊' };
const BOX_NAMES = { cat: '牛皮猫箱', frog: '抹茶木箱', capybara: '温泉桧木箱', corgi: '航空邮包箱', hamster: '烘焙点心盒', spider: '暗夜丝绒礼盒', chinchilla: '森林橡木盒', sheep: '云朵礼盒箱' };
const boxName = (s) => BOX_NAMES[s] || '主题快递箱';

const SPECIES_BOX_METRICS = Object.freeze({
  cat: { peekY: -0.22, insideY: -2.08, boxZ: -0.46, headLocalZ: 0.1, petBaseZ: 0.08, tempoMs: 2350 },
  corgi: { peekY: 0.08, insideY: -1.75, boxZ: -0.44, headLocalZ: 0.14, petBaseZ: 0.08, tempoMs: 2350 },
  capybara: { peekY: -0.18, insideY: -2.0, boxZ: -0.46, headLocalZ: 0.1, petBaseZ: 0.08, tempoMs: 2450 },
  hamster: { peekY: 0.46, insideY: -1.38, boxZ: -0.44, headLocalZ: 0.108, petBaseZ: 0.08, tempoMs: 2350 },
  frog: { peekY: 0, insideY: -1.8, boxZ: -0.46, headLocalZ: -0.02, petBaseZ: 0.08, tempoMs: 2350 },
  spider: { peekY: 0.7, insideY: -0.96, boxZ: -0.32, headLocalZ: 0, petBaseZ: 0, tempoMs: 2350 },
  chinchilla: { peekY: -0.14, insideY: -2.04, boxZ: -0.46, headLocalZ: 0.08, petBaseZ: 0.08, tempoMs: 2400 },
  sheep: { peekY: -0.14, insideY: -2.02, boxZ: -0.45, headLocalZ: 0.08, petBaseZ: 0.1, tempoMs: 2380 },
});

const DEFAULT_ACTOR_STATE = Object.freeze({
  active: false, role: 'incoming', x: 0, y: 0, z: 0, rotX: 0, rotY: 0, rotZ: 0, scaleX: 1, scaleY: 1, scaleZ: 1, opacity: 1,
  hideDesk: false, hidePet: false, inBoxTuck: 0, hoodBoxTuck: 0, clipBelowDesk: false, clipY: 0.02, parcelBox: null,
  expression: 'neutral', earFlatten: 0, puff: 0, silkAlpha: 1, spineLeanX: 0, spineFwd: 0, headYaw: 0, headPitch: 0, headRoll: 0,
  gazeActive: false, gazeX: 0, gazeY: 0, pawMode: 'rest', pawSwipe: 0, tailWhip: 0, stepPhase: 0, stepAmp: 0,
});

// Reactions: the pose values, oscillations and beat label each species shows in its box.
const REACTIONS = {
  capybara: { expression: 'zen', values: {}, nodAmp: 0.05, beat: '佛系点头' },
  cat_wary: { expression: 'angry', values: { ear: 0.85 }, beat: '压耳警惕' },
  cat: { expression: 'happy', values: { rotZ: 0.12 }, nodAmp: 0.04, beat: '歪头卖萌' },
  corgi: { expression: 'happy', values: {}, swayAmp: 0.08, beat: '摇摆欢迎' },
  frog: { expression: 'neutral', values: { puff: 0.7 }, beat: '鼓腮' },
  hamster: { expression: 'surprised', values: {}, curiousScan: 0.16, beat: '东张西望' },
  chinchilla: { expression: 'happy', values: {}, nodAmp: 0.04, beat: '轻轻点头' },
  sheep: { expression: 'happy', values: {}, nodAmp: 0.04, beat: '软绵点头' },
  spider: { expression: 'happy', values: { swipe: 0.52 }, pawMode: 'wave_greet', beat: '挥手告别' },
};
const reactionOf = (species, mood) => (species === 'cat' && mood === 'wary' ? REACTIONS.cat_wary : REACTIONS[species] || REACTIONS.cat);
const REACTION_SOUND = { frog: 'croak_soft', hamster: 'squeak_soft' };

const scale = (values, k) => Object.fromEntries(Object.entries(values).map(([key, v]) => [key, v * k]));

function outgoingSegments(species, mood) {
  const m = SPECIES_BOX_METRICS[species];
  const r = reactionOf(species, mood);
  const osc = { nodAmp: r.nodAmp, swayAmp: r.swayAmp, curiousScan: r.curiousScan };
  return [
    { t0: 0, t1: 0.08, from: { z: 0, tuck: 0, headPitch: 0 }, to: { z: m.boxZ, tuck: 1, headPitch: 0.08 }, easing: 'outCubic', showBox: true, gazeActive: true, gazeX: 0, gazeY: 0.35, beat: '松手回正 · 退入安全位' },
    { t0: 0.08, t1: 0.15, from: { z: m.boxZ, tuck: 1, headPitch: 0.08 }, to: { z: m.boxZ, tuck: 1, headPitch: 0.04, ...r.values }, ...osc, expression: r.expression, pawMode: r.pawMode, showBox: true, beat: `${boxName(species)}展开 · ${r.beat}` },
    { t0: 0.15, t1: 0.24, from: { z: m.boxZ, tuck: 1, y: 0, headPitch: 0.04, ...r.values }, to: { z: m.boxZ, tuck: 1, y: m.insideY, headPitch: 0.12, ear: 0, puff: 0, swipe: 0 }, easing: 'inQuad', clipBelowDesk: true, clipY: 0.02, showBox: true, beat: '钻进箱内' },
    { t0: 0.24, t1: 0.35, from: { y: m.insideY, z: m.boxZ, tuck: 1 }, hidePet: true, showBox: true, beat: `${boxName(species)}空口合盖` },
    { t0: 0.35, t1: 0.5, from: { y: m.insideY, z: m.boxZ, tuck: 1 }, hidePet: true, showBox: true, beat: `${boxName(species)}沉入键盘下` },
    { t0: 0.5, t1: 1, from: { y: m.insideY, z: m.boxZ, tuck: 1, op: 0 }, hidePet: true, beat: '已交接' },
  ];
}

function incomingSegments(species, mood) {
  const m = SPECIES_BOX_METRICS[species];
  const r = reactionOf(species, mood);
  const osc = { nodAmp: r.nodAmp, swayAmp: r.swayAmp, curiousScan: r.curiousScan };
  const base = { z: m.boxZ, tuck: 1 };
  return [
    { t0: 0, t1: 0.5, from: { ...base, y: m.insideY, op: 0 }, hidePet: true, beat: '派送中' },
    { t0: 0.5, t1: 0.64, from: { ...base, y: m.insideY, op: 1 }, clipBelowDesk: true, clipY: 0.02, showBox: true, beat: `${boxName(species)}从键盘下升起` },
    { t0: 0.64, t1: 0.69, from: { ...base, y: m.insideY * 0.72, op: 1 }, clipBelowDesk: true, clipY: 0.02, showBox: true, beat: '箱盖啪地弹开' },
    { t0: 0.69, t1: 0.75, kind: 'box_rise', rise: { y0: 0.72 * m.insideY, y1: m.peekY, ease: 'outBackSoft', tiltAmp: 0.04 }, from: { ...base }, to: { ...base, ...r.values }, ...osc, expression: r.expression, pawMode: r.pawMode, clipBelowDesk: true, showBox: true, beat: '探出小脑袋' },
    { t0: 0.75, t1: 0.83, from: { ...base, y: m.peekY, ...r.values }, to: { ...base, y: m.peekY + 0.05, ...scale(r.values, 0.6) }, ...osc, expression: r.expression, pawMode: r.pawMode, showBox: true, gazeActive: true, gazeX: 0, gazeY: 0.2, beat: r.beat },
    { t0: 0.83, t1: 0.91, kind: 'box_rise', rise: { y0: m.peekY + 0.05, y1: 0, ease: 'outCubic', tiltAmp: -0.02 }, from: { ...base, ...scale(r.values, 0.6) }, to: { ...base, ...scale(r.values, 0) }, showBox: true, beat: '垂直起身 · 箱子收平' },
    { t0: 0.91, t1: 1, from: { y: 0, z: m.boxZ, tuck: 1 }, to: { y: 0, z: 0, tuck: 0 }, easing: 'outCubic', beat: '前移稳稳落座' },
  ];
}

const OUT_CUES = (species, mood) => [
  { at: 0.08, kind: 'box_fold' },
  { at: 0.13, kind: species === 'cat' && mood === 'wary' ? 'hiss_soft' : REACTION_SOUND[species] || 'purr_soft' },
  { at: 0.29, kind: 'box_fold' },
  { at: 0.38, kind: 'step_soft' },
];
const IN_CUES = (species) => [{ at: 0.53, kind: 'box_fold' }, { at: 0.64, kind: 'box_pop' }, { at: 0.74, kind: REACTION_SOUND[species] || 'purr_soft' }];

const NAMED_PAIRS = {
  'cat>spider': ['spider_peek_startles_cat', '猫→蜘蛛 · 暗夜丝绒礼盒开出蜘蛛'],
  'spider>cat': ['cat_peek_spider_zips', '蜘蛛→猫 · 牛皮猫箱开出猫咪'],
  'spider>frog': ['frog_peek_spider_zips', '蜘蛛→青蛙 · 抹茶木箱开出青蛙'],
  'frog>spider': ['spider_peek_startles_frog', '青蛙→蜘蛛 · 暗夜丝绒礼盒开出蜘蛛'],
  'capybara>spider': ['capybara_zen_spider_peek', '水豚→蜘蛛 · 暗夜丝绒礼盒开出蜘蛛'],
  'cat>corgi': ['corgi_peek_cat_yields', '猫→柯基 · 航空邮包箱开出柯基', 'wary'],
  'corgi>cat': ['cat_peek_corgi_greets', '柯基→猫 · 牛皮猫箱开出猫咪'],
  'capybara>corgi': ['corgi_peek_capybara_zen', '水豚→柯基 · 航空邮包箱开出柯基'],
  'hamster>cat': ['cat_peek_hamster_scampers', '仓鼠→猫 · 牛皮猫箱开出猫咪'],
  'hamster>spider': ['spider_peek_hamster_scampers', '仓鼠→蜘蛛 · 暗夜丝绒礼盒开出蜘蛛'],
};
const SAME_SCRIPTS = {
  cat_wary_yield: ['cat', 'wary', '猫↔猫 · 牛皮猫箱压耳开箱'], cat_gentle_greet: ['cat', 'gentle', '猫↔猫 · 牛皮猫箱歪头开箱'],
  spider_silk_handoff: ['spider', null, '蜘蛛↔蜘蛛 · 暗夜丝绒礼盒丝线交接'], frog_hop_handoff: ['frog', null, '青蛙↔青蛙 · 抹茶木箱跳跃交接'],
  capybara_zen_yield: ['capybara', null, '水豚↔水豚 · 温泉桧木箱佛系让位'], corgi_happy_yield: ['corgi', null, '柯基↔柯基 · 航空邮包箱欢快让位'],
  hamster_shy_yield: ['hamster', null, '仓鼠↔仓鼠 · 烘焙点心盒害羞让位'], chinchilla_forest_yield: ['chinchilla', null, '龙猫↔龙猫 · 森林橡木盒让位'],
  sheep_cloud_yield: ['sheep', null, '小羊↔小羊 · 云朵礼盒箱让位'],
};

function buildScript(id, category, from, to, label, durationMs, mood) {
  return Object.freeze({
    id, category, fromSpecies: from, toSpecies: to, outgoingBoxTheme: from, incomingBoxTheme: to, boxTheme: to, label, durationMs,
    deskSwapAt: 0.5, zOrder: 'outgoing_front', mood: mood || null,
    outgoing: outgoingSegments(from, mood), incoming: incomingSegments(to, mood),
    cues: [...OUT_CUES(from, mood).map((c) => ({ ...c, side: 'outgoing' })), ...IN_CUES(to).map((c) => ({ ...c, side: 'incoming' }))],
  });
}

const SCRIPTS = new Map();
for (const [id, [species, mood, label]] of Object.entries(SAME_SCRIPTS)) {
  SCRIPTS.set(id, buildScript(id, 'same', species, species, label, SPECIES_BOX_METRICS[species].tempoMs, mood));
}
for (const from of SWITCH_SPECIES) {
  for (const to of SWITCH_SPECIES) {
    if (from === to) continue;
    const named = NAMED_PAIRS[`${from}>${to}`];
    const tempo = Math.round((SPECIES_BOX_METRICS[from].tempoMs + SPECIES_BOX_METRICS[to].tempoMs) / 2 / 50) * 50;
    const duration = clamp(tempo, 2350, 2450);
    const id = named ? named[0] : `switch_${from}_to_${to}`;
    const label = named ? named[1] : `${SPECIES_NAMES[from]}→${SPECIES_NAMES[to]} · ${boxName(from)}沉降 / ${boxName(to)}升起`;
    SCRIPTS.set(id, buildScript(id, named ? 'cp' : 'trait', from, to, label, duration, named ? named[2] : null));
  }
}
const PAIR_INDEX = new Map([...SCRIPTS.values()].filter((s) => s.category !== 'same').map((s) => [`${s.fromSpecies}>${s.toSpecies}`, s]));
const SAME_INDEX = { spider: 'spider_silk_handoff', frog: 'frog_hop_handoff', capybara: 'capybara_zen_yield', corgi: 'corgi_happy_yield',
  hamster: 'hamster_shy_yield', chinchilla: 'chinchilla_forest_yield', sheep: 'sheep_cloud_yield' };
const CAT_WEIGHTS = { feisty: [0.78, 0.22], gentle: [0.2, 0.8], standard: [0.55, 0.45] };

const SWITCH_SCENE_IDS = Object.freeze([...SCRIPTS.keys()]);
const getSwitchScriptById = (id) => SCRIPTS.get(id) || null;
const listAllSwitchScripts = () => [...SCRIPTS.values()].map(({ id, label, category, fromSpecies, toSpecies, durationMs }) => ({ id, label, category, fromSpecies, toSpecies, durationMs }));

function pickSwitchChoreography({ fromSpecies = 'cat', toSpecies = 'cat', temperament = 'standard', lastSceneId, rng = Math.random } = {}) {
  const from = SWITCH_SPECIES.includes(fromSpecies) ? fromSpecies : 'cat';
  const to = SWITCH_SPECIES.includes(toSpecies) ? toSpecies : 'cat';
  if (from !== to) return PAIR_INDEX.get(`${from}>${to}`) || SCRIPTS.get('cat_gentle_greet');
  if (from !== 'cat') return SCRIPTS.get(SAME_INDEX[from]);
  const [wary, gentle] = CAT_WEIGHTS[temperament] || CAT_WEIGHTS.standard;
  let options = [['cat_wary_yield', Math.max(0.01, wary)], ['cat_gentle_greet', Math.max(0.01, gentle)]];
  const others = options.filter(([id]) => id !== lastSceneId);
  if (others.length) options = others;
  const total = options.reduce((s, [, w]) => s + w, 0);
  let roll = (typeof rng === 'function' ? rng() : Math.random()) * total;
  for (const [id, w] of options) {
    roll -= w;
    if (roll < 0) return SCRIPTS.get(id);
  }
  return SCRIPTS.get(options[options.length - 1][0]);
}

const PLUSH_HOOD = /^(plush_hood_|ear_hood_)/;
const TALL_HATS = new Set(['sunflower_hood', 'wizard_hat', 'frog_crown', 'detective_hat', 'bamboo_hat', 'lotus_leaf', 'chef_hat', 'chef_toque_hat',
  'ocean_coral_crown', 'strawberry_hat', 'chinchilla_sprout', 'chinchilla_mushroom_hat', 'cat_teacup_hat', 'chinchilla_acorn_beret',
  'sheep_pink_beret', 'sheep_star_crown', 'angel_halo', 'heart_arrow', 'sparkling_butterfly', 'floral_wreath', 'spider_twintails', 'toast_frame',
  'xmas_santa_hat', 'xmas_tree_hat', 'xmas_star_hood', 'xmas_antler_beanie', 'xmas_cat_crown', 'xmas_cat_holly_bow', 'xmas_spider_tree',
  'xmas_frog_snowglobe', 'xmas_capy_snowman', 'xmas_corgi_antlers', 'xmas_hamster_pudding', 'xmas_sheep_gingerbread', 'capybara_matcha_bowl',
  'corgi_royal_crown', 'spider_rose_tophat']);
const BIG_HEADS = new Set(['corgi', 'frog', 'capybara', 'chinchilla', 'sheep']);

// How a head accessory changes the box: width and depth factors, the box's z shift and how far the pet sits lower.
function resolveSwitchHeadwearClearance(species, id, headScale = 1) {
  if (typeof id !== 'string' || !id) return null;
  const s = (clamp(Number.isFinite(headScale) ? headScale : 1, 0.7, 1.3) - 0.7) / 0.6;
  if (PLUSH_HOOD.test(id)) {
    const wide = /dog|chick/.test(id);
    let w = [1.18, wide ? 1.32 : 1.28];
    let d = [1.2, 1.3];
    if (species === 'cat') { w = [1.06, wide ? 1.18 : 1.14]; d = [1.12, 1.22]; }
    if (species === 'hamster') { w = [1.02, wide ? 1.1 : 1.06]; d = [1.04, 1.12]; }
    if (species === 'spider') { w = [1, 1]; d = [1, 1]; }
    if (!BIG_HEADS.has(species) && !['cat', 'hamster', 'spider'].includes(species)) { w = [1.06, 1.14]; d = [1.12, 1.22]; }
    const depth = lerp(d[0], d[1], s);
    return { widthScale: lerp(w[0], w[1], s), depthScale: depth, boxZDelta: -((depth - 1) / 2) * 1.72, insideYDelta: lerp(-0.5, -0.74, s), peekYDelta: species === 'spider' ? -0.04 : -0.06, hoodBoxTuckMax: 1 };
  }
  if (TALL_HATS.has(id)) {
    const heart = id === 'heart_arrow';
    const depth = lerp(1.04, 1.12, s);
    const width = species === 'spider' ? (s > 0.5 ? 1.06 : 1) : lerp(heart ? 1.12 : 1.04, heart ? 1.24 : 1.12, s);
    return { widthScale: width, depthScale: depth, boxZDelta: -((depth - 1) / 2) * 1.72, insideYDelta: species === 'spider' ? -0.18 : lerp(-0.26, -0.44, s), peekYDelta: -0.04, hoodBoxTuckMax: 0 };
  }
  return null;
}

const KEYS = ['x', 'y', 'z', 'rotX', 'rotY', 'rotZ', 'headYaw', 'headPitch', 'headRoll', 'op', 'tuck', 'ear', 'puff', 'swipe', 'tailWhip'];

function sampleSegments(segments, progress, role) {
  const seg = segments.find((s) => s.t1 > progress) || segments[segments.length - 1];
  const u = clamp((progress - seg.t0) / Math.max(1e-6, seg.t1 - seg.t0));
  const e = ease(seg.easing || 'inOutCubic', u);
  const from = seg.from || {};
  const to = seg.to || {};
  const v = {};
  for (const k of KEYS) {
    const a = from[k] ?? (k === 'op' ? 1 : 0);
    const b = to[k] ?? a;
    v[k] = lerp(a, b, e);
  }
  if (seg.nodAmp) v.headPitch += Math.sin(u * Math.PI * (seg.nodCycles || 1)) * seg.nodAmp;
  if (seg.swayAmp) v.rotZ += Math.sin(u * Math.PI * (seg.swayCycles || 2)) * seg.swayAmp;
  if (seg.curiousScan) v.headYaw += Math.sin(2 * Math.PI * u) * seg.curiousScan;
  if (seg.kind === 'box_rise' && seg.rise) {
    const rise = sampleDeskPeekRise(u, seg.rise);
    v.y = rise.y;
    v.headRoll += rise.roll;
  }
  return {
    ...DEFAULT_ACTOR_STATE, active: true, role, x: v.x, y: v.y, z: v.z, rotX: v.rotX, rotY: v.rotY, rotZ: v.rotZ,
    headYaw: v.headYaw, headPitch: v.headPitch, headRoll: v.headRoll, opacity: clamp(v.op), inBoxTuck: clamp(v.tuck),
    earFlatten: clamp(v.ear), puff: clamp(v.puff), pawSwipe: clamp(v.swipe), tailWhip: clamp(v.tailWhip), hidePet: !!seg.hidePet,
    clipBelowDesk: !!seg.clipBelowDesk, clipY: seg.clipY ?? 0.02, expression: seg.expression || 'neutral', pawMode: seg.pawMode || 'rest',
    gazeActive: !!seg.gazeActive, gazeX: seg.gazeX || 0, gazeY: seg.gazeY || 0, _showBox: !!seg.showBox, _beat: seg.beat || null,
  };
}

function applyClearance(actor, clearance, metrics) {
  if (!clearance) return actor;
  const a = { ...actor };
  a.z += clearance.boxZDelta * a.inBoxTuck;
  if (a.y < 0 && metrics.insideY < 0) a.y += clearance.insideYDelta * clamp(a.y / metrics.insideY);
  if (!a.hidePet && a.inBoxTuck > 0) {
    const closeness = clamp(1 - Math.abs(a.y - metrics.peekY) / 0.45);
    a.y += clearance.peekYDelta * closeness * a.inBoxTuck;
  }
  a.hoodBoxTuck = a.inBoxTuck * clearance.hoodBoxTuckMax;
  return a;
}

function boxFor(progress, theme, clearance) {
  const box = sampleParcelBoxState(progress, theme);
  if (clearance) Object.assign(box, { widthScale: clearance.widthScale, depthScale: clearance.depthScale, offsetZ: clearance.boxZDelta });
  return box;
}

// The two actors at `elapsedMs`; the third argument is the previous elapsed time or an options object
// {prevElapsedMs, outgoingHeadId, outgoingHeadScale, incomingHeadId, incomingHeadScale}.
function sampleSwitchChoreography(script, elapsedMs, previous = -1, headwear = {}) {
  const opts = previous && typeof previous === 'object' ? previous : { ...headwear, prevElapsedMs: previous };
  const length = Math.max(400, script.durationMs || 2350);
  const progress = clamp(elapsedMs / length);
  const prevProgress = Number.isFinite(opts.prevElapsedMs) && opts.prevElapsedMs >= 0 ? clamp(opts.prevElapsedMs / length) : -1;
  const swapAt = clamp(script.deskSwapAt ?? 0.5, 0.25, 0.85);
  const deskSwapped = progress >= swapAt;
  const outClear = resolveSwitchHeadwearClearance(script.fromSpecies, opts.outgoingHeadId, opts.outgoingHeadScale);
  const inClear = resolveSwitchHeadwearClearance(script.toSpecies, opts.incomingHeadId, opts.incomingHeadScale);
  const finish = (actor, theme, clearance, metrics) => {
    const a = applyClearance(actor, clearance, metrics);
    a.parcelBox = a._showBox ? boxFor(progress, theme, clearance) : null;
    return a;
  };
  const outgoing = finish(sampleSegments(script.outgoing, progress, 'outgoing'), script.outgoingBoxTheme, outClear, SPECIES_BOX_METRICS[script.fromSpecies]);
  const incoming = finish(sampleSegments(script.incoming, progress, 'incoming'), script.incomingBoxTheme, inClear, SPECIES_BOX_METRICS[script.toSpecies]);
  outgoing.hideDesk = deskSwapped;
  incoming.hideDesk = !deskSwapped;
  const beatLabel = (deskSwapped ? incoming._beat || outgoing._beat : outgoing._beat || incoming._beat) || null;
  for (const a of [outgoing, incoming]) { delete a._beat; delete a._showBox; }
  const events = script.cues.filter((c) => c.at > prevProgress && c.at <= progress).map((c) => ({ type: 'sfx', kind: c.kind, side: c.side, at: c.at }));
  return {
    progress, done: elapsedMs >= length, deskSwapped, deskSwapJustHappened: deskSwapped && prevProgress < swapAt && prevProgress >= 0,
    inHitStop: false, beatLabel, parcelBox: deskSwapped ? incoming.parcelBox : outgoing.parcelBox, outgoing, incoming, events,
  };
}

export {
  SWITCH_SPECIES, SPECIES_BOX_METRICS, DEFAULT_ACTOR_STATE, SWITCH_SCENE_IDS, pickSwitchChoreography, sampleSwitchChoreography,
  getSwitchScriptById, getSwitchScriptById as getSwitchChoreographyById, listAllSwitchScripts, resolveSwitchHeadwearClearance,
  createActorSpringState, stepActorSecondarySprings,
};
