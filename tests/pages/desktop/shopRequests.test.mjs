// The dress-up shop's requests at the pet window's hub: the exact answers a window receives, what is saved,
// what the pet is shown, and that a bad request loses no star and no owned item.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createShopRequests } from '../../../frontend-dist/src/desktop/shopRequests.js';
import { createShopOutfit } from '../../../frontend-dist/src/desktop/shopOutfit.js';
import { sanitizeShopState } from '../../../frontend-dist/src/engine/shopEconomy.js';
import { buildPetStateSnapshot } from '../../../frontend-dist/src/desktop/requestHub.js';
import { createShopStyleHandlers } from '../../../frontend-dist/src/desktop/shopIpcHandlers.js';
import { createFakeLoop } from '../engine/fakeTimers.mjs';

const DEC_10 = new Date(2026, 11, 10, 12).getTime();
const JAN_2 = new Date(2027, 0, 2, 12).getTime();
const settle = () => new Promise((r) => setImmediate(r));

function hub({ shop = {}, config = {}, now = DEC_10, renderer = true, species = 'cat' } = {}) {
  const loop = createFakeLoop();
  const rig = {
    shop: sanitizeShopState(shop), config: { skin: 'british_blue', headphoneMode: 'off', keySoundEnabled: true, soundVolume: 0.5, ...config },
    sent: [], saves: [], configSaves: 0, patches: [], shown: [], morphs: [], sounds: [], logs: [], broadcasts: [], reacts: 0, clock: now, loop,
    sm: { pomoPhase: 'idle', pomoPaused: false, mode: 'idle', triggerTryOnHappy: () => { rig.reacts += 1; } },
    // What the store answers a save: stored (true), or a promise the test settles.
    storeAnswer: () => Promise.resolve(true),
  };
  const r = renderer ? {
    applyConfig: (p) => rig.shown.push(p), applyOutfitWithLiquidMorph: (p, o) => rig.morphs.push([p, o]), wakeRenderLoop: () => {},
    triggerShopCelebrate: () => rig.sounds.push('celebrate'),
  } : null;
  const outfit = createShopOutfit({
    shop: () => rig.shop, config: () => rig.config, species: () => species, sm: () => rig.sm, renderer: () => r, timers: loop,
    writeConfig: (p) => Object.assign(rig.config, p), broadcast: () => rig.broadcasts.push('scene'),
  });
  const kbWaits = [];
  const requests = createShopRequests({
    outfit, shop: () => rig.shop, setShop: (s) => { rig.shop = s; }, save: (force, o) => { rig.saves.push(o || {}); return rig.storeAnswer(); }, config: () => rig.config,
    applyConfigPatch: (p) => { rig.patches.push(p); Object.assign(rig.config, p); }, saveConfig: () => { rig.configSaves += 1; },
    species: () => species, renderer: () => r, sm: () => rig.sm, now: () => rig.clock, perfNow: () => rig.clock,
    emitTo: (label, event, payload) => { rig.sent.push(`${label} ${event} ${JSON.stringify(payload)}`); },
    broadcast: (o) => rig.broadcasts.push(o && o.force ? 'forced' : 'plain'), renderBadge: () => {}, syncTray: () => {},
    sounds: { playStarUnlockChime: (on, v) => rig.sounds.push(`chime ${v}`), playPetBoop: (on, sp, v) => rig.sounds.push(`boop ${sp} ${v.toFixed(2)}`) },
    muted: () => false, pushHitRects: () => rig.sounds.push('hit rects'), log: (t) => rig.logs.push(t),
    loadTryOn: () => import('../../../frontend-dist/src/engine/shopTryOn.js'),
    ensureCustomKeyboardLoaded: (id) => new Promise((resolve) => kbWaits.push([id, resolve])),
    moreHandlers: ({ celebrate, send, bumpKeyboardSeqs }) => createShopStyleHandlers({
      shop: () => rig.shop, setShop: (st) => { rig.shop = st; }, save: (force, o) => { rig.saves.push(o || {}); return rig.storeAnswer(); },
      fishing: () => rig.fishing, setFishing: (f) => { rig.fishing = f; }, saveFishing: () => rig.saves.push('fishing'),
      evaluateFishing: () => rig.sounds.push('achievements'), broadcastFishing: () => rig.broadcasts.push('fishing'),
      announceShop: () => rig.broadcasts.push('shop summary'), outfit, saveConfig: () => { rig.configSaves += 1; }, renderer: () => r,
      renderBadge: () => {}, broadcast: () => rig.broadcasts.push('plain'), syncTray: () => {}, celebrate, bumpKeyboardSeqs, send, now: () => rig.clock,
    }),
  });
  rig.fishing = { equippedRodId: 'rod_bamboo' };
  rig.kbWaits = kbWaits;
  // As at the page's start: the worn outfit is drawn from the shop state.
  outfit.syncRuntimeSceneOutfit({ force: true, broadcast: false });
  rig.shown.length = 0;
  rig.send = async (event, payload, source = 'shop') => {
    const out = requests.handle(event, payload, source);
    await out;
    await settle();
  };
  rig.requests = requests;
  rig.outfit = outfit;
  return rig;
}

test('redeeming: the answer to shop and settings, the price paid, the item worn and the headphone mode turned on', async () => {
  const h = hub({ shop: { stars: 100, lifetimeStars: 120 } });
  await h.send('shop-redeem', { accessoryId: 'star_clip', species: 'cat', color: '#AA0000', scale: 1.2 });
  const answer = '{"ok":true,"equipped":true,"reason":null,"accessoryId":"star_clip","stars":70}';
  assert.deepEqual(h.sent, [`shop shop-redeem-result ${answer}`, `settings shop-redeem-result ${answer}`]);
  assert.deepEqual([h.shop.stars, h.shop.lifetimeStars, h.shop.unlockedIds, h.shop.equippedBySpecies.cat.head], [70, 120, ['star_clip'], 'star_clip']);
  assert.deepEqual([h.shop.accessoryColors, h.shop.accessoryScales], [{ 'cat:star_clip': '#aa0000' }, { 'cat:star_clip': 1.2 }]);
  assert.deepEqual(h.saves[0], {}, 'saved with a cloud sync');
  assert.deepEqual(h.patches, [{ headphoneMode: 'always' }]);
  const worn = h.shown.at(-1);
  assert.deepEqual([worn.headAccessory, worn.headAccessoryColor, worn.headAccessoryScale, worn.headphoneStyle], ['star_clip', '#aa0000', 1.2, 'star_clip']);
  assert.equal(h.config.headAccessory, 'star_clip', 'the projection is in the configuration');
  assert.ok(h.sounds.includes('chime 0.5') && h.sounds.includes('celebrate'));
});

test('a refused redemption answers the reason and keeps every star and owned item', async () => {
  const rows = [
    [{ accessoryId: 'painter_beret' }, 'insufficient_stars'], [{ accessoryId: 'star_clip' }, 'already_owned'], [{ accessoryId: 'nope' }, 'not_found'],
    [{ accessoryId: 'ocean_goggles' }, 'milestone_only'], [{ accessoryId: 'xmas_santa_hat' }, 'limited_expired'],
  ];
  for (const [payload, reason] of rows) {
    const h = hub({ shop: { stars: 40, unlockedIds: ['star_clip'] }, now: JAN_2 });
    const before = h.shop;
    await h.send('shop-redeem', payload);
    assert.equal(h.sent[0], `shop shop-redeem-result {"ok":false,"equipped":false,"reason":"${reason}","accessoryId":"${payload.accessoryId}","stars":40}`);
    assert.equal(h.shop, before, reason);
    assert.deepEqual([h.saves, h.shown, h.patches], [[], [], []], reason);
  }
});

test('redeeming without equip: owned, nothing worn, the colour in the normal styles', async () => {
  const h = hub({ shop: { stars: 100 } });
  await h.send('shop-redeem', { accessoryId: 'cool_shades', scene: 'focus', equip: false, color: '#00ff00' });
  assert.equal(h.sent[0], 'shop shop-redeem-result {"ok":true,"equipped":false,"reason":null,"accessoryId":"cool_shades","stars":20}');
  assert.deepEqual([h.shop.equippedBySpecies.cat.face, h.shop.sceneOutfitsBySpecies, h.shop.accessoryColors], [null, {}, { 'cat:cool_shades': '#00ff00' }]);
  assert.deepEqual(h.patches, [], 'nothing put on: the headphone mode stays off');
});

test('equipping answers the slot; a failure answers the reason after a forced broadcast; a mouse leaves the headphones off', async () => {
  const h = hub({ shop: { unlockedIds: ['wizard_hat', 'mouse_bone'] } });
  await h.send('shop-equip', { species: 'cat', accessoryId: 'mouse_bone', scene: 'normal' });
  assert.deepEqual(h.patches, []);
  await h.send('shop-equip', { accessoryId: 'wizard_hat', scene: 'focus', color: '#123456' });
  await h.send('shop-equip', { species: 'cat', accessoryId: 'painter_beret' });
  await h.send('shop-equip', { species: 'dragon', accessoryId: 'classic' });
  assert.deepEqual(h.sent, [
    'shop shop-equip-result {"ok":true,"species":"cat","scene":"normal","slot":"mouse","accessoryId":"mouse_bone"}',
    'shop shop-equip-result {"ok":true,"species":"cat","scene":"focus","slot":"head","accessoryId":"wizard_hat"}',
    'shop shop-equip-result {"ok":false,"reason":"not_owned","accessoryId":"painter_beret"}',
    'shop shop-equip-result {"ok":false,"reason":"invalid_species","accessoryId":"classic"}',
  ]);
  assert.deepEqual(h.patches, [{ headphoneMode: 'always' }]);
  assert.deepEqual(h.saves, [{ skipCloudSync: true }, { skipCloudSync: true }], 'equips save without a cloud sync; failures save nothing');
  assert.equal(h.shop.sceneOutfitsBySpecies.cat.focus.head, 'wizard_hat');
  assert.equal(h.shop.accessoryColors['cat:focus:wizard_hat'], '#123456');
  assert.equal(h.broadcasts.filter((b) => b === 'forced').length, 2);
});

test('requests from other windows and malformed payloads are ignored; styling needs an owned item', async () => {
  const h = hub({ shop: { stars: 500, unlockedIds: ['star_clip'], equippedBySpecies: { cat: { head: 'star_clip' } } } });
  await h.send('shop-redeem', { accessoryId: 'painter_beret' }, 'fishing');
  await h.send('shop-redeem', { accessoryId: 'painter_beret' }, 'fishing');
  await h.send('shop-equip', 'star_clip');
  assert.deepEqual([h.sent, h.shop.stars, h.logs], [[], 500, ['shop request "shop-redeem" from window "fishing" ignored']]);
  assert.deepEqual(h.broadcasts, ['forced']);
  // The back end (no sender) may end an item preview, and do nothing else.
  await h.send('shop-preview', { accessoryId: 'cool_shades', species: 'frog' });
  assert.equal(h.outfit.preview.item, 'cool_shades');
  await h.send('shop-redeem', { accessoryId: 'painter_beret' }, null);
  await h.send('shop-preview', { accessoryId: 'wizard_hat' }, null);
  assert.equal(h.outfit.preview.item, 'cool_shades', 'no preview started by the back end');
  await h.send('shop-preview', { accessoryId: null }, null);
  assert.deepEqual([h.outfit.preview.item, h.outfit.preview.species, h.shop.stars], [null, null, 500], 'its end of the preview is taken');
  h.logs.length = 0;
  await h.send('shop-set-color', { accessoryId: 'wizard_hat', color: '#ffffff' });
  assert.deepEqual([h.saves, h.shop.accessoryColors], [[], {}], 'not owned: no change');
  await h.send('shop-set-color', { accessoryId: 'star_clip', color: '#FFEEDD' });
  assert.deepEqual([h.saves, h.shop.accessoryColors, h.shown.at(-1).headAccessoryColor], [[{ skipCloudSync: true }], { 'cat:star_clip': '#ffeedd' }, '#ffeedd']);
  await h.send('shop-set-color', { accessoryId: 'star_clip' });
  assert.deepEqual(h.shop.accessoryColors, {}, 'a missing colour means the default');
  await h.send('shop-set-color', { accessoryId: 'star_clip', color: 'pink' }, 'settings');
  assert.equal(h.saves.length, 3, 'a refused colour still ends with the common save');
  assert.deepEqual(h.shop.accessoryColors, {});
});

test('try-on checkout: redeemed and worn in one step; a refusal answers with the unchanged balance', async () => {
  const h = hub({ shop: { stars: 200, unlockedIds: ['star_clip'] } });
  await h.send('shop-apply-tryon', { species: 'cat', scene: 'normal', draft: { slots: { head: { accessoryId: 'star_clip' }, face: { accessoryId: 'cool_shades', color: '#101010' } } } });
  assert.equal(h.sent[0], 'shop shop-tryon-apply-result {"ok":true,"reason":null,"redeemedIds":["cool_shades"],"equippedIds":["cool_shades","star_clip"],"unequippedSlots":[],"totalSpent":80,"stars":120}');
  assert.deepEqual([h.shop.equippedBySpecies.cat.head, h.shop.equippedBySpecies.cat.face, h.shop.accessoryColors['cat:cool_shades']], ['star_clip', 'cool_shades', '#101010']);
  assert.deepEqual(h.saves, [{ skipCloudSync: false }]);
  const before = h.shop;
  await h.send('shop-apply-tryon', { draft: { slots: { head: { accessoryId: 'wizard_hat' }, wings: { accessoryId: 'angel_wings' } } } });
  assert.equal(h.sent[1], 'shop shop-tryon-apply-result {"ok":false,"reason":"insufficient_stars","redeemedIds":[],"equippedIds":[],"unequippedSlots":[],"totalSpent":0,"stars":120}');
  assert.equal(h.shop, before);
  await h.send('shop-apply-tryon', { draft: null });
  assert.match(h.sent[2], /"reason":"no_changes"/);
});

test('previews: an item shown styled with a reaction at most every 260 ms; an expired unowned item or a closed shop restores the outfit', async () => {
  const h = hub({ shop: { unlockedIds: [] }, now: DEC_10 });
  await h.send('shop-preview', { accessoryId: 'painter_beret', color: '#ABCDEF', scale: 2 });
  let shown = h.shown.at(-1);
  assert.deepEqual([shown.headAccessory, shown.headAccessoryColor, shown.headAccessoryScale, shown.headphoneMode], ['painter_beret', '#abcdef', 1.3, 'always']);
  assert.deepEqual([h.reacts, h.sounds], [1, ['boop cat 0.36']]);
  h.clock += 100;
  await h.send('shop-preview', { accessoryId: 'star_clip' });
  assert.equal(h.reacts, 1, 'within 260 ms: no second reaction');
  h.clock += 300;
  await h.send('shop-preview', { accessoryId: 'star_clip' });
  assert.equal(h.reacts, 1, 'unchanged: no reaction');
  assert.equal(h.config.headAccessory, 'classic', 'a preview is never stored');
  h.clock = JAN_2;
  await h.send('shop-preview', { accessoryId: 'xmas_santa_hat' });
  shown = h.shown.at(-1);
  assert.deepEqual([shown.headAccessory, shown.headphoneMode, h.outfit.anyPreview()], ['classic', 'off', false], 'the real outfit is back');
  await h.send('shop-preview-outfit', { slots: { head: { id: null }, mouse: { id: 'mouse_bone' }, face: 'x' }, triggerReact: true });
  shown = h.shown.at(-1);
  assert.deepEqual([shown.headAccessory, shown.mouseAccessory, shown.headphoneMode], [null, 'mouse_bone', 'off'], 'an emptied head and a mouse: the headphone mode stays');
  h.requests.endAllPreviews();
  assert.equal(h.shown.at(-1).mouseAccessory, 'mouse_little_mouse');
  assert.equal(h.requests.endAllPreviews(), false, 'nothing more to end');
});

test('a preview on another species switches to its default skin without the switch animation, and back', async () => {
  const h = hub({ shop: {} });
  await h.send('shop-preview', { accessoryId: 'lotus_leaf', species: 'frog' });
  const frog = h.shown.at(-1);
  assert.deepEqual([frog.skin, frog._skipSwitchAnim, frog.headAccessory], ['moss_mochi', true, 'lotus_leaf']);
  await h.send('shop-preview', null);
  const back = h.shown.at(-1);
  assert.deepEqual([back.skin, back._skipSwitchAnim, back.headAccessory], ['british_blue', true, 'classic']);
  assert.equal(h.sounds.filter((s) => s === 'hit rects').length, 2);
});

test('scene outfits: a focus run morphs into its outfit, unless a preview shows; scene actions', async () => {
  const h = hub({ shop: { unlockedIds: ['wizard_hat'], sceneOutfitsBySpecies: { cat: { focus: { head: 'wizard_hat' } } } } });
  h.sm.pomoPhase = 'focus';
  await h.send('shop-preview', { accessoryId: 'star_clip' });
  assert.equal(h.outfit.syncRuntimeSceneOutfit(), false, 'a try-on hides the focus outfit until it ends');
  h.requests.endAllPreviews();
  assert.equal(h.shown.at(-1).headAccessory, 'wizard_hat');
  h.sm.pomoPhase = 'idle';
  assert.equal(h.outfit.syncRuntimeSceneOutfit(), true);
  assert.deepEqual([h.morphs.at(-1)[0].headAccessory, h.morphs.at(-1)[1]], ['classic', { scene: 'normal' }]);
  await h.send('shop-scene-action', { action: 'reset_follow', scene: 'focus' });
  assert.deepEqual(h.shop.sceneOutfitsBySpecies, {});
  await h.send('shop-scene-action', { action: 'copy_normal', scene: 'normal' });
  assert.deepEqual(h.shop.sceneOutfitsBySpecies, {}, 'the normal scene is ignored');
});

test('a look pulled from the cloud: worn at once without a preview; a running try-on or scene preview is shown again on it, without waking', async () => {
  const h = hub({ shop: { unlockedIds: ['wizard_hat', 'star_clip'] } });
  const pull = (fields) => {
    h.shop = sanitizeShopState({ ...h.shop, ...fields });
    h.requests.showPulledLook();
  };
  pull({ equippedBySpecies: { cat: { head: 'wizard_hat' } } });
  assert.deepEqual([h.shown.at(-1).headAccessory, h.config.headAccessory, h.broadcasts], ['wizard_hat', 'wizard_hat', []], 'drawn and in the configuration, not broadcast');
  let woken = 0;
  Object.assign(h.sm, { mode: 'sleepy', wake: () => { woken += 1; } });
  await h.send('shop-preview-outfit', { slots: { face: { id: 'cool_shades' } } });
  pull({ equippedBySpecies: { cat: { head: 'star_clip' } } });
  const tried = h.shown.at(-1);
  assert.deepEqual([tried.headAccessory, tried.faceAccessory, h.config.headAccessory], ['star_clip', 'cool_shades', 'wizard_hat'], 'the try-on on the pulled outfit, not stored');
  assert.deepEqual([woken, h.reacts], [0, 0]);
  h.requests.endAllPreviews();
  await h.send('shop-preview-scene', { scene: 'focus' });
  pull({ sceneOutfitsBySpecies: { cat: { focus: { head: 'wizard_hat' } } } });
  assert.deepEqual([h.morphs.at(-1)[0].headAccessory, h.morphs.at(-1)[1]], ['wizard_hat', { scene: 'focus' }], 'the scene preview on the pulled scene outfit');
  assert.deepEqual([woken, h.reacts, h.config.headAccessory], [0, 0, 'star_clip']);
});

test('music counts after 1.2 s and stops 2.5 s after it ends', () => {
  const h = hub({ shop: { unlockedIds: ['wizard_hat'], sceneOutfitsBySpecies: { cat: { music: { head: 'wizard_hat' } } } }, config: { musicRhythmEnabled: true } });
  const rows = [[{ active: true }, 1000, false], [{ active: false }, 10, false], [{ active: true }, 1199, false], [{ active: true }, 1, true],
    [{ active: false }, 2499, true], [{ active: true }, 10, true], [{ active: false }, 2500, false]];
  for (const [status, ms, hold] of rows) {
    h.outfit.onMusicRhythm(status);
    h.loop.advance(ms);
    assert.equal(h.outfit.musicHold, hold, `${JSON.stringify(status)} +${ms}`);
  }
  h.outfit.onMusicRhythm({ active: true });
  h.loop.advance(1200);
  assert.equal(h.outfit.getRuntimeOutfitScene(), 'music');
  h.outfit.onMusicRhythm({ active: true, enabled: false });
  assert.equal(h.outfit.musicHold, false, 'detection off: at once');
});

test('keyboards: only the latest equip is applied; a preview of null restores the equipped one', async () => {
  const h = hub({ shop: { unlockedIds: ['kb_rhythm_vinyl'] } });
  const first = h.requests.handle('shop-equip-keyboard', { keyboardId: 'custom_kb:first' }, 'settings');
  const second = h.requests.handle('shop-equip-keyboard', { keyboardId: 'kb_rhythm_vinyl' }, 'shop');
  h.kbWaits[1][1]();
  h.kbWaits[0][1]();
  await Promise.all([first, second]);
  assert.deepEqual([h.shop.equippedKeyboardId, h.config.deskKeyboardTheme, h.saves.length, h.configSaves], ['kb_rhythm_vinyl', 'kb_rhythm_vinyl', 1, 1]);
  await h.send('shop-preview-keyboard', { keyboardId: null });
  assert.deepEqual(h.shown.at(-1), { deskKeyboardTheme: 'kb_rhythm_vinyl' });
});

test('the snapshot carries every outfit with its five slots and the worn scene', () => {
  const shop = sanitizeShopState({ unlockedIds: ['cool_shades'], equippedBySpecies: { frog: { face: 'cool_shades' } }, sceneOutfitsBySpecies: { cat: { focus: { head: 'glasses' } } } });
  const snap = buildPetStateSnapshot({ sm: {}, config: { skin: 'british_blue' }, shop, outfit: { headAccessory: 'classic' }, activeOutfitScene: 'focus' });
  assert.deepEqual(Object.keys(snap.shop), ['version', 'stars', 'lifetimeStars', 'actionProgress', 'actionsPerStar', 'lifetimeKeystrokes', 'lifetimeClicks',
    'lifetimePomodoros', 'unlockedIds', 'equippedBySpecies', 'sceneOutfitsBySpecies', 'equippedKeyboardId', 'equippedBubbleId', 'bubbleScales',
    'activeOutfitScene', 'accessoryColors', 'accessoryScales', 'accessoryMaterials']);
  assert.equal(JSON.stringify(snap.shop.equippedBySpecies.frog), '{"head":null,"face":"cool_shades","body":null,"wings":null,"mouse":"mouse_ladybug"}');
  assert.equal(JSON.stringify(snap.shop.sceneOutfitsBySpecies), '{"cat":{"focus":{"head":"glasses","face":null,"body":null,"wings":null,"mouse":"mouse_little_mouse"}}}');
  assert.deepEqual([snap.shop.activeOutfitScene, snap.config.headAccessory], ['focus', 'classic']);
});

test('rods, keyboard and bubble themes: purchases answered, the rod equipped for fishing, bubbles sized and previewed', async () => {
  const h = hub({ shop: { stars: 300, unlockedIds: ['bubble_rhythm_beat'] }, now: DEC_10 });
  await h.send('shop-redeem-rod', { rodId: 'rod_ocean' });
  await h.send('shop-redeem-rod', { rodId: 'rod_golden' });
  assert.deepEqual(h.sent, [
    'shop shop-redeem-rod-result {"ok":true,"reason":null,"rodId":"rod_ocean","stars":180}',
    'fishing shop-redeem-rod-result {"ok":true,"reason":null,"rodId":"rod_ocean","stars":180}',
    'shop shop-redeem-rod-result {"ok":false,"reason":"insufficient_stars","rodId":"rod_golden","stars":180}',
    'fishing shop-redeem-rod-result {"ok":false,"reason":"insufficient_stars","rodId":"rod_golden","stars":180}',
  ]);
  assert.equal(h.fishing.equippedRodId, 'rod_ocean');
  assert.ok(h.broadcasts.includes('shop summary') && h.broadcasts.includes('fishing'));
  h.sent.length = 0;
  await h.send('shop-redeem-keyboard', { keyboardId: 'kb_xmas_holiday' });
  await h.send('shop-redeem-bubble', { bubbleId: 'bubble_xmas_holiday', scale: 1.3 });
  assert.deepEqual(h.sent, [
    'shop shop-redeem-keyboard-result {"ok":true,"reason":null,"keyboardId":"kb_xmas_holiday","stars":0}',
    'shop shop-redeem-bubble-result {"ok":false,"reason":"insufficient_stars","bubbleId":"bubble_xmas_holiday","stars":0}',
  ]);
  assert.deepEqual([h.config.deskKeyboardTheme, h.shown.at(-1).deskKeyboardTheme], ['kb_xmas_holiday', 'kb_xmas_holiday']);
  await h.send('shop-equip-bubble', { bubbleId: 'bubble_shiny_prismatic' });
  assert.equal(h.shop.equippedBubbleId, 'bubble_default', 'an unowned bubble is refused');
  const shownBefore = h.shown.length;
  await h.send('shop-set-bubble-scale', { bubbleId: 'bubble_rhythm_beat', scale: 0.9 });
  assert.equal(h.shown.length, shownBefore, 'a bubble not worn is sized without touching the desk');
  await h.send('shop-equip-bubble', { bubbleId: 'bubble_rhythm_beat' });
  await h.send('shop-set-bubble-scale', { bubbleId: 'bubble_rhythm_beat', scale: 1.234 });
  assert.deepEqual([h.shop.equippedBubbleId, h.shop.bubbleScales, h.shown.at(-1)], ['bubble_rhythm_beat', { bubble_rhythm_beat: 1.23 }, { keyBubbleScale: 1.23 }]);
  const previews = [[{ bubbleId: 'bubble_default', scale: 'auto' }, 'bubble_default', null], [{ bubbleId: 'bubble_default', scale: 0.2 }, 'bubble_default', 0.5],
    [{ bubbleId: 'bubble_rhythm_beat', scale: true }, 'bubble_rhythm_beat', 1.23], [{ bubbleId: null }, 'bubble_rhythm_beat', 1.23]];
  for (const [payload, theme, scale] of previews) {
    await h.send('shop-preview-bubble', payload);
    assert.deepEqual(h.shown.at(-1), { keyBubbleTheme: theme, keyBubbleScale: scale }, JSON.stringify(payload));
  }
});

test('the settings console\'s headphone style and colour become shop changes for the current species', () => {
  const h = hub({ shop: { unlockedIds: ['cool_shades'] }, config: { headphoneMode: 'always' } });
  assert.equal(h.requests.applyHeadphoneSettings({ headphoneStyle: 'wizard_hat' }), false, 'not owned: nothing');
  assert.deepEqual([h.saves, h.shop.equippedBySpecies.cat.head], [[], 'classic']);
  assert.equal(h.requests.applyHeadphoneSettings({ headphoneStyle: 'cool_shades', headphoneColor: '#FF0000' }), true);
  assert.deepEqual([h.shop.equippedBySpecies.cat.face, h.shop.accessoryColors], ['cool_shades', { 'cat:classic': '#ff0000' }], 'the colour goes to the first worn item');
  assert.deepEqual([h.saves, h.configSaves, h.shown.at(-1).headAccessoryColor, h.config.faceAccessory], [[{ skipCloudSync: true }], 1, '#ff0000', 'cool_shades']);
  assert.equal(h.requests.applyHeadphoneSettings({ headphoneColor: 'blue' }), false);
});

test('a first start without any shop state wears the headphone style the settings name', () => {
  const rows = [
    // [name, species, style, owned, head, face, body, saved]
    ['retro for the cat', 'cat', 'retro', [], 'retro', null, null, true],
    ['classic is the default: nothing', 'cat', 'classic', [], 'classic', null, null, false],
    ['not owned: nothing', 'cat', 'cool_shades', [], 'classic', null, null, false],
    ['owned shop item', 'cat', 'cool_shades', ['cool_shades'], 'classic', 'cool_shades', null, true],
    ['not for this species: nothing', 'cat', 'corgi_scarf', [], 'classic', null, null, false],
    ['the corgi\'s glasses bring its scarf', 'corgi', 'glasses', [], null, null, 'corgi_scarf', true],
  ];
  for (const [name, species, style, owned, head, face, body, saved] of rows) {
    const h = hub({ species, shop: { unlockedIds: owned } });
    // As the settings were read at boot, before the worn outfit is projected into them.
    h.config.headphoneStyle = style;
    const before = h.shop.equippedBySpecies[species];
    assert.equal(h.requests.equipStoredHeadphoneStyle(), saved, name);
    const worn = h.shop.equippedBySpecies[species];
    if (!saved) assert.deepEqual(worn, before, `${name}: outfit unchanged`);
    else assert.deepEqual([worn.head ?? null, worn.face ?? null, worn.body ?? null].filter((v, i) => [head, face, body][i] !== null), [head, face, body].filter((v) => v !== null), `${name}: ${JSON.stringify(worn)}`);
    assert.deepEqual(h.saves, saved ? [{ skipCloudSync: true }] : [], `${name}: saved without cloud sync`);
  }
});

// Saves the test settles one by one: each returns a promise kept in `held`.
function holdSaves(h) {
  const held = [];
  h.storeAnswer = () => new Promise((resolve) => held.push(resolve));
  return held;
}

test('a purchase is answered only once its save settled; a refused write answers save_failed and undoes that purchase only', async () => {
  const h = hub({ shop: { stars: 100, lifetimeStars: 100, unlockedIds: ['cool_shades'], equippedBySpecies: { cat: { head: 'classic', face: 'cool_shades' } } } });
  const held = holdSaves(h);
  const pending = h.send('shop-redeem', { accessoryId: 'star_clip', color: '#aa0000' });
  await settle();
  assert.deepEqual(h.sent, [], 'no answer while the save runs');
  assert.equal(h.shop.stars, 70, 'the live state holds the purchase meanwhile');
  // A second click of the same item while the first is in flight: refused as owned, no second charge.
  const again = h.send('shop-redeem', { accessoryId: 'star_clip' });
  await again;
  assert.equal(h.sent[0], 'shop shop-redeem-result {"ok":false,"equipped":false,"reason":"already_owned","accessoryId":"star_clip","stars":70}');
  // Other changes made meanwhile stay: a star earned and the face taken off.
  h.shop = sanitizeShopState({ ...h.shop, stars: h.shop.stars + 1, lifetimeStars: h.shop.lifetimeStars + 1 });
  h.shop = sanitizeShopState({ ...h.shop, equippedBySpecies: { ...h.shop.equippedBySpecies, cat: { ...h.shop.equippedBySpecies.cat, face: null } } });
  held.shift()(false);
  await pending;
  assert.equal(h.sent[2], 'shop shop-redeem-result {"ok":false,"equipped":false,"reason":"save_failed","accessoryId":"star_clip","stars":101}');
  assert.deepEqual([h.shop.stars, h.shop.lifetimeStars, h.shop.unlockedIds], [101, 101, ['cool_shades']], 'the price back, the id out, the star kept');
  assert.deepEqual([h.shop.equippedBySpecies.cat.head, h.shop.equippedBySpecies.cat.face], ['classic', null], 'the slot back, the other change kept');
  assert.deepEqual(h.shop.accessoryColors, {}, 'its colour gone');
  assert.ok(h.broadcasts.includes('forced'), 'the windows redraw the truth');
  assert.deepEqual(h.saves.at(-1), { skipCloudSync: true }, 'the undone state is stored after');
  assert.equal(h.sounds.includes('celebrate'), false, 'no celebration for a purchase that did not land');

  const ok = hub({ shop: { stars: 100 } });
  const okHeld = holdSaves(ok);
  const done = ok.send('shop-redeem', { accessoryId: 'star_clip' });
  await settle();
  assert.equal(ok.sent.length, 0);
  okHeld.shift()(true);
  await done;
  assert.match(ok.sent[0], /"ok":true,"equipped":true,"reason":null,"accessoryId":"star_clip","stars":70/);
});

test('try-on, rod, keyboard and bubble purchases wait for their saves and are undone when refused', async () => {
  const rows = [
    ['shop-apply-tryon', { species: 'cat', draft: { slots: { head: { accessoryId: 'star_clip' }, face: { accessoryId: 'cool_shades' } } } }, 'shop-tryon-apply-result',
      (s) => [s.stars, s.unlockedIds, s.equippedBySpecies.cat.head, s.equippedBySpecies.cat.face], [200, [], 'classic', null]],
    ['shop-redeem-rod', { rodId: 'rod_ocean' }, 'shop-redeem-rod-result', (s, h) => [s.stars, s.unlockedIds, h.fishing.equippedRodId], [200, [], 'rod_bamboo']],
    ['shop-redeem-keyboard', { keyboardId: 'kb_xmas_holiday' }, 'shop-redeem-keyboard-result', (s) => [s.stars, s.unlockedIds, s.equippedKeyboardId], [200, [], 'kb_default']],
    ['shop-redeem-bubble', { bubbleId: 'bubble_xmas_holiday', scale: 1.2 }, 'shop-redeem-bubble-result',
      (s) => [s.stars, s.unlockedIds, s.equippedBubbleId, s.bubbleScales], [200, [], 'bubble_default', {}]],
  ];
  for (const [event, payload, result, read, want] of rows) {
    const h = hub({ shop: { stars: 200, lifetimeStars: 200 } });
    const held = holdSaves(h);
    const pending = h.send(event, payload);
    await settle();
    assert.equal(h.sent.filter((line) => line.includes(result)).length, 0, `${event}: no answer before the save settled`);
    held.shift()(false);
    await pending;
    const answer = h.sent.find((line) => line.startsWith(`shop ${result}`));
    assert.match(answer, /"ok":false,"reason":"save_failed"/, `${event}: ${answer}`);
    assert.match(answer, /"stars":200/, `${event}: the balance as before`);
    assert.deepEqual(read(h.shop, h), want, `${event}: undone`);
  }
});

test('a save that rejects or throws is a failed purchase: the stars and the item put back, save_failed answered', async () => {
  const failures = [
    ['rejects', () => Promise.reject(new Error('disk full'))],
    ['throws', () => { throw new Error('no store'); }],
  ];
  for (const [name, answer] of failures) {
    const h = hub({ shop: { stars: 100, lifetimeStars: 100 } });
    h.storeAnswer = answer;
    await h.send('shop-redeem', { accessoryId: 'star_clip' });
    assert.equal(h.sent[0], 'shop shop-redeem-result {"ok":false,"equipped":false,"reason":"save_failed","accessoryId":"star_clip","stars":100}', name);
    assert.deepEqual([h.shop.stars, h.shop.unlockedIds], [100, []], `${name}: the price back, the id out`);
    assert.equal(h.sounds.includes('celebrate'), false, `${name}: no celebration`);
  }
});
