// What the shop window shows, worked out without the page: the sections of a species at a time, the shelf
// entries, the facts, badges and texts of each card, the milestone labels, the effective keyboard, bubble and
// rod, and the two render signatures that decide between a rebuild, a patch and nothing.
import {
  ACCESSORY_SLOTS, getUnifiedShopItemsForSpecies, getAccessorySlot, getCollectionGroupMeta, isAccessoryLimited,
  getAccessoryAvailability, formatAccessoryRemainingTime, getSeasonalEventMeta, isFreeAccessory, isMilestoneAccessory,
  isRestaurantMilestoneReward, isRhythmMilestoneReward, getMilestoneRequirement, getVisibleKeyboardThemes,
  getVisibleKeyBubbleThemes, getKeyboardThemeAvailability, getKeyBubbleThemeAvailability, DEFAULT_KEYBOARD_THEME_ID,
  DEFAULT_KEY_BUBBLE_THEME_ID, hasPlushHoodMaterials, normalizePlushHoodMaterial, getDefaultMouseForSpecies,
} from '../engine/shopCatalog.js?v=1';
import {
  isAccessoryOwned, getEquippedSlotsForScene, getAccessoryColor, getAccessoryScale, getAccessoryMaterial, isSceneOutfitCustomized,
  isKeyboardThemeOwned, isKeyBubbleThemeOwned, isFishingRodOwned, normalizeAccessoryScale,
} from '../engine/shopEconomy.js?v=1';
import { TRYON_SLOTS } from '../engine/shopTryOn.js?v=1';
import { FISHING_RODS, DEFAULT_ROD_ID } from '../engine/fishingCatalog.js?v=1';

const SLOT_LABELS = Object.freeze({ head: '头饰', face: '面饰', body: '身体', wings: '翅膀', mouse: '鼠标' });
const SCENES = Object.freeze(['normal', 'focus', 'music']);
const SCENE_LABELS = Object.freeze({ normal: '日常', focus: '专注', music: '音乐' });
const SLOT_ORDER = Object.freeze({ head: 0, face: 1, body: 2, wings: 3, mouse: 4 });
const SEASON_PROBE_ID = 'xmas_santa_hat';

const slotLabel = (slot) => SLOT_LABELS[slot] || SLOT_LABELS.head;
const sceneLabel = (scene) => SCENE_LABELS[scene] || SCENE_LABELS.normal;
const scenePrefix = (scene) => (scene === 'focus' || scene === 'music' ? `${sceneLabel(scene)}·` : '');
const itemSlot = (item, species) => (item && item.slot) || getAccessorySlot(item && item.id, species);
const isObj = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);

// --- Effective ids --------------------------------------------------------------------------------------

function effectiveKeyboardId(shop, customKeyboards = []) {
  const id = shop && typeof shop.equippedKeyboardId === 'string' && shop.equippedKeyboardId ? shop.equippedKeyboardId : DEFAULT_KEYBOARD_THEME_ID;
  if (id.startsWith('custom_kb:')) return customKeyboards.some((k) => k && k.id === id) ? id : DEFAULT_KEYBOARD_THEME_ID;
  return isKeyboardThemeOwned(shop, id) ? id : DEFAULT_KEYBOARD_THEME_ID;
}

function effectiveBubbleId(shop) {
  const id = shop && typeof shop.equippedBubbleId === 'string' && shop.equippedBubbleId ? shop.equippedBubbleId : DEFAULT_KEY_BUBBLE_THEME_ID;
  return isKeyBubbleThemeOwned(shop, id) ? id : DEFAULT_KEY_BUBBLE_THEME_ID;
}

function effectiveRodId(shop, fishing) {
  const id = fishing && typeof fishing.equippedRodId === 'string' ? fishing.equippedRodId : null;
  return id && FISHING_RODS.some((r) => r.id === id) && isFishingRodOwned(shop, id) ? id : DEFAULT_ROD_ID;
}

const shinyCount = (fishing) => (fishing && isObj(fishing.shinyRecords) ? Object.keys(fishing.shinyRecords).length : 0);

// --- Sections --------------------------------------------------------------------------------------------

const isUniversal = (item) => item.species === 'all' || Array.isArray(item.species);

function limitedPart(species, now, shop) {
  const owned = (shop && shop.unlockedIds) || [];
  const items = getUnifiedShopItemsForSpecies(species, { now, ownedIds: owned })
    .filter((item) => isAccessoryLimited(item) && getAccessoryAvailability(item, now) === 'active')
    .map((item, i) => ({ item, i }))
    .sort((a, b) => (isUniversal(a.item) - isUniversal(b.item))
      || ((SLOT_ORDER[itemSlot(a.item, species)] ?? 2) - (SLOT_ORDER[itemSlot(b.item, species)] ?? 2)) || a.i - b.i)
    .map((e) => e.item);
  const extras = [
    ...getVisibleKeyboardThemes({ now, ownedIds: owned }).filter((t) => t.tier === 'limited' && getKeyboardThemeAvailability(t, now) === 'active')
      .map((item) => ({ kind: 'keyboard', item })),
    ...getVisibleKeyBubbleThemes({ now, ownedIds: owned }).filter((t) => t.tier === 'limited' && getKeyBubbleThemeAvailability(t, now) === 'active')
      .map((item) => ({ kind: 'bubble', item })),
  ];
  return { items, extras };
}

// The sections of the shown species at `now`, in the order of the sidebar.
function buildSections(species, now, shop, { customKeyboards = [] } = {}) {
  const owned = (shop && shop.unlockedIds) || [];
  const shelf = getUnifiedShopItemsForSpecies(species, { now, ownedIds: owned });
  const limited = limitedPart(species, now, shop);
  const out = [];
  if (limited.items.length + limited.extras.length > 0) {
    const first = limited.items[0] || (limited.extras[0] && limited.extras[0].item);
    const season = getSeasonalEventMeta(first && first.seasonId);
    out.push({
      id: 'limited', label: (season && season.shortLabel) || '圣诞限定', title: (season && season.name) || '2026 圣诞限定',
      items: limited.items, limited: true, extras: limited.extras, remainingText: formatAccessoryRemainingTime(first, now),
      deadlineLabel: (season && season.deadlineLabel) || '',
    });
  }
  const inLimited = new Set(limited.items.map((i) => i.id));
  for (const slot of ACCESSORY_SLOTS) {
    out.push({ id: slot, label: SLOT_LABELS[slot], title: SLOT_LABELS[slot], items: shelf.filter((i) => itemSlot(i, species) === slot && !inLimited.has(i.id)), extras: [] });
  }
  out.push({ id: 'keyboard', label: '键盘样式', title: '键盘样式 · 全 8 宠通用', items: getVisibleKeyboardThemes({ now, ownedIds: owned }), keyboard: true, extras: [], customCount: customKeyboards.length });
  out.push({ id: 'bubble', label: '气泡样式', title: '按键气泡样式 · 全 8 宠通用', items: getVisibleKeyBubbleThemes({ now, ownedIds: owned }), bubble: true, extras: [] });
  out.push({ id: 'rod', label: '鱼竿', title: '摸鱼鱼竿 · 全物种通用', items: [...FISHING_RODS], rod: true, extras: [] });
  return out;
}

// Items become entries; a collection stands where its first member stands, holding every member of the section.
function shelfEntries(section) {
  const out = [];
  const done = new Set();
  for (const item of section.items) {
    const group = item.collectionGroup;
    if (!group) {
      out.push({ type: 'item', item });
      continue;
    }
    if (done.has(group)) continue;
    const meta = getCollectionGroupMeta(group);
    if (!meta) {
      out.push({ type: 'item', item });
      continue;
    }
    done.add(group);
    out.push({ type: 'collection', meta, members: section.items.filter((i) => i.collectionGroup === group) });
  }
  return out;
}

// The count of a section's head and of its navigation button.
function sectionCount(section, shop, fishing, customKeyboards = []) {
  if (section.rod) return { head: section.items.length, nav: `${FISHING_RODS.filter((r) => isFishingRodOwned(shop, r.id)).length}/${section.items.length}` };
  if (section.keyboard) {
    const owned = section.items.filter((t) => isKeyboardThemeOwned(shop, t.id)).length + customKeyboards.length;
    const all = section.items.length + customKeyboards.length;
    return { head: all, nav: `${owned}/${all}` };
  }
  if (section.bubble) return { head: section.items.length, nav: `${section.items.filter((t) => isKeyBubbleThemeOwned(shop, t.id)).length}/${section.items.length}` };
  const n = shelfEntries(section).length + section.extras.length;
  return { head: n, nav: String(n) };
}

// --- Cards -----------------------------------------------------------------------------------------------

// The view a card reads: page state and try-on, for the shown species and scene.
// {shop, species, scene, desktopSpecies, headphoneMode, now, tryOnActive, draft, discovered}

function milestoneLabels(item, discovered = 0) {
  const d = Math.max(0, Math.floor(Number(discovered) || 0));
  if (isRestaurantMilestoneReward(item)) {
    const badge = item.milestoneBadge || '烟火小馆';
    return {
      badge, kind: '烟火小馆通关', kicker: '烟火小馆通关专属套装', ownedPill: `${badge}已解锁 · 永久珍藏`,
      lockedPill: item.milestoneHint || '游玩烟火小馆达成通关里程碑自动解锁', cta: '前往烟火小馆解锁', opens: 'restaurant',
    };
  }
  if (isRhythmMilestoneReward(item)) {
    const badge = item.milestoneBadge || '喵呜音浪';
    return {
      badge, kind: '喵呜音浪演出', kicker: '喵呜音浪演出专属套装', ownedPill: `${badge}已解锁 · 永久珍藏`,
      lockedPill: item.milestoneHint || '游玩喵呜音浪达成演出里程碑自动解锁', cta: '前往喵呜音浪解锁', opens: 'rhythm',
    };
  }
  const n = getMilestoneRequirement(item) ?? 1;
  return {
    badge: `图鉴 ${n} 种`, kind: '潮汐海灵图鉴', kicker: '潮汐海灵图鉴专属套装', ownedPill: `图鉴达 ${n} 种已解锁 · 永久珍藏`,
    lockedPill: `钓鱼图鉴收集满 ${n} 种自动解锁（当前 ${d}/${n}）`, cta: `前往水族馆收集（${d}/${n}）`, opens: 'aquarium',
  };
}

// The slots worn in the view's scene, worked out once per view object (a render's cards share one).
const wornByView = new WeakMap();
function wornSlots(view) {
  let worn = wornByView.get(view);
  if (!worn) {
    worn = getEquippedSlotsForScene(view.shop, view.species, view.scene);
    wornByView.set(view, worn);
  }
  return worn;
}

const draftEntry = (view, slot) => (view.tryOnActive && view.draft && view.draft.slots && view.draft.slots[slot]) || null;

// Worn in the scene: owned, equipped in the slot, and shown (mice always; another species' outfit always).
function isWornIn(view, id, slot, { anySlot = false } = {}) {
  if (!id || !isAccessoryOwned(view.shop, id, view.species)) return false;
  const worn = wornSlots(view);
  const wears = anySlot ? TRYON_SLOTS.some((s) => worn[s] === id) : worn[slot] === id;
  const shown = slot === 'mouse' || view.species !== view.desktopSpecies || view.headphoneMode !== 'off';
  return wears && shown;
}

// The style in force for an item: the draft's when trying it on, else the stored one.
function effectiveStyle(view, id, slot) {
  const entry = draftEntry(view, slot);
  const drafted = entry && entry.accessoryId === id ? entry : null;
  const storedColor = getAccessoryColor(view.shop, id, view.species, view.scene) || 'default';
  const color = drafted && typeof drafted.color === 'string' && drafted.color ? drafted.color : storedColor;
  const scale = drafted && typeof drafted.scale === 'number' && Number.isFinite(drafted.scale)
    ? normalizeAccessoryScale(drafted.scale) : getAccessoryScale(view.shop, id, view.species, view.scene);
  let material = 'classic';
  if (hasPlushHoodMaterials(id)) {
    material = drafted && typeof drafted.material === 'string' ? normalizePlushHoodMaterial(drafted.material)
      : getAccessoryMaterial(view.shop, id, view.species, view.scene);
  }
  return { color, scale, material };
}

function itemKind(item, { limited, expired, milestone, builtIn }) {
  if (limited) {
    const season = getSeasonalEventMeta(item.seasonId);
    return expired ? (season && season.retiredLabel) || '圣诞绝版' : (season && season.shortLabel) || '圣诞限定';
  }
  if (milestone) return milestoneLabels(item).kind;
  if (builtIn) return '经典自带';
  if (item.species === 'all') return '全物种通用';
  return Array.isArray(item.species) ? '多物种通用' : '专属装扮';
}

function accessoryCardFacts(item, view) {
  const id = item.id;
  const slot = itemSlot(item, view.species);
  const owned = isAccessoryOwned(view.shop, id, view.species);
  const builtIn = isFreeAccessory(id);
  const equipped = owned && isWornIn(view, id, slot);
  const entry = draftEntry(view, slot);
  const tryingOn = !!(entry && entry.accessoryId === id);
  const limited = isAccessoryLimited(item);
  const availability = limited ? getAccessoryAvailability(item, view.now) : 'permanent';
  const milestone = isMilestoneAccessory(item);
  const retired = limited && availability === 'expired' && owned;
  const { color, material } = effectiveStyle(view, id, slot);
  const label = slotLabel(slot);
  let badgeText;
  let badgeClass;
  if (tryingOn) [badgeText, badgeClass] = ['试穿中', 'is-trying-on'];
  else if (equipped) [badgeText, badgeClass] = [slot === 'mouse' ? '使用中' : `${label}佩戴中`, 'is-equipped'];
  else if (builtIn) [badgeText, badgeClass] = ['自带', 'is-owned'];
  else if (retired) [badgeText, badgeClass] = ['绝版已藏', 'is-retired'];
  else if (owned) [badgeText, badgeClass] = ['已拥有', 'is-owned'];
  else if (milestone) [badgeText, badgeClass] = [milestoneLabels(item, view.discovered).badge, 'is-milestone'];
  else [badgeText, badgeClass] = [`✦ ${item.price}`, limited ? 'is-limited-price' : 'is-price'];
  const kind = itemKind(item, { limited, expired: availability === 'expired', milestone, builtIn });
  return {
    id, slot, slotLabel: label, owned, builtIn, equipped, tryingOn, color, material, limited, milestone, availability, retired,
    badgeText, badgeClass, subTag: `${label} · ${kind}`, limitedActive: limited && availability === 'active',
    quickText: view.tryOnMode ? '精调' : tryingOn ? '撤下' : '试穿',
    quickTitle: view.tryOnMode ? `打开 3D 详情精调「${item.name}」配色与大小` : `一键在桌面桌宠身上试穿「${item.name}」`,
  };
}

function collectionCardFacts(meta, members, view) {
  const slot = meta.slot || 'head';
  const owned = members.filter((m) => isAccessoryOwned(view.shop, m.id, view.species));
  const entry = draftEntry(view, slot);
  const trying = entry ? members.find((m) => m.id === entry.accessoryId) || null : null;
  const worn = wornSlots(view)[slot];
  const shown = view.species !== view.desktopSpecies || view.headphoneMode !== 'off';
  const equipped = shown ? owned.find((m) => m.id === worn) || null : null;
  const rep = trying || equipped || owned[0] || members.find((m) => m.id === meta.defaultMemberId) || members[0];
  const short = (m) => m.shortName || m.name;
  let badgeText;
  let badgeClass;
  if (trying) [badgeText, badgeClass] = [`试穿 · ${short(trying)}`, 'is-trying-on'];
  else if (equipped) [badgeText, badgeClass] = [`已戴 · ${short(equipped)}`, 'is-equipped'];
  else if (owned.length > 0) [badgeText, badgeClass] = [`已集 ${owned.length}/${members.length}`, 'is-owned'];
  else [badgeText, badgeClass] = [`✦ ${meta.unitPrice ?? rep.price}/款`, 'is-price'];
  const label = slotLabel(slot);
  let subTag = `${label} · ${members.length} 款自选`;
  if (meta.id === 'animal_plush_hood') subTag = `${label} · ${members.length} 款 · 3 种材质`;
  else if (meta.subTagLabel) subTag = `${label} · ${meta.subTagLabel}`;
  const style = effectiveStyle(view, rep.id, slot);
  return {
    representative: rep, slot, equipped: !!equipped, tryingOn: !!trying, badgeText, badgeClass, subTag, color: style.color, material: style.material,
    quickText: view.tryOnMode ? '选款' : trying ? '撤下' : '试穿',
    quickTitle: view.tryOnMode ? '打开合集选择款式、材质与配色' : `一键在桌面桌宠身上试穿「${rep.name}」`,
  };
}

function rodCardFacts(rod, shop, fishing) {
  const effective = effectiveRodId(shop, fishing) === rod.id;
  const owned = isFishingRodOwned(shop, rod.id);
  if (effective) return { equipped: true, badgeText: '装备中', badgeClass: 'is-equipped' };
  if (owned) return { equipped: false, badgeText: '已拥有', badgeClass: 'is-owned' };
  return { equipped: false, badgeText: `✦ ${rod.price}`, badgeClass: 'is-price' };
}

// --- Signatures ------------------------------------------------------------------------------------------

const entriesOf = (map, keep = () => true) => Object.keys(isObj(map) ? map : {}).filter(keep).sort().map((k) => `${k}=${map[k]}`).join(',');

// Changes when the set of cards changes.
function structureSignature(v) {
  const shop = v.shop || {};
  const probe = `${SEASON_PROBE_ID}:${getAccessoryAvailability(SEASON_PROBE_ID, v.now)}:${formatAccessoryRemainingTime(SEASON_PROBE_ID, v.now)}`;
  return [
    v.species, (shop.unlockedIds || []).join(','), [...(v.collapsed || [])].sort().join(','),
    (v.fishing && v.fishing.equippedRodId) || DEFAULT_ROD_ID, effectiveKeyboardId(shop, v.customKeyboards), effectiveBubbleId(shop),
    `sh:${shinyCount(v.fishing)}`, probe, `ckb:${(v.customKeyboards || []).map((k) => `${k.id}:${k.revision}`).join(',')}`,
  ].join('|');
}

function tryOnKey(tryOnMode, draft) {
  const slots = (draft && draft.slots) || {};
  const parts = TRYON_SLOTS.map((slot) => {
    const e = slots[slot];
    if (!e) return '';
    const field = (x) => (x === undefined || x === null ? '' : String(x));
    return `${slot}=${e.accessoryId || 'none'}:${field(e.color)}:${field(e.scale)}:${field(e.material)}`;
  });
  return `${tryOnMode ? '1' : '0'}:${parts.join(',')}`;
}

// Changes when badges, colours or marks change.
function stateSignature(v, structure = structureSignature(v)) {
  const shop = v.shop || {};
  const flag = (scene) => (scene === 'normal' || isSceneOutfitCustomized(shop, v.species, scene) ? 1 : 0);
  const worn = getEquippedSlotsForScene(shop, v.species, v.scene);
  const mine = (k) => !k.includes(':') || k.startsWith(`${v.species}:`);
  return [
    structure, `${v.scene}:${flag(v.scene)}:${flag('focus')}${flag('music')}`, v.desktopSpecies || '', (v.config && v.config.headphoneMode) || '',
    TRYON_SLOTS.map((slot) => worn[slot] || '').join(':'),
    [effectiveKeyboardId(shop, v.customKeyboards), effectiveBubbleId(shop), effectiveRodId(shop, v.fishing), shinyCount(v.fishing)].join(':'),
    entriesOf(shop.accessoryColors, mine), entriesOf(shop.accessoryMaterials, mine), entriesOf(shop.bubbleScales),
    tryOnKey(v.tryOnMode, v.draft),
  ].join('|');
}

// --- Small texts -----------------------------------------------------------------------------------------

const thumbKey = (species, id, color, material) => `${species}|${id}|${typeof color === 'string' && color ? color.toLowerCase() : 'default'}|${material || 'default'}`;
// Thousands separated by commas, as the "en-US" grouping writes them.
const groupedNumber = (n) => String(Math.max(0, Math.floor(Number(n) || 0))).replace(/\B(?=(\d{3})+(?!\d))/g, ',');

export {
  SLOT_LABELS, SCENES, SCENE_LABELS, slotLabel, sceneLabel, scenePrefix, itemSlot, effectiveKeyboardId, effectiveBubbleId, effectiveRodId,
  shinyCount, buildSections, shelfEntries, sectionCount, milestoneLabels, isWornIn, effectiveStyle, accessoryCardFacts,
  collectionCardFacts, rodCardFacts, structureSignature, stateSignature, tryOnKey, thumbKey, groupedNumber, getDefaultMouseForSpecies,
};
