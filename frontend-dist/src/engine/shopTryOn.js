// Try-on drafts: built, toggled and restyled slot by slot, resolved against the shop state into the outfit in
// effect and the checkout plan, and checked out as one transaction (a refused redemption keeps the state from
// before). Also the species picker's filter and grid keys. Pure: a draft argument is never changed.
import {
  ACCESSORY_SLOTS, getAccessoryMetaById, isValidAccessoryId, isFreeAccessory, getDefaultMouseForSpecies, isAccessoryLimited,
  getAccessoryAvailability, isPlushHoodAccessory, isMilestoneItem, getMilestoneRequirement, normalizePlushHoodMaterial,
  doesHeadAccessorySuppressBody, getAccessorySlot, isAccessoryCompatibleWithSpecies,
} from './shopCatalog.js?v=1';
import {
  sanitizeShopState, normalizeOutfitScene, getEquippedSlotsForScene, getAccessoryColor, getAccessoryScale, getAccessoryMaterial,
  isAccessoryOwned, normalizeAccessoryScale, redeemAccessory, equipAccessoryForScene, unequipAccessorySlotForScene,
  setAccessoryColor, setAccessoryScale, setAccessoryMaterial,
} from './shopEconomy.js?v=1';

const TRYON_SLOTS = ACCESSORY_SLOTS;
const isObject = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
const whole = (v) => (typeof v === 'number' && Number.isFinite(v) && v > 0 ? Math.floor(v) : 0);

function draftColor(v) {
  if (typeof v !== 'string') return undefined;
  const c = v.trim().toLowerCase();
  return c === 'default' || /^#[0-9a-f]{6}$/.test(c) ? c : undefined;
}

function storedStyle(state, id, species, scene) {
  return {
    color: getAccessoryColor(state, id, species, scene) || 'default',
    scale: getAccessoryScale(state, id, species, scene),
    material: getAccessoryMaterial(state, id, species, scene),
  };
}

const createEmptyTryOnDraft = () => ({ slots: {} });

// A copy of a draft's entries (a missing or malformed draft is empty).
function copyDraft(draft) {
  const slots = {};
  const from = isObject(draft) && isObject(draft.slots) ? draft.slots : {};
  for (const slot of TRYON_SLOTS) if (Object.hasOwn(from, slot) && isObject(from[slot])) slots[slot] = { ...from[slot] };
  return { slots };
}

const hasTryOnDraft = (draft) => Object.keys(copyDraft(draft).slots).length > 0;

function getTryOnDraftSlot(draft, slot) {
  if (!TRYON_SLOTS.includes(slot)) return null;
  return copyDraft(draft).slots[slot] || null;
}

function clearTryOnSlot(draft, slot) {
  const out = copyDraft(draft);
  delete out.slots[slot];
  return out;
}

const styleGiven = (style) => isObject(style) && ['color', 'scale', 'material'].some((k) => style[k] !== undefined && style[k] !== null);
const finiteScale = (v) => (typeof v === 'number' && Number.isFinite(v) ? normalizeAccessoryScale(v) : undefined);

// The entry drafting `id`: each style value from `style`, else from `previous` (an entry of the same id), else stored.
function entryFor(state, species, scene, id, style = {}, previous = null) {
  const stored = storedStyle(state, id, species, scene);
  const given = isObject(style) ? style : {};
  const prev = previous && previous.accessoryId === id ? previous : {};
  const hood = isPlushHoodAccessory(id);
  const material = typeof given.material === 'string' ? given.material : typeof prev.material === 'string' ? prev.material : stored.material;
  return {
    accessoryId: id,
    color: draftColor(given.color) || draftColor(prev.color) || stored.color,
    scale: finiteScale(given.scale) ?? finiteScale(prev.scale) ?? stored.scale,
    material: hood ? normalizePlushHoodMaterial(material) : 'classic',
  };
}

// The species' default mouse as the mouse entry that takes another mouse off.
function defaultMouseEntry(state, species, scene) {
  const id = getDefaultMouseForSpecies(species);
  const stored = storedStyle(state, id, species, scene);
  return { accessoryId: id, color: stored.color, scale: stored.scale, material: 'classic' };
}

function wornIn(state, species, scene, slot) {
  const worn = getEquippedSlotsForScene(state, species, scene);
  return worn[slot] || (slot === 'mouse' ? getDefaultMouseForSpecies(species) : null);
}

// A take-off entry: an empty slot, or the default mouse drafted over another mouse.
function isTakeOff(entry, slot, species, worn) {
  if (!entry) return false;
  if (!entry.accessoryId) return true;
  const mouse = getDefaultMouseForSpecies(species);
  return slot === 'mouse' && entry.accessoryId === mouse && worn !== mouse;
}

function toggleTryOnItem(draft, state, species, scene, id, style = {}) {
  const out = copyDraft(draft);
  const s = sanitizeShopState(state);
  const sc = normalizeOutfitScene(scene);
  const slot = id ? getAccessorySlot(id, species) : null;
  if (!id || typeof id !== 'string' || !isAccessoryCompatibleWithSpecies(id, species) || !TRYON_SLOTS.includes(slot)) {
    return { ok: false, action: 'invalid', slot, draft: out };
  }
  const given = styleGiven(style);
  const entry = out.slots[slot] || null;
  const worn = wornIn(s, species, sc, slot);
  const done = (action) => ({ ok: true, action, slot, draft: out });
  if (!given && entry && entry.accessoryId === id) {
    delete out.slots[slot];
    return done('reverted');
  }
  if (!given && !entry && id === worn) {
    if (slot !== 'mouse') out.slots[slot] = { accessoryId: null };
    else if (id === getDefaultMouseForSpecies(species)) return done('noop');
    else out.slots.mouse = defaultMouseEntry(s, species, sc);
    return done('unequipped_preview');
  }
  if (!given && isTakeOff(entry, slot, species, worn) && id === worn) {
    delete out.slots[slot];
    return done('reverted');
  }
  out.slots[slot] = entryFor(s, species, sc, id, style);
  return done('added');
}

function updateTryOnSlotStyle(draft, state, species, scene, id, style = {}) {
  const out = copyDraft(draft);
  const slot = id ? getAccessorySlot(id, species) : null;
  if (!id || typeof id !== 'string' || !isAccessoryCompatibleWithSpecies(id, species) || !TRYON_SLOTS.includes(slot)) {
    return { ok: false, slot, draft: out };
  }
  out.slots[slot] = entryFor(sanitizeShopState(state), species, normalizeOutfitScene(scene), id, style, out.slots[slot] || null);
  return { ok: true, slot, draft: out };
}

function setTryOnSlotUnequipped(draft, state, species, scene, slot) {
  const out = copyDraft(draft);
  if (!TRYON_SLOTS.includes(slot)) return out;
  const s = sanitizeShopState(state);
  const sc = normalizeOutfitScene(scene);
  const worn = getEquippedSlotsForScene(s, species, sc)[slot] || null;
  if (slot === 'mouse') {
    if ((worn || getDefaultMouseForSpecies(species)) === getDefaultMouseForSpecies(species)) delete out.slots.mouse;
    else out.slots.mouse = defaultMouseEntry(s, species, sc);
  } else if (worn) out.slots[slot] = { accessoryId: null };
  else delete out.slots[slot];
  return out;
}

function resolveEffectiveTryOnOutfit(state, species, scene = 'normal', draft = null, { now = Date.now() } = {}) {
  const s = sanitizeShopState(state);
  const sc = normalizeOutfitScene(scene);
  const worn = getEquippedSlotsForScene(s, species, sc);
  const entries = isObject(draft) && isObject(draft.slots) ? draft.slots : {};
  const defaultMouse = getDefaultMouseForSpecies(species);
  const slots = {};
  let draftSlotCount = 0;
  for (const slot of TRYON_SLOTS) {
    const entry = Object.hasOwn(entries, slot) && isObject(entries[slot]) ? entries[slot] : null;
    if (entry) draftSlotCount += 1;
    const current = worn[slot] || (slot === 'mouse' ? defaultMouse : null);
    let id = entry ? (entry.accessoryId || (slot === 'mouse' ? defaultMouse : null)) : current;
    if (id && !isValidAccessoryId(id)) id = slot === 'mouse' ? defaultMouse : null;
    const stored = id ? storedStyle(s, id, species, sc) : { color: 'default', scale: 1, material: 'classic' };
    const fromDraft = entry && entry.accessoryId === id;
    const color = (fromDraft && draftColor(entry.color)) || stored.color;
    const scale = fromDraft && typeof entry.scale === 'number' && Number.isFinite(entry.scale) ? normalizeAccessoryScale(entry.scale) : stored.scale;
    const material = fromDraft && isPlushHoodAccessory(id) && typeof entry.material === 'string' ? normalizePlushHoodMaterial(entry.material) : stored.material;
    const isUnequipDraft = !!entry && (!id || (slot === 'mouse' && id === defaultMouse && current !== defaultMouse));
    slots[slot] = {
      slot, id, meta: id ? getAccessoryMetaById(id, species) : null, color, scale, material, isDraft: !!entry, isUnequipDraft,
      isOwned: id ? isAccessoryOwned(s, id, species) : true, isFree: id ? isFreeAccessory(id, species) : false,
      price: id ? whole((getAccessoryMetaById(id, species) || {}).price) : 0, limited: id ? isAccessoryLimited(id) : false,
      availability: id && isAccessoryLimited(id) ? getAccessoryAvailability(id, now) : 'permanent',
      isDefaultMouse: slot === 'mouse' && id === defaultMouse,
    };
  }
  const head = slots.head;
  return { species, scene: sc, slots, bodySuppressedByFur: !!head.id && doesHeadAccessorySuppressBody(head.id, head.material), draftSlotCount };
}

function blockOf(row, id, slot) {
  if (isMilestoneItem(id)) {
    const need = getMilestoneRequirement(id);
    return { slot, id, meta: row.meta, reason: 'milestone_only', label: need !== null ? `图鉴解锁 ${need} 种` : '图鉴里程碑专属' };
  }
  if (row.limited && row.availability !== 'active') {
    return { slot, id, meta: row.meta, reason: row.availability, label: row.availability === 'expired' ? '圣诞限定已下架' : '暂未上架' };
  }
  return null;
}

function buildTryOnCheckoutPlan(state, species, scene = 'normal', draft = null, { now = Date.now() } = {}) {
  const s = sanitizeShopState(state);
  const sc = normalizeOutfitScene(scene);
  const resolved = resolveEffectiveTryOnOutfit(s, species, sc, draft, { now });
  const worn = getEquippedSlotsForScene(s, species, sc);
  const defaultMouse = getDefaultMouseForSpecies(species);
  const plan = { toRedeem: [], toEquipOwned: [], toUnequipSlots: [], blocked: [] };
  for (const slot of TRYON_SLOTS) {
    const row = resolved.slots[slot];
    if (!row.isDraft) continue;
    const current = worn[slot] || (slot === 'mouse' ? defaultMouse : null);
    if (row.isUnequipDraft || !row.id) {
      if (current && !(slot === 'mouse' && current === defaultMouse)) plan.toUnequipSlots.push({ slot, previousId: current });
      continue;
    }
    if (!row.meta) continue;
    const style = { color: row.color, scale: row.scale, material: row.material };
    if (!row.isOwned) {
      const blocked = blockOf(row, row.id, slot);
      if (blocked) plan.blocked.push(blocked);
      else if (!plan.toRedeem.some((r) => r.id === row.id)) plan.toRedeem.push({ slot, id: row.id, meta: row.meta, price: row.price, ...style });
      continue;
    }
    const stored = storedStyle(s, row.id, species, sc);
    const slotChanged = current !== row.id;
    const styleChanged = row.color !== stored.color || Math.abs(row.scale - stored.scale) > 0.005
      || (isPlushHoodAccessory(row.id) && row.material !== stored.material);
    if (slotChanged || styleChanged) plan.toEquipOwned.push({ slot, id: row.id, meta: row.meta, ...style, slotChanged, styleChanged });
  }
  const stars = whole(s.stars);
  const totalCost = plan.toRedeem.reduce((sum, r) => sum + r.price, 0);
  return {
    species, scene: sc, resolved, ...plan, stars, totalCost, shortfall: Math.max(0, totalCost - stars), canAfford: totalCost <= stars,
    hasChanges: plan.toRedeem.length + plan.toEquipOwned.length + plan.toUnequipSlots.length > 0, hasRedeemable: plan.toRedeem.length > 0,
    hasOwnedChanges: plan.toEquipOwned.length + plan.toUnequipSlots.length > 0, draftCount: resolved.draftSlotCount,
  };
}

// The drafted style on an item for the species and scene; a refused style call is skipped.
function applyDraftStyle(state, row, species, scene) {
  let s = state;
  const opts = { species, scene };
  const steps = [
    (st) => setAccessoryColor(st, row.id, row.color === 'default' ? null : row.color, opts),
    (st) => setAccessoryScale(st, row.id, row.scale, opts),
  ];
  if (isPlushHoodAccessory(row.id)) steps.push((st) => setAccessoryMaterial(st, row.id, row.material, opts));
  for (const step of steps) {
    const r = step(s);
    if (r.ok) s = r.state;
  }
  return s;
}

function applyTryOnBatchTransaction(state, species, scene = 'normal', draft = null, { selectedRedeemIds = null, now = Date.now() } = {}) {
  const before = sanitizeShopState(state);
  const plan = buildTryOnCheckoutPlan(before, species, scene, draft, { now });
  const redeem = Array.isArray(selectedRedeemIds) ? plan.toRedeem.filter((r) => selectedRedeemIds.includes(r.id)) : plan.toRedeem;
  const stars = whole(before.stars);
  if (redeem.length + plan.toEquipOwned.length + plan.toUnequipSlots.length === 0) return { ok: false, reason: 'no_changes', state: before };
  const required = redeem.reduce((sum, r) => sum + r.price, 0);
  if (required > stars) return { ok: false, reason: 'insufficient_stars', state: before, required, stars };
  let s = before;
  const equippedIds = [];
  for (const row of redeem) {
    const r = redeemAccessory(s, row.id, { targetSpecies: species, targetScene: plan.scene, autoEquip: true, now });
    if (!r.ok) return { ok: false, reason: r.reason || 'redeem_failed', state: before, failedAccessoryId: row.id };
    s = applyDraftStyle(r.state, row, species, plan.scene);
    equippedIds.push(row.id);
  }
  for (const row of plan.toEquipOwned) {
    const r = equipAccessoryForScene(s, species, row.id, plan.scene, { now });
    if (!r.ok) continue;
    s = applyDraftStyle(r.state, row, species, plan.scene);
    equippedIds.push(row.id);
  }
  const unequippedSlots = [];
  for (const row of plan.toUnequipSlots) {
    const r = unequipAccessorySlotForScene(s, species, row.slot, plan.scene, { now });
    if (r.ok) {
      s = r.state;
      unequippedSlots.push(row.slot);
    }
  }
  return { ok: true, state: s, redeemedIds: redeem.map((r) => r.id), equippedIds, unequippedSlots, totalSpent: required, stars: s.stars };
}

// Species picker: the entries whose name, id or an alias contains the query (trimmed, any case).
function filterAnimalSeries(list, query = '') {
  if (!Array.isArray(list)) return [];
  const q = typeof query === 'string' ? query.trim().toLowerCase() : '';
  if (!q) return [...list];
  const has = (v) => typeof v === 'string' && v.toLowerCase().includes(q);
  return list.filter((e) => isObject(e) && (has(e.name) || has(e.id) || (Array.isArray(e.aliases) && e.aliases.some(has))));
}

// The pill a grid key moves to, or -1: arrows across wrap, arrows up and down stay in the grid.
function resolveSpeciesGridNextIndex(current, key, count, columns = 3) {
  const n = typeof count === 'number' && Number.isFinite(count) ? Math.max(0, Math.floor(count)) : 0;
  if (n === 0) return -1;
  const cols = typeof columns === 'number' && Number.isFinite(columns) ? Math.max(1, Math.floor(columns)) : 3;
  const at = Math.min(n - 1, Math.max(0, typeof current === 'number' && Number.isFinite(current) ? Math.floor(current) : 0));
  switch (key) {
    case 'ArrowRight': return (at + 1) % n;
    case 'ArrowLeft': return (at - 1 + n) % n;
    case 'ArrowDown': return at + cols < n ? at + cols : at;
    case 'ArrowUp': return at - cols >= 0 ? at - cols : at;
    case 'Home': return 0;
    case 'End': return n - 1;
    default: return -1;
  }
}

export {
  TRYON_SLOTS, createEmptyTryOnDraft, hasTryOnDraft, getTryOnDraftSlot, toggleTryOnItem, updateTryOnSlotStyle, clearTryOnSlot,
  setTryOnSlotUnequipped, resolveEffectiveTryOnOutfit, buildTryOnCheckoutPlan, applyTryOnBatchTransaction, filterAnimalSeries,
  resolveSpeciesGridNextIndex,
};
