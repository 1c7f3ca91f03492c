// The dress-up shop's requests to the pet window: redeeming, equipping, styling, scene outfits, try-on
// checkouts, keyboard themes and the live previews on the desktop pet. Each change goes through the shop
// economy; a refused one changes nothing and answers the reason.
import {
  redeemAccessory, equipAccessoryForScene, unequipAccessorySlotForScene, setAccessoryColor, setAccessoryScale, setAccessoryMaterial,
  copyNormalOutfitToScene, clearSceneOutfitOverride, equipKeyboardTheme, isAccessoryOwned, isSceneOutfitCustomized,
  normalizeOutfitScene, getEquippedSlotsForScene, getAccessoryColor, getAccessoryScale, getAccessoryMaterial,
} from '../engine/shopEconomy.js?v=1';
import {
  SHOP_SPECIES_IDS, getAccessorySlot, isAccessoryCompatibleWithSpecies, isAccessoryVisibleInShop, getDefaultMouseForSpecies,
} from '../engine/shopCatalog.js?v=1';
import { getSkinsForSeries } from '../engine/skinRegistry.js?v=1';
import { wearsAnything, ALL_SLOTS } from './shopOutfit.js';
import { commitShopChange } from './shopCommit.js';

const SHOP_SENDERS = Object.freeze(['shop', 'settings']);
const REACT_GAP_MS = 260;
const BOOP_VOLUME = 0.72;
const HEX = /^#[0-9a-f]{6}$/;
const STYLE_SETTERS = { color: setAccessoryColor, scale: setAccessoryScale, material: setAccessoryMaterial };

const isObj = (v) => !!v && typeof v === 'object' && !Array.isArray(v);
const known = (species) => typeof species === 'string' && SHOP_SPECIES_IDS.includes(species);
const given = (v) => v !== undefined && v !== null;

function previewColor(value, fallback) {
  const c = typeof value === 'string' ? value.trim().toLowerCase() : '';
  return c === 'default' || HEX.test(c) ? c : fallback;
}
const previewScale = (value, fallback) => (typeof value === 'number' && Number.isFinite(value) ? Math.min(1.3, Math.max(0.7, value)) : fallback);

// `deps`: outfit (createShopOutfit), shop(), setShop(state), save(force, options), config(), applyConfigPatch(patch),
// saveConfig(), species(), renderer(), sm(), now(), perfNow(), emitTo(label, event, payload), broadcast({force}),
// renderBadge(animate), syncTray(force), sounds {playStarUnlockChime, playPetBoop}, muted(), pushHitRects(),
// loadTryOn(), ensureCustomKeyboardLoaded(id), log(text), moreHandlers({celebrate, send, bumpKeyboardSeqs}) (more
// requests by name).
function createShopRequests(deps) {
  const { outfit } = deps;
  const preview = outfit.preview;
  const seq = { kbEquip: 0, kbPreview: 0 };
  let skinSpecies = null; // a species whose default skin the renderer shows for a preview, else null
  const noSkinLogged = new Set();

  const current = () => deps.species();
  const cfg = () => deps.config() || {};
  const send = (label, event, payload) => {
    Promise.resolve().then(() => deps.emitTo(label, event, payload)).catch(() => {});
  };
  const speciesOf = (p) => (known(p.species) ? p.species : current());
  const stars = () => Math.max(0, Math.floor(Number((deps.shop() || {}).stars) || 0));
  const soundsOn = () => cfg().keySoundEnabled !== false || cfg().mouseSoundEnabled !== false;
  const volume = () => Number(cfg().soundVolume ?? cfg().keySoundVolume ?? 0.6);
  const adopt = (result) => {
    if (result && result.ok) deps.setShop(result.state);
    return !!(result && result.ok);
  };

  // Shows a projection on the pet without storing it; another species is shown in its default skin.
  function showPatch(species, patch) {
    const r = deps.renderer();
    if (!r) return false;
    const want = species === current() ? null : species;
    if (want === skinSpecies) {
      r.applyConfig(patch);
      return false;
    }
    const skin = want ? (getSkinsForSeries(want)[0] || {}).id : cfg().skin;
    if (!skin) {
      if (!noSkinLogged.has(want)) deps.log(`shop preview: no skin of species "${want}" to show`);
      noSkinLogged.add(want);
      return false;
    }
    r.applyConfig({ ...patch, skin, _skipSwitchAnim: true });
    skinSpecies = want;
    deps.pushHitRects();
    return true;
  }

  const withHeadphone = (patch, on) => (on ? { ...patch, headphoneMode: 'always' } : patch);

  function react(species) {
    const t = deps.now();
    if (t - preview.lastReactAt < REACT_GAP_MS) return;
    preview.lastReactAt = t;
    const r = deps.renderer();
    if (r) r.wakeRenderLoop();
    const sm = deps.sm();
    if (sm && typeof sm.triggerTryOnHappy === 'function') sm.triggerTryOnHappy(deps.perfNow());
    if (!deps.muted() && soundsOn()) deps.sounds.playPetBoop(true, species, volume() * BOOP_VOLUME);
  }

  function endAllPreviews() {
    const hadScene = preview.scene;
    if (!outfit.anyPreview()) return false;
    Object.assign(preview, { item: null, outfit: null, species: null, scene: null });
    const before = JSON.stringify(outfit.resolveSpeciesAccessoryPatch(current(), hadScene || outfit.getRuntimeOutfitScene()));
    const patch = outfit.syncConfigAccessoriesFromShop();
    const r = deps.renderer();
    if (!r) return true;
    if (skinSpecies !== null) showPatch(current(), patch);
    else if (hadScene && before !== JSON.stringify(patch) && typeof r.applyOutfitWithLiquidMorph === 'function') r.applyOutfitWithLiquidMorph(patch, { scene: outfit.getRuntimeOutfitScene() });
    else r.applyConfig(patch);
    return true;
  }

  // Ends every preview without drawing: the caller shows the pet anew (a skin change). Answers whether the
  // renderer was showing another species for a preview.
  function dropPreviews() {
    const shownOther = skinSpecies !== null;
    Object.assign(preview, { item: null, outfit: null, species: null, scene: null });
    skinSpecies = null;
    return shownOther;
  }

  // After a redeem with equip, an equip, an unequip or a try-on for species S in scene C.
  function outfitRefresh(S, C, { nonMouse = false, wearing = false } = {}) {
    preview.item = null;
    preview.outfit = null;
    if (nonMouse && cfg().headphoneMode === 'off') deps.applyConfigPatch({ headphoneMode: 'always' });
    if (S === current() && C === outfit.getRuntimeOutfitScene(S)) {
      preview.species = null;
      preview.scene = null;
    }
    if ((preview.species || preview.scene) && S === outfit.shownSpecies()) {
      const patch = outfit.resolveSpeciesAccessoryPatch(S, preview.scene || C);
      showPatch(S, withHeadphone(patch, wearing ? wearsAnything(patch) : nonMouse));
    } else if (S === current()) {
      if (skinSpecies !== null) showPatch(S, outfit.resolveSpeciesAccessoryPatch(S, C));
      outfit.syncRuntimeSceneOutfit({ force: true, broadcast: false });
      deps.saveConfig();
    }
  }

  function celebrate() {
    if (soundsOn()) deps.sounds.playStarUnlockChime(true, volume());
    const r = deps.renderer();
    if (r && typeof r.triggerShopCelebrate === 'function') r.triggerShopCelebrate();
    deps.renderBadge(true);
    deps.broadcast();
    deps.syncTray();
  }

  function applyStyles(p, species, scene) {
    const opts = { species, scene, now: deps.now() };
    if (given(p.color)) adopt(setAccessoryColor(deps.shop(), p.accessoryId, p.color, opts));
    if (given(p.scale)) adopt(setAccessoryScale(deps.shop(), p.accessoryId, p.scale, opts));
    if (given(p.material)) adopt(setAccessoryMaterial(deps.shop(), p.accessoryId, p.material, opts));
  }

  const commit = (before, after, options) => commitShopChange(
    { shop: deps.shop, setShop: deps.setShop, save: deps.save, broadcast: deps.broadcast }, before, after, options);

  // Answered once the save settled: a refused write answers "save_failed" and takes the purchase back.
  async function onRedeem(p) {
    const species = speciesOf(p);
    const scene = normalizeOutfitScene(p.scene);
    const equip = p.equip !== false;
    const before = deps.shop();
    let r = redeemAccessory(before, p.accessoryId, { targetSpecies: species, targetScene: scene, autoEquip: equip, now: deps.now() });
    if (adopt(r)) {
      const owner = r.resolvedSpecies || r.equippedSpecies || species;
      const styleScene = equip || isSceneOutfitCustomized(deps.shop(), owner, scene) ? scene : 'normal';
      applyStyles(p, owner, styleScene);
      if (await commit(before, deps.shop())) {
        if (r.equipped) outfitRefresh(r.equippedSpecies, scene, { nonMouse: r.slot !== 'mouse' });
        celebrate();
      } else r = { ok: false, reason: 'save_failed' };
    }
    const answer = { ok: !!r.ok, equipped: !!(r.ok && r.equipped), reason: r.ok ? null : r.reason, accessoryId: p.accessoryId ?? null, stars: stars() };
    send('shop', 'shop-redeem-result', answer);
    send('settings', 'shop-redeem-result', answer);
  }

  function onEquip(p) {
    const species = p.species ?? current();
    const r = equipAccessoryForScene(deps.shop(), species, p.accessoryId, p.scene, { now: deps.now() });
    if (!adopt(r)) {
      deps.broadcast({ force: true });
      send('shop', 'shop-equip-result', { ok: false, reason: r.reason || 'equip_failed', accessoryId: p.accessoryId ?? null });
      return;
    }
    applyStyles(p, species, r.scene);
    deps.save(false, { skipCloudSync: true });
    outfitRefresh(species, r.scene, { nonMouse: r.slot !== 'mouse' });
    deps.broadcast();
    send('shop', 'shop-equip-result', { ok: true, species, scene: r.scene, slot: r.slot, accessoryId: p.accessoryId });
  }

  function onUnequip(p) {
    const species = p.species ?? current();
    const r = unequipAccessorySlotForScene(deps.shop(), species, p.slot, p.scene, { now: deps.now() });
    if (!adopt(r)) {
      deps.broadcast({ force: true });
      return;
    }
    deps.save(false, { skipCloudSync: true });
    outfitRefresh(species, r.scene, { wearing: true });
    deps.broadcast();
  }

  // The common tail of the three restyles: saved, then shown where the item is worn.
  function syncDesktopAccessoryStyleChange({ accessoryId, targetSpecies, headOnly = false }) {
    deps.save(false, { skipCloudSync: true });
    const scene = preview.scene || outfit.getRuntimeOutfitScene(targetSpecies);
    const worn = getEquippedSlotsForScene(deps.shop(), targetSpecies, scene);
    const wears = headOnly ? worn.head === accessoryId : ALL_SLOTS.some((slot) => worn[slot] === accessoryId);
    const r = deps.renderer();
    if (!preview.species && !preview.scene && !preview.item && targetSpecies === current() && wears) {
      const patch = outfit.syncConfigAccessoriesFromShop(targetSpecies, scene);
      deps.saveConfig();
      if (r) r.applyConfig(patch);
    } else if (!preview.item && wears && targetSpecies === outfit.shownSpecies()) {
      const patch = outfit.resolveSpeciesAccessoryPatch(targetSpecies, scene);
      showPatch(targetSpecies, withHeadphone(patch, wearsAnything(patch)));
    }
    deps.broadcast();
  }

  const DEFAULT_STYLE = { color: 'default', material: 'classic' };
  const onStyle = (kind) => (p) => {
    const species = speciesOf(p);
    if (!p.accessoryId || !isAccessoryOwned(deps.shop(), p.accessoryId, species)) return;
    const value = kind === 'scale' ? p.scale : (p[kind] ?? DEFAULT_STYLE[kind]);
    adopt(STYLE_SETTERS[kind](deps.shop(), p.accessoryId, value, { species, scene: p.scene, now: deps.now() }));
    syncDesktopAccessoryStyleChange({ accessoryId: p.accessoryId, targetSpecies: species, headOnly: kind === 'material' });
  };

  function showScenePreview(species, scene) {
    const patch = outfit.resolveSpeciesAccessoryPatch(species, scene);
    const shown = withHeadphone(patch, wearsAnything(patch));
    const r = deps.renderer();
    const wantSkin = species === current() ? null : species;
    if (wantSkin !== skinSpecies) showPatch(species, shown);
    else if (r && typeof r.applyOutfitWithLiquidMorph === 'function') r.applyOutfitWithLiquidMorph(shown, { scene });
    else if (r) r.applyConfig(shown);
  }

  function onSceneAction(p) {
    const scene = normalizeOutfitScene(p.scene);
    if (scene === 'normal') return;
    const species = speciesOf(p);
    const action = { copy_normal: copyNormalOutfitToScene, reset_follow: clearSceneOutfitOverride }[p.action];
    if (!action || !adopt(action(deps.shop(), species, scene, { now: deps.now() }))) return;
    deps.save(false, { skipCloudSync: true });
    preview.item = null;
    if (preview.scene === scene && outfit.shownSpecies() === species) showScenePreview(species, scene);
    else if (!preview.species && !preview.scene && species === current()) outfit.syncRuntimeSceneOutfit({ force: true, broadcast: false });
    deps.broadcast();
  }

  let tryOnModule = null;
  async function onApplyTryOn(p) {
    const species = speciesOf(p);
    const scene = normalizeOutfitScene(p.scene);
    let r;
    let before = deps.shop();
    try {
      tryOnModule = tryOnModule || await deps.loadTryOn();
      before = deps.shop();
      r = tryOnModule.applyTryOnBatchTransaction(before, species, scene, p.draft, {
        selectedRedeemIds: Array.isArray(p.selectedRedeemIds) ? p.selectedRedeemIds : null, now: deps.now(),
      });
    } catch (error) {
      deps.log(`try-on not applied: ${error && error.message ? error.message : error}`);
      r = { ok: false, reason: 'tryon_unavailable' };
    }
    if (adopt(r) && !(await commit(before, deps.shop(), { skipCloudSync: r.redeemedIds.length === 0 }))) {
      r = { ok: false, reason: 'save_failed' };
    } else if (r.ok) {
      const redeemed = r.redeemedIds.length > 0;
      const nonMouse = r.equippedIds.some((id) => getAccessorySlot(id, species) !== 'mouse')
        || wearsAnything(outfit.resolveSpeciesAccessoryPatch(species, scene));
      outfitRefresh(species, scene, { nonMouse, wearing: true });
      if (redeemed) celebrate();
      else {
        const rr = deps.renderer();
        if (rr) rr.wakeRenderLoop();
        deps.renderBadge(false);
        deps.broadcast();
        deps.syncTray();
      }
    }
    send('shop', 'shop-tryon-apply-result', {
      ok: !!r.ok, reason: r.reason ?? null, redeemedIds: r.redeemedIds || [], equippedIds: r.equippedIds || [],
      unequippedSlots: r.unequippedSlots || [], totalSpent: r.totalSpent || 0, stars: stars(),
    });
  }

  // One item shown on the pet (or on another species), styled as the shop asks.
  function onPreview(p) {
    const shop = deps.shop();
    const K = speciesOf(p);
    const id = p.accessoryId;
    if (id && !isAccessoryVisibleInShop(id, { now: deps.now(), isOwned: isAccessoryOwned(shop, id, K) })) {
      endAllPreviews();
      return;
    }
    const W = given(p.scene) ? normalizeOutfitScene(p.scene) : (preview.scene || outfit.getRuntimeOutfitScene(K));
    if (typeof id === 'string' && id && isAccessoryCompatibleWithSpecies(id, K)) {
      const changed = id !== preview.item || K !== outfit.shownSpecies();
      preview.item = id;
      preview.species = K !== current() ? K : null;
      if (given(p.scene)) preview.scene = K === current() && W === outfit.getRuntimeOutfitScene(K) ? null : W;
      const slot = getAccessorySlot(id, K);
      const patch = outfit.resolveSpeciesAccessoryPatch(K, W);
      patch[`${slot}Accessory`] = id;
      patch[`${slot}AccessoryColor`] = previewColor(p.color, getAccessoryColor(shop, id, K, W) || 'default');
      patch[`${slot}AccessoryScale`] = previewScale(p.scale, getAccessoryScale(shop, id, K, W));
      if (slot === 'head') patch.headAccessoryMaterial = typeof p.material === 'string' && p.material ? p.material : getAccessoryMaterial(shop, id, K, W);
      showPatch(K, withHeadphone(patch, slot !== 'mouse'));
      if (changed) react(K);
      return;
    }
    if (p.keepSpecies && (preview.species || preview.scene) && (!p.species || p.species === outfit.shownSpecies())) {
      preview.item = null;
      preview.outfit = null;
      const shown = outfit.shownSpecies();
      const patch = outfit.resolveSpeciesAccessoryPatch(shown, preview.scene || outfit.getRuntimeOutfitScene(shown));
      showPatch(shown, withHeadphone(patch, wearsAnything(patch)));
      return;
    }
    endAllPreviews();
  }

  function onPreviewScene(p) {
    if (!given(p.scene)) {
      endAllPreviews();
      return;
    }
    const L = speciesOf(p);
    preview.item = null;
    preview.outfit = null;
    preview.species = L !== current() ? L : null;
    preview.scene = normalizeOutfitScene(p.scene);
    showScenePreview(L, preview.scene);
  }

  function onPreviewOutfit(p) {
    if (!isObj(p.slots)) {
      endAllPreviews();
      return;
    }
    const shop = deps.shop();
    const N = speciesOf(p);
    const L = normalizeOutfitScene(p.scene);
    const patch = outfit.resolveSpeciesAccessoryPatch(N, L);
    const before = JSON.stringify(patch);
    for (const slot of ALL_SLOTS) {
      const entry = p.slots[slot];
      if (!isObj(entry)) continue;
      if (entry.id === null || entry.id === '') {
        patch[`${slot}Accessory`] = slot === 'mouse' ? getDefaultMouseForSpecies(N) : null;
        patch[`${slot}AccessoryColor`] = 'default';
        patch[`${slot}AccessoryScale`] = 1;
        if (slot === 'head') patch.headAccessoryMaterial = 'classic';
        continue;
      }
      const id = entry.id;
      if (typeof id !== 'string' || !isAccessoryCompatibleWithSpecies(id, N)
        || !isAccessoryVisibleInShop(id, { now: deps.now(), isOwned: isAccessoryOwned(shop, id, N) })) continue;
      patch[`${slot}Accessory`] = id;
      patch[`${slot}AccessoryColor`] = previewColor(entry.color, getAccessoryColor(shop, id, N, L) || 'default');
      patch[`${slot}AccessoryScale`] = previewScale(entry.scale, getAccessoryScale(shop, id, N, L));
      if (slot === 'head') patch.headAccessoryMaterial = typeof entry.material === 'string' && entry.material ? entry.material : getAccessoryMaterial(shop, id, N, L);
    }
    const changed = JSON.stringify(patch) !== before || N !== outfit.shownSpecies();
    preview.item = null;
    preview.outfit = { species: N, scene: L, slots: p.slots };
    preview.species = N !== current() ? N : null;
    preview.scene = N === current() && L === outfit.getRuntimeOutfitScene(N) ? null : L;
    const sm = deps.sm();
    if (p.ensureAwake && sm && sm.mode === 'sleepy' && typeof sm.wake === 'function') sm.wake(deps.perfNow(), { gentle: true });
    showPatch(N, withHeadphone(patch, wearsAnything(patch)));
    const r = deps.renderer();
    if (r) r.wakeRenderLoop();
    if (p.triggerReact && changed) react(N);
  }

  // A look pulled from the cloud is in the shop state: a running try-on is shown again on it (without waking
  // the pet or a reaction), as is a scene preview that runs alone; with no preview the worn outfit is redrawn.
  function showPulledLook() {
    if (preview.outfit) onPreviewOutfit({ ...preview.outfit });
    else if (!outfit.anyPreview()) outfit.syncRuntimeSceneOutfit({ force: true, broadcast: false });
    else if (preview.scene && !preview.item) showScenePreview(outfit.shownSpecies(), preview.scene);
  }

  async function onEquipKeyboard(p) {
    const id = (p && p.keyboardId) || 'kb_default';
    seq.kbEquip += 1;
    const mine = seq.kbEquip;
    seq.kbPreview += 1;
    await deps.ensureCustomKeyboardLoaded(id);
    if (mine !== seq.kbEquip) return;
    seq.kbPreview += 1;
    if (!adopt(equipKeyboardTheme(deps.shop(), id, { now: deps.now() }))) return;
    deps.save(false, { skipCloudSync: true });
    const patch = outfit.syncConfigAccessoriesFromShop();
    deps.saveConfig();
    const r = deps.renderer();
    if (r) r.applyConfig(patch);
    deps.broadcast();
  }

  async function onPreviewKeyboard(p) {
    seq.kbPreview += 1;
    const mine = seq.kbPreview;
    if (!deps.renderer()) return;
    const id = p ? p.keyboardId : null;
    if (!given(id)) {
      deps.renderer().applyConfig({ deskKeyboardTheme: (deps.shop() || {}).equippedKeyboardId || 'kb_default' });
      return;
    }
    await deps.ensureCustomKeyboardLoaded(id);
    if (mine === seq.kbPreview && deps.renderer()) deps.renderer().applyConfig({ deskKeyboardTheme: id });
  }

  // The settings console's headphone style and colour: an owned style the current species can wear is equipped
  // in the normal outfit; a colour goes to the first worn item (else the configured style) of the worn scene.
  function applyHeadphoneSettings(patch) {
    if (!isObj(patch)) return false;
    const species = current();
    const id = patch.headphoneStyle;
    let changed = false;
    if (typeof id === 'string' && isAccessoryCompatibleWithSpecies(id, species) && isAccessoryOwned(deps.shop(), id, species)) {
      changed = adopt(equipAccessoryForScene(deps.shop(), species, id, 'normal', { now: deps.now() }));
    }
    const color = patch.headphoneColor;
    if (color === 'default' || (typeof color === 'string' && HEX.test(color.trim().toLowerCase()))) {
      const scene = outfit.getRuntimeOutfitScene(species);
      const worn = getEquippedSlotsForScene(deps.shop(), species, scene);
      const target = ['head', 'face', 'body', 'wings'].map((slot) => worn[slot]).find(Boolean) || cfg().headphoneStyle;
      if (target) changed = adopt(setAccessoryColor(deps.shop(), target, color === 'default' ? null : color, { species, scene, now: deps.now() })) || changed;
    }
    if (!changed) return false;
    deps.save(false, { skipCloudSync: true });
    const projection = outfit.syncConfigAccessoriesFromShop();
    deps.saveConfig();
    const r = deps.renderer();
    if (r) r.applyConfig(projection);
    return true;
  }

  // A first start without any shop state: the headphone style the settings name (other than "classic") is worn
  // in the normal outfit when it suits the species and is owned, the corgi's scarf beside its glasses.
  function equipStoredHeadphoneStyle() {
    const id = cfg().headphoneStyle;
    const species = current();
    const wearable = (item) => isAccessoryCompatibleWithSpecies(item, species) && isAccessoryOwned(deps.shop(), item, species);
    if (typeof id !== 'string' || id === 'classic' || !wearable(id)) return false;
    const items = species === 'corgi' && id === 'glasses' && wearable('corgi_scarf') ? [id, 'corgi_scarf'] : [id];
    let changed = false;
    for (const item of items) changed = adopt(equipAccessoryForScene(deps.shop(), species, item, 'normal', { now: deps.now() })) || changed;
    if (!changed) return false;
    deps.save(false, { skipCloudSync: true });
    outfit.syncConfigAccessoriesFromShop();
    return true;
  }

  // Each request with its handler; a payload that is not an object is ignored with a forced broadcast, except
  // where no payload ends a preview.
  const handlers = {
    'shop-redeem': onRedeem,
    'shop-equip': onEquip,
    'shop-unequip': onUnequip,
    'shop-set-color': onStyle('color'),
    'shop-set-scale': onStyle('scale'),
    'shop-set-material': onStyle('material'),
    'shop-scene-action': onSceneAction,
    'shop-apply-tryon': onApplyTryOn,
    'shop-preview': onPreview,
    'shop-preview-scene': onPreviewScene,
    'shop-preview-outfit': onPreviewOutfit,
    'shop-equip-keyboard': onEquipKeyboard,
    'shop-preview-keyboard': onPreviewKeyboard,
  };
  const bumpKeyboardSeqs = () => {
    seq.kbEquip += 1;
    seq.kbPreview += 1;
  };
  if (deps.moreHandlers) Object.assign(handlers, deps.moreHandlers({ celebrate, send, bumpKeyboardSeqs }));
  const ENDS_PREVIEW = new Set(['shop-preview', 'shop-preview-scene', 'shop-preview-outfit']);
  const WITHOUT_PAYLOAD = new Set(['shop-preview-keyboard', 'shop-equip-keyboard', 'shop-preview-bubble', 'shop-equip-bubble']);

  const refusedOnce = new Set();
  // The back end (no sender label) ends the item preview when the shop window is minimised or hidden.
  const nativeEnd = (event, payload, source) => source === null && event === 'shop-preview' && isObj(payload) && payload.accessoryId === null;
  // Runs one request from a window; answers what the handler answers.
  function handle(event, payload, source) {
    const run = handlers[event];
    if (!run) return undefined;
    if (nativeEnd(event, payload, source)) return endAllPreviews();
    if (!SHOP_SENDERS.includes(source)) {
      if (!refusedOnce.has(`${event}:${source}`)) deps.log(`shop request "${event}" from window "${source}" ignored`);
      refusedOnce.add(`${event}:${source}`);
      return undefined;
    }
    if (!isObj(payload)) {
      if (ENDS_PREVIEW.has(event)) return endAllPreviews();
      if (WITHOUT_PAYLOAD.has(event)) return run({});
      deps.broadcast({ force: true });
      return undefined;
    }
    return run(payload);
  }

  async function register(listen) {
    for (const event of Object.keys(handlers)) {
      await listen(event, (e) => handle(event, e ? e.payload : undefined, e && typeof e.source === 'string' ? e.source : null));
    }
  }

  return {
    handle, register, endAllPreviews, dropPreviews, showPulledLook, syncDesktopAccessoryStyleChange, bumpKeyboardSeqs, applyHeadphoneSettings, equipStoredHeadphoneStyle, get events() { return Object.keys(handlers); },
  };
}

export { createShopRequests, SHOP_SENDERS };
