// The fishing and aquarium pages' rules that need no DOM: hints, badges, texts, pull, the tank
// simulation, the collection view models and the workshop screen.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import * as T from '../../../frontend-dist/src/fishing/texts.js';
import * as Sim from '../../../frontend-dist/src/aquarium/tankSim.js';
import { buildDexViewModel, buildSpotlightModel, buildAchievementsViewModel, formatUnlockDate } from '../../../frontend-dist/src/aquarium/collection.js';
import { pendingForgeSurvives, forgePreviewRecord, createWorkshopHost } from '../../../frontend-dist/src/aquarium/workshopHost.js';
import * as VM from '../../../frontend-dist/src/ui/fishingWorkshop/viewModel.js';
import * as Markup from '../../../frontend-dist/src/ui/fishingWorkshop/markup.js';
import { sanitizeFishingState, getAquariumSpecimens } from '../../../frontend-dist/src/engine/fishingStore.js';
import { FISH_SPECIES, getFishById } from '../../../frontend-dist/src/engine/fishingCatalog.js';
import { fishTopLimit } from '../../../frontend-dist/src/engine/fishingArtPack.js';
import { createSeededRandom } from '../../../frontend-dist/src/engine/random.js';

const rec = (maxWeightKg, extra = {}) => ({ catchCount: 1, maxWeightKg, ...extra });

test('hint pill by phase and fish', () => {
  const session = (phase, fish = {}, idleMode = false, phaseElapsed = 0) => ({ phase, activeFish: fish, idleMode, phaseElapsed });
  const rows = [
    [{ session: session('biting', { isShiny: true, isGiant: true }) }, '✨👑 异色巨无霸咬钩！快拉竿！', true],
    [{ session: session('biting', { isShiny: true }, true) }, '✨ 异色闪光咬钩！快点水面或按空格！', true],
    [{ session: session('biting', { isGiant: true }, true) }, '👑 巨无霸咬钩！点一下手动拉竿拿 ✦', true],
    [{ session: session('biting', {}) }, '咬钩啦！快点水面或按空格！', true],
    [{ session: session('biting', {}, true) }, '有鱼咬钩！点一下手动拉竿拿 ✦', true],
    [{ session: session('idle') }, '按住水面或空格蓄力抛竿', false],
    [{ session: session('waiting', {}, true, 1.2) }, '佛系挂机垂钓中…', false],
    [{ session: session('waiting', {}, true, 1.9) }, null],
    [{ session: session('idle'), interacted: true }, null],
    [{ session: session('biting', {}), message: '提早收竿了，按住重新抛竿' }, '提早收竿了，按住重新抛竿', false],
    [{ session: session('biting', {}), popoverOpen: true }, null],
  ];
  for (const [input, text, alert] of rows) {
    const pill = T.resolveHintPill(input);
    assert.deepEqual(pill ? [pill.text, pill.alert] : null, text === null ? null : [text, alert], JSON.stringify(input).slice(0, 80));
  }
});

test('badges, star text, toasts and percent', () => {
  const base = { isShiny: false, isGiant: false, isNewSpecies: false, isNewWeightRecord: false, mode: 'manual', pityTriggered: false, addedToBasket: false };
  assert.deepEqual(T.catchBadges({ ...base, isShiny: true, isNewShiny: true, isGiant: true, isNewWeightRecord: true, pityTriggered: true, addedToBasket: true, giantBonusAdded: true }, 'modal'),
    ['✨ 新异色', '👑 巨无霸', '保底触发', '+1 入篓·巨物'], 'a shiny record shows no 破纪录 in the modal');
  assert.deepEqual(T.catchBadges({ ...base, isNewWeightRecord: true, mode: 'idle', addedToBasket: true }, 'ribbon'), ['新纪录', '挂机', '+1 入篓']);
  assert.deepEqual(T.catchBadges({ ...base, isNewSpecies: true, isNewWeightRecord: true }, 'modal'), ['新图鉴']);
  assert.equal(T.modalStarText({ totalStarsEarned: 6 }), '✦ +6');
  assert.equal(T.modalStarText({ totalStarsEarned: 0, dailyCapReached: true }), '今日已满 100✦');
  assert.deepEqual([T.modalStarText({ totalStarsEarned: 0, tankFull: true }), T.modalStarText({ totalStarsEarned: 0 })], ['已收录图鉴', '已收录入缸']);
  assert.equal(T.ribbonStatusText({ tankFull: false, idleBasketCapReached: true }), '已收录入缸 · 挂机入篓已满');
  assert.equal(T.tankFullNote(), '水族馆已满 30/30，可去展缸管理替换展示');
  const a = { id: 'ach_first_catch', name: '初试垂纶', stars: 5, title: { label: '湖畔初钓' } };
  assert.equal(T.formatUnlockToast([a], [{ count: 20, name: '潮汐泡泡潜水镜' }]), '🌊 收集达 20/100 · 解锁「潮汐泡泡潜水镜」 ｜ 🏆 解锁成就「初试垂纶」 +5✦ · 称号「湖畔初钓」');
  assert.equal(T.formatUnlockToast([a, { name: 'x', stars: 10 }], []), '🏆 连续解锁 2 项成就 +15✦');
  assert.deepEqual([0.015, 0.18, 0.0555, 1.2, 'x'].map(T.formatCompactPercent), ['1.5%', '18%', '5.6%', '100%', '0%']);
  assert.deepEqual(T.modalGlints({ isShiny: true, species: { rarity: 'common' } }).map((g) => g.color), ['#d864c4', '#e09a1e', '#4ec5e8', '#d864c4']);
  assert.deepEqual(T.modalGlints({ species: { rarity: 'rare' } }).map((g) => g.glyph), ['✧', '✧']);
  assert.deepEqual([T.modalPixelScale('whaleshark'), T.modalPixelScale('koi', true), T.modalPixelScale('carp')], [2.48, 0.9 * 2.68, 2.85]);
  assert.equal(T.timeButtonTitle('auto', '黄昏'), '时光：跟随时间自动（当前：黄昏）');
  assert.equal(T.timeButtonTitle('night', '夜晚'), '时光：手动锁定「夜晚」');
});

test('pull, bobber place and gauge labels', () => {
  assert.equal(T.resolvePlayerPull({ right: true }), 1);
  assert.equal(T.resolvePlayerPull({ left: true, right: true, pointerX: 225 }), 0, 'both keys: the pointer decides');
  assert.ok(Math.abs(T.resolvePlayerPull({ pointerX: 225 + 0.17 * 450 }) - 0.5) < 1e-12);
  assert.equal(T.resolvePlayerPull({ pointerX: 0 }), -1);
  assert.deepEqual(T.bobberCardPosition(1), { x: (168 * 450) / 180, y: (70 * 310) / 124 });
  assert.deepEqual(T.bobberCardPosition(undefined), T.bobberCardPosition(0.45));
  assert.deepEqual(T.bobberCardPosition(0.01), T.bobberCardPosition(0.08));
  assert.deepEqual([0.2, 0.35, 0.72, 0.82, 0.94, 0.95].map((p) => T.chargeLabel(p).text), ['浅水区', '中水区', '深水区', '✦ 黄金深水甜区', '✦ 黄金深水甜区', '深水区']);
});

test('the tank: size, surface, swimmer set and steps', () => {
  assert.deepEqual(Sim.computeTankSize(300, 0), { W: 320, H: 420 });
  assert.deepEqual(Sim.computeTankSize(1920.4, 1080), { W: 1920, H: 1080 });
  assert.equal(fishTopLimit(1080, 'warm_pond'), 275);
  assert.equal(fishTopLimit(200, 'morning_shallows'), 58);
  const bubbles = Sim.createAmbientBubbles();
  assert.equal(bubbles.length, 14);
  assert.deepEqual([bubbles[3].x, bubbles[3].y, bubbles[3].r, bubbles[3].speed], [60 + 189, 60 + 123, 1.8 + 2.7, 14 + 15]);
  const keys = FISH_SPECIES.slice(0, 31).map((s) => s.id);
  const record = sanitizeFishingState({ speciesRecords: Object.fromEntries(keys.map((id) => [id, rec(getFishById(id).maxWeightKg)])), tankSpecimenKeys: keys });
  assert.equal(record.tankSpecimenKeys.length, 30, 'the record keeps 30');
  const swimmers = Sim.syncSwimmers(new Map(), getAquariumSpecimens(record), { W: 900, H: 500, themeId: 'morning_shallows', random: () => 0.5 });
  assert.equal(swimmers.size, 30);
  const first = swimmers.get(keys[0]);
  const second = swimmers.get(keys[1]);
  assert.deepEqual([first.facing, second.facing, first.x, second.x], [1, -1, 90, 90 + 137]);
  assert.equal(first.minY, Math.max(fishTopLimit(500, 'morning_shallows'), 500 * 0.16));
  assert.equal(first.scale, Math.min(1.56, Math.max(0.72, getAquariumSpecimens(record)[0].displayScale * 0.94)));
  Sim.syncSwimmers(swimmers, getAquariumSpecimens(record).slice(0, 3), { W: 900, H: 500, themeId: 'morning_shallows' });
  assert.equal(swimmers.size, 3, 'dropped keys leave');
  const world = (s, patch) => ({ dt: 0.02, t: 1, W: 900, H: 500, S: 88, pellets: [], bubbles: [], pointer: { x: -999, y: -999 }, agitation: 0, random: createSeededRandom(3), ...patch });
  const s = swimmers.get(keys[0]);
  Object.assign(s, { x: 300, y: 200, vx: 0, vy: 0 });
  Sim.stepSwimmer(s, world(s, { pointer: { x: 320, y: 205 }, agitation: 700 }));
  assert.equal(s.swimState, 'burst', 'a fast pointer nearby startles');
  assert.ok(s.targetVx < 0, 'it flees away from the pointer');
  const jelly = swimmers.get(keys[2]);
  const jellyStyle = jelly.style;
  Object.assign(jelly, { style: 'jelly', x: 40, visualFacing: 1 });
  Sim.stepSwimmer(jelly, world(jelly, {}));
  assert.equal(jelly.visualFacing, 1, 'a jellyfish never flips');
  jelly.style = jellyStyle;
  const carp = swimmers.get(keys[1]);
  Object.assign(carp, { style: 'fish', x: 46 * carp.scale + 10, visualFacing: -1, facing: -1, pendingFacing: -1, turnBrakeTimer: 0, targetVx: -5 });
  Sim.stepSwimmer(carp, world(carp, {}));
  assert.deepEqual([carp.pendingFacing, Math.round(carp.turnBrakeTimer * 100) / 100], [1, 0.18], 'brakes 0.2 s near the left wall, then turns');
  const pellets = [{ x: 100, y: 480, vy: 20, sway: 0, eaten: false }];
  Sim.stepPellets(pellets, { dt: 0.1, t: 0, H: 500 });
  assert.equal(pellets.length, 0, 'a pellet below H - 28 vanishes');
  const w = { pellets: [], bubbles: [], ripples: [] };
  Sim.dropFood(w, 30, 40, createSeededRandom(1), { W: 900, H: 500, themeId: 'warm_pond' });
  assert.deepEqual([w.pellets.length, w.bubbles.length, w.ripples[0].y], [4, 6, 95]);
  assert.ok(w.pellets.every((p) => p.x >= 24));
});

test('encyclopedia, spotlight and achievements view models', () => {
  const r = sanitizeFishingState({ shinyRecords: { crucian_carp: rec(0.12) }, speciesRecords: { golden_koi: rec(9.4) }, tankSpecimenKeys: [] });
  const dex = buildDexViewModel(r, { status: 'shiny_only' });
  assert.equal(dex.chapters.length, 1);
  assert.equal(dex.chapters[0].cards[0].shinyLook, true);
  assert.equal(buildDexViewModel(sanitizeFishingState({}), { status: 'shiny_only' }).empty, '暂未解锁该条件下的异色鱼（手动钓鱼有概率出现）');
  assert.equal(buildDexViewModel(sanitizeFishingState({}), {}).statusButtons[2].label, '✨ 异色');
  const flat = buildDexViewModel(r, { zone: 'deep' });
  assert.equal(flat.chapters, null);
  assert.ok(flat.cards.filter((c) => !c.discovered).every((c) => c.zoneTag === '深水'), 'outside a chapter an undiscovered card names its zone');
  assert.deepEqual([flat.cards.find((c) => c.id === 'golden_koi').zoneTag, flat.cards.find((c) => c.id === 'golden_koi').waiting], [null, true], 'not in the tank');
  assert.equal(flat.cards.find((c) => c.id === 'golden_koi').isGiant, true);
  assert.deepEqual(buildDexViewModel(r, {}).chapters.map((c) => [c.title, c.count]), [['浅水浅滩', '1 / 34'], ['珊瑚中水', '0 / 33'], ['星海深水', '1 / 33']]);
  const spot = buildSpotlightModel(r, 'crucian_carp');
  assert.deepEqual([spot.variant, spot.tabs[0].label, spot.ruler.percent], ['shiny', '普通 · 未解锁', 4], 'only a shiny record; minimum weight still 4 %');
  const locked = buildSpotlightModel(r, 'crucian_carp', 'plain');
  assert.deepEqual([locked.title, locked.action.label], ['未发现的神秘鱼影', '去浅水区抛一竿']);
  assert.equal(buildSpotlightModel(r, 'golden_koi', 'shiny').title, '未发现的异色「黄金锦鲤」');
  assert.equal(buildSpotlightModel(r, 'nope'), null);
  const all = sanitizeFishingState({ shinyRecords: Object.fromEntries(FISH_SPECIES.map((s) => [s.id, rec(s.minWeightKg)])), achievementsUnlocked: { ach_all_shiny: { unlockedAt: 1 } } });
  const ach = buildAchievementsViewModel(all);
  assert.equal(ach.grand.complete, true);
  assert.equal(ach.grand.summary, '异色 100 / 100 · 全部毕业奖励已解锁（含 +300✦）');
  assert.equal(ach.grand.nodes[0].state, '点击立即佩戴 →');
  assert.deepEqual([formatUnlockDate(new Date(2025, 2, 4).getTime()), formatUnlockDate(0), formatUnlockDate('x')], ['2025/03/04', '已解锁', '已解锁']);
  assert.equal(buildAchievementsViewModel(all, { filter: 'titles' }).cards.length, 20);
});

test('the workshop view model, texts and the forge rules', () => {
  const r = (w) => sanitizeFishingState({ workshop: { backfillDone: true, ...w } });
  const vm = VM.buildWorkshopViewModel({ record: r({ scales: 20 }), ownedRodIds: [] });
  const grip = vm.upgrades.find((u) => u.id === 'steady_grip');
  assert.deepEqual([grip.canAfford, vm.affordableUpgradeIds, vm.selectedUpgradeId], [true, ['steady_grip'], 'steady_grip'], 'scales equal to the cost');
  assert.ok(Markup.rail(vm).includes('data-part="steady_grip" aria-selected="true">握把轮<span>Lv.0</span><i class="dot">'));
  const blessed = VM.buildWorkshopViewModel({ record: r({ upgrades: { deep_lure: 4 }, upgradeFails: { deep_lure: 3 } }), selectedUpgradeId: 'deep_lure' }).selectedUpgrade;
  assert.deepEqual([blessed.chanceText, VM.chanceLine(blessed)], ['100%', '祝福已满 · 下次强化必成 (100%)']);
  assert.equal(VM.forgeFailToast(0.8, 1), '锻造未成，星辉祝福 +10%（下次成功率 90%）');
  assert.equal(VM.forgeFailToast(0.32, 7), '锻造未成，星辉祝福已满（下次 100% 必成）');
  assert.deepEqual([VM.flyingScaleCount(150), VM.flyingScaleCount(0), VM.flyingScaleCount(1e6), VM.exchangeSoundLevel(150, true), VM.exchangeSoundLevel(150, false)], [21, 10, 22, 3, 2]);
  const empty = VM.buildWorkshopViewModel({ record: r({ baits: { bait_prism: 0 }, equippedBaitId: 'bait_prism' }) });
  assert.deepEqual([empty.activeBaitId, empty.activeTray], [null, 'baits']);
  const trayHtml = Markup.tray(empty);
  assert.ok(trayHtml.includes('<span class="badge">3 种</span>'));
  assert.ok(trayHtml.includes('data-action="equip-bait" data-bait="bait_prism" disabled>装配'));
  assert.deepEqual(['insufficient_scales', 'max_level', 'empty_bucket', 'out_of_stock', 'weird'].map(VM.reasonText),
    ['潮汐鳞片不足', '该项强化已达满级', '鱼篓暂无余鱼可兑换', '该鱼饵库存不足，请先购入', '操作未能完成，请稍后重试']);
  const evil = { ...vm, rodName: '<img src=x onerror=alert(1)>', activeBaitName: '"><script>' };
  assert.ok(!Markup.stageHead(evil, { rodMenuOpen: false }).includes('<img'), 'texts are escaped');
  assert.ok(!Markup.hotspots(evil, {}).includes('"><script>'));
  const pending = { result: { upgradeId: 'deep_lure', succeeded: true, nextLevel: 4, prevLevel: 3, nextFails: 0 } };
  assert.equal(pendingForgeSurvives(pending, r({ upgrades: { deep_lure: 3 } })), false, 'the pet window does not show it yet: drop');
  assert.equal(pendingForgeSurvives(pending, r({ upgrades: { deep_lure: 4 } })), true);
  const failed = { result: { upgradeId: 'deep_lure', succeeded: false, nextLevel: 3, prevLevel: 3, nextFails: 2 } };
  assert.deepEqual([pendingForgeSurvives(failed, r({ upgrades: { deep_lure: 3 }, upgradeFails: { deep_lure: 1 } })),
    pendingForgeSurvives(failed, r({ upgrades: { deep_lure: 3 }, upgradeFails: { deep_lure: 2 } })), pendingForgeSurvives(failed, r({ upgrades: { deep_lure: 4 } }))], [false, true, true]);
  const before = r({ scales: 100, upgrades: { deep_lure: 3 } });
  const after = r({ scales: 0, upgrades: { deep_lure: 4 } });
  assert.deepEqual([forgePreviewRecord(before, after).workshop.scales, forgePreviewRecord(before, after).workshop.upgrades.deep_lure], [0, 3]);
});

// A workshop host on a scripted clock: what it announces, shows and toasts around the forge reveal.
function hostOn(workshop, roll) {
  const timers = new Map();
  let clock = 0;
  let nextId = 1;
  const seen = { toasts: [], sent: [], fx: [], cancelled: 0 };
  let record = sanitizeFishingState({ workshop: { backfillDone: true, ...workshop }, updatedAt: 5 });
  const host = createWorkshopHost({
    getRecord: () => record, setRecord: (r) => { record = r; }, getShopOwnedRodIds: () => ['rod_bamboo'], persist: (payload) => seen.sent.push(payload),
    refresh: () => {}, toast: (text) => seen.toasts.push(text), isShowing: () => true, sound: () => ({ on: false, volume: 0 }),
    getPanel: () => ({ triggerForgeChargeFx: () => seen.fx.push('charge'), triggerForgeResultFx: (r) => seen.fx.push(r.succeeded ? 'success' : 'fail'),
      cancelForgeCharge: () => { seen.cancelled += 1; } }),
    win: { setTimeout: (fn, ms) => { timers.set(nextId, [clock + ms, fn]); return nextId++; }, clearTimeout: (id) => timers.delete(id) },
    now: () => 1000 + clock, random: () => roll,
  });
  const advance = (ms) => {
    clock += ms;
    for (const [id, [at, fn]] of [...timers]) if (at <= clock) { timers.delete(id); fn(); }
  };
  return { host, seen, advance, record: () => record };
}

test('the forge reveal: 650 ms, cut short by leaving the tab, dropped for a record without it', () => {
  const a = hostOn({ scales: 500, upgrades: { deep_lure: 0 } }, 0.5);
  a.host.upgrade('deep_lure');
  assert.deepEqual(a.seen.sent, [{ action: 'upgrade_rod', upgradeId: 'deep_lure', now: 1000, roll: 0.5 }], 'the pet window replays the same now and roll');
  assert.equal(a.host.panelRecord().workshop.upgrades.deep_lure, 0, 'the old level shows while the forge charges');
  assert.equal(a.host.panelRecord().workshop.scales, a.record().workshop.scales, 'with the new balance');
  assert.equal(a.host.upgrade('deep_lure'), null, 'no second forge while one is pending');
  a.advance(649);
  assert.deepEqual([a.seen.toasts, a.seen.fx], [[], ['charge']]);
  a.advance(1);
  assert.deepEqual([a.seen.toasts, a.seen.fx], [['锻造成功！「深水引流」升至 Lv.1'], ['charge', 'success']]);

  const b = hostOn({ scales: 5000, upgrades: { deep_lure: 9 } }, 0.99);
  b.host.upgrade('deep_lure');
  b.advance(300);
  b.host.finishPending();
  assert.deepEqual([b.seen.toasts.length, b.seen.fx, b.seen.cancelled], [1, ['charge'], 1], 'leaving the tab: the toast at once, no effect');
  assert.match(b.seen.toasts[0], /^锻造未成，星辉祝福/);
  b.advance(1000);
  assert.equal(b.seen.toasts.length, 1, 'and the timer is gone');

  const c = hostOn({ scales: 500, upgrades: { deep_lure: 0 } }, 0.5);
  c.host.upgrade('deep_lure');
  c.host.onIncomingRecord(sanitizeFishingState({ workshop: { backfillDone: true, scales: 500, upgrades: { deep_lure: 0 } } }));
  c.advance(1000);
  assert.deepEqual([c.host.pending, c.seen.toasts, c.seen.cancelled], [null, [], 1], 'an older record from the pet window drops the reveal silently');
  const d = hostOn({ scales: 500, upgrades: { deep_lure: 0 } }, 0.5);
  d.host.upgrade('deep_lure');
  d.host.onIncomingRecord(d.record());
  d.advance(650);
  assert.deepEqual(d.seen.toasts, ['锻造成功！「深水引流」升至 Lv.1'], 'a record that shows the result keeps it');
});
