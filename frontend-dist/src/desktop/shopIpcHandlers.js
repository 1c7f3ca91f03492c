// The shop's rod, keyboard-theme and key-bubble requests to the pet window: purchases answered with a
// result, equips, sizes and previews applied to the pet's desk.
import {
  redeemFishingRod, redeemKeyboardTheme, redeemKeyBubbleTheme, equipKeyBubbleTheme, setKeyBubbleScale, getKeyBubbleScale,
  getOwnedFishingRodIds, normalizeKeyBubbleScale,
} from '../engine/shopEconomy.js?v=1';
import { setEquippedRodPreference } from '../engine/fishingOps.js?v=1';
import { commitShopChange } from './shopCommit.js';

const stars = (shop) => Math.max(0, Math.floor(Number((shop || {}).stars) || 0));

// The size a bubble preview shows: automatic for null, "auto" or "default", a usable number normalised, else the stored one.
function previewBubbleScale(p, stored) {
  if (!Object.hasOwn(p, 'scale') || p.scale === undefined) return stored;
  const v = p.scale;
  if (v === null || v === 'auto' || v === 'default') return null;
  if (typeof v !== 'boolean' && v !== '' && Number.isFinite(Number(v))) return normalizeKeyBubbleScale(Number(v));
  return stored;
}

// `host`: shop(), setShop(s), save(force, options), fishing(), setFishing(s, dirty), saveFishing(force, options),
// evaluateFishing(), broadcastFishing(), announceShop(), outfit, saveConfig(), renderer(), renderBadge(animate),
// broadcast(), syncTray(force), celebrate(), bumpKeyboardSeqs(), send(label, event, payload), now().
function createShopStyleHandlers(host) {
  // The projection written into the configuration, saved and shown.
  function applyProjection() {
    const patch = host.outfit.syncConfigAccessoriesFromShop();
    host.saveConfig();
    const r = host.renderer();
    if (r) r.applyConfig(patch);
  }

  // Purchases are answered once their save settled; a refused write answers "save_failed" and undoes them.
  const commit = (before, after) => commitShopChange(host, before, after);

  async function onRedeemRod(p) {
    const before = host.shop();
    let r = redeemFishingRod(before, p.rodId, { now: host.now() });
    if (r.ok) {
      host.setShop(r.state);
      const rodBefore = (host.fishing() || {}).equippedRodId;
      host.setFishing(setEquippedRodPreference(host.fishing(), p.rodId, getOwnedFishingRodIds(r.state), host.now()), true);
      if (await commit(before, r.state)) {
        host.saveFishing(false);
        host.evaluateFishing();
        host.celebrate();
        host.announceShop();
        host.broadcastFishing();
        host.broadcast();
        host.syncTray();
      } else {
        const fishing = host.fishing() || {};
        if (fishing.equippedRodId === p.rodId) host.setFishing({ ...fishing, equippedRodId: rodBefore }, false);
        r = { ok: false, reason: 'save_failed' };
      }
    }
    const answer = { ok: r.ok, reason: r.ok ? null : r.reason, rodId: p.rodId ?? null, stars: stars(host.shop()) };
    host.send('shop', 'shop-redeem-rod-result', answer);
    host.send('fishing', 'shop-redeem-rod-result', answer);
  }

  // `answer(payload)` sends the purchase's result event to the shop window.
  const onRedeemTheme = (redeem, idKey, answer, options) => async (p) => {
    const before = host.shop();
    let r = redeem(before, p[idKey], { now: host.now(), autoEquip: true, ...options(p) });
    if (r.ok) {
      if (idKey === 'keyboardId') host.bumpKeyboardSeqs();
      host.setShop(r.state);
      if (await commit(before, r.state)) {
        applyProjection();
        host.renderBadge(true);
        host.broadcast();
        host.syncTray();
      } else r = { ok: false, reason: 'save_failed' };
    }
    answer({ ok: r.ok, reason: r.ok ? null : r.reason, [idKey]: p[idKey] ?? null, stars: stars(host.shop()) });
  };

  function onEquipBubble(p) {
    const r = equipKeyBubbleTheme(host.shop(), p.bubbleId || 'bubble_default', { now: host.now() });
    if (!r.ok) return;
    host.setShop(r.state);
    host.save(false, { skipCloudSync: true });
    applyProjection();
    host.broadcast();
  }

  function onSetBubbleScale(p) {
    const id = p.bubbleId || 'bubble_default';
    const r = setKeyBubbleScale(host.shop(), id, p.scale ?? null, host.now());
    if (!r.ok) return;
    host.setShop(r.state);
    host.save(false, { skipCloudSync: true });
    host.outfit.syncConfigAccessoriesFromShop();
    host.saveConfig();
    const renderer = host.renderer();
    if (renderer && id === (r.state.equippedBubbleId || 'bubble_default')) renderer.applyConfig({ keyBubbleScale: r.scale });
    host.broadcast();
  }

  function onPreviewBubble(p) {
    const renderer = host.renderer();
    if (!renderer) return;
    const shop = host.shop();
    const equipped = shop.equippedBubbleId || 'bubble_default';
    const id = p && p.bubbleId;
    if (id === null || id === undefined) {
      renderer.applyConfig({ keyBubbleTheme: equipped, keyBubbleScale: getKeyBubbleScale(shop, equipped) });
      return;
    }
    renderer.applyConfig({ keyBubbleTheme: id, keyBubbleScale: previewBubbleScale(p, getKeyBubbleScale(shop, id)) });
  }

  return {
    'shop-redeem-rod': onRedeemRod,
    'shop-redeem-keyboard': onRedeemTheme(redeemKeyboardTheme, 'keyboardId', (a) => host.send('shop', 'shop-redeem-keyboard-result', a), () => ({})),
    'shop-redeem-bubble': onRedeemTheme(redeemKeyBubbleTheme, 'bubbleId', (a) => host.send('shop', 'shop-redeem-bubble-result', a), (p) => ({ scale: p.scale ?? null })),
    'shop-equip-bubble': onEquipBubble,
    'shop-set-bubble-scale': onSetBubbleScale,
    'shop-preview-bubble': onPreviewBubble,
  };
}

export { createShopStyleHandlers, previewBubbleScale };
