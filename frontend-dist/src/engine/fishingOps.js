// Operations on the fishing record. Each is pure: it sanitises its input and answers a new record, with the
// time (and an upgrade's roll) passed in, so the pet window can replay a page's change exactly.
import { getLocalDateKey } from './storeUtils.js?v=1';
import { FISH_SPECIES, MAX_AQUARIUM_CAPACITY, DAILY_FISHING_STAR_CAP, FIRST_DISCOVERY_BONUS_STARS, FIRST_SHINY_BONUS_STARS,
  getFishById, getRarityMeta, normalizeFishWeight, getSizeTier, computeFishDisplayScale, isValidFishingRodId, isFreeFishingRod,
  isValidFishId } from './fishingCatalog.js?v=1';
import { readCount, sanitizeDateKey, sanitizeWorkshopState, getFishingBaitById, isValidFishingBaitId, getBaitPurchasePrice,
  getRodUpgradeById, getRodUpgradeCost, getRodUpgradeChance, getShinyPityThreshold, buildDailyQuotaProgress,
  computeBasketExchangeValue, FISH_BASKET_BUCKETS, BASKET_KEYS, DAILY_IDLE_BASKET_CAP, MAX_BAIT_STOCK, MAX_SCALES } from './fishingWorkshop.js?v=1';
import { getFishingTitleById } from './fishingAchievements.js?v=1';
import { sanitizeFishingState, readWeight, makeSpecimenKey, parseSpecimenKey, filterTankKeys, deriveHiddenIds,
  isValidTankThemePref, isValidFishingTimeMode, isValidArtStyle, MAX_RECENT_CATCHES, titleIfUnlocked } from './fishingRecord.js?v=1';

const own = (obj, key) => Object.prototype.hasOwnProperty.call(obj, key);

// The operation's time: a finite non-negative count, else now.
function timeOf(value) {
  const t = readCount(value, -1);
  return t >= 0 ? t : Date.now();
}

// Stamps a change; a clock set back never moves updatedAt backwards (merges prefer the newer side).
function stamp(state, t) {
  state.updatedAt = Math.max(state.updatedAt, t);
  return state;
}

const retank = (state, keys) => {
  state.tankSpecimenKeys = filterTankKeys(keys, state);
  state.tankHiddenIds = deriveHiddenIds(state);
  return state;
};

function recordCatch(record, {
  speciesId, weightKg, mode = 'manual', isShiny = false, isGoldenCast = false, isNight = false, baitIdUsed = null,
  pityTriggered = false, now, dateKey = null,
} = {}) {
  const s = sanitizeFishingState(record);
  const species = getFishById(speciesId);
  if (!species) return { ok: false, reason: 'invalid_species', state: s };
  const shiny = isShiny === true;
  const weight = readWeight(weightKg, species.minWeightKg);
  const t = timeOf(now);
  const catchMode = mode === 'idle' ? 'idle' : 'manual';
  const manual = catchMode === 'manual';
  const day = sanitizeDateKey(dateKey) || getLocalDateKey(t);
  const map = shiny ? s.shinyRecords : s.speciesRecords;
  const previous = own(map, species.id) ? map[species.id] : null;
  const isNewSpecies = !own(s.speciesRecords, species.id) && !own(s.shinyRecords, species.id);
  const isNewShiny = shiny && !own(s.shinyRecords, species.id);
  const isNewWeightRecord = Boolean(previous) && weight > previous.maxWeightKg;

  const used = s.dailyStarDate === day ? s.dailyStarsEarned : 0;
  const rarityStars = getRarityMeta(species.rarity).stars;
  const left = DAILY_FISHING_STAR_CAP - used;
  const baseStars = manual ? Math.min(rarityStars, Math.max(0, left)) : 0;
  const discoveryBonusStars = manual && isNewSpecies ? FIRST_DISCOVERY_BONUS_STARS : 0;
  const shinyBonusStars = manual && isNewShiny ? FIRST_SHINY_BONUS_STARS : 0;
  const dailyCapReached = manual && (left <= 0 || baseStars < rarityStars);
  const totalStarsEarned = baseStars + discoveryBonusStars + shinyBonusStars;

  const next = previous
    ? {
      ...previous, catchCount: previous.catchCount + 1, maxWeightKg: Math.max(previous.maxWeightKg, weight),
      minWeightKg: Math.min(previous.minWeightKg, weight), lastWeightKg: weight, firstCaughtAt: previous.firstCaughtAt || t,
      bestCaughtAt: isNewWeightRecord ? t : previous.bestCaughtAt,
    }
    : { speciesId: species.id, catchCount: 1, maxWeightKg: weight, minWeightKg: weight, lastWeightKg: weight, firstCaughtAt: t, bestCaughtAt: t };
  map[species.id] = next;

  const weightNorm = normalizeFishWeight(species, weight);
  const sizeTier = getSizeTier(weightNorm);
  const isGiant = sizeTier.id === 'giant';
  const specimenKey = makeSpecimenKey(species.id, shiny);
  const tank = [...s.tankSpecimenKeys];
  let autoAddedToTank = false;
  let tankFull = false;
  if (!tank.includes(specimenKey)) {
    if (tank.length < MAX_AQUARIUM_CAPACITY) {
      tank.push(specimenKey);
      autoAddedToTank = true;
    } else tankFull = true;
  }
  retank(s, tank);
  s.recentCatches = [{ speciesId: species.id, weightKg: weight, starsEarned: totalStarsEarned, mode: catchMode, isShiny: shiny, isGiant, caughtAt: t },
    ...s.recentCatches].slice(0, MAX_RECENT_CATCHES);
  const st = s.stats;
  st[manual ? 'manualCatches' : 'idleCatches'] += 1;
  if (manual && isGoldenCast === true) st.goldenCatches += 1;
  if (isGiant) st.giantCatches += 1;
  if (shiny) st.shinyCatches += 1;
  if (species.rarity === 'legendary') st.legendaryCatches += 1;
  if (shiny && isGiant) st.shinyGiantCatches += 1;
  if (isNight === true) st.nightCatches += 1;

  const w = s.workshop;
  let addedToBasket = false;
  let basketBucket = null;
  let giantBonusAdded = false;
  let idleBasketCapReached = false;
  if (previous) {
    let enters = true;
    if (!manual) {
      const u = w.dailyIdleBasketDate === day ? w.dailyIdleBasketCount : 0;
      w.dailyIdleBasketDate = day;
      if (u < DAILY_IDLE_BASKET_CAP) w.dailyIdleBasketCount = u + 1;
      else {
        w.dailyIdleBasketCount = DAILY_IDLE_BASKET_CAP;
        idleBasketCapReached = true;
        enters = false;
      }
    }
    if (enters) {
      basketBucket = shiny ? 'shinyDup' : species.rarity;
      w.fishBasket[basketBucket] += 1;
      addedToBasket = true;
      if (isGiant) {
        w.fishBasket.giantBonus += 1;
        giantBonusAdded = true;
      }
    }
  }
  let baitConsumed = false;
  let usedBait = null;
  if (manual && isValidFishingBaitId(baitIdUsed) && w.baits[baitIdUsed] > 0) {
    w.baits[baitIdUsed] -= 1;
    baitConsumed = true;
    usedBait = getFishingBaitById(baitIdUsed);
    if (w.baits[baitIdUsed] === 0 && w.equippedBaitId === baitIdUsed) w.equippedBaitId = null;
  }
  if (shiny) w.shinyPityCount = 0;
  else if (manual) w.shinyPityCount += usedBait?.pityIncrement ?? 1;
  s.workshop = sanitizeWorkshopState(w);

  s.totalCatches += 1;
  s.totalStarsFromFishing += totalStarsEarned;
  if (manual) {
    s.dailyStarDate = day;
    s.dailyStarsEarned = used + baseStars;
  }
  stamp(s, t);
  const idleProgress = buildDailyQuotaProgress(s.workshop.dailyIdleBasketDate, s.workshop.dailyIdleBasketCount, DAILY_IDLE_BASKET_CAP, day);
  return {
    ok: true, state: s, species, specimenKey, mode: catchMode, isShiny: shiny, isGiant, weightKg: weight, weightNorm, sizeTier,
    displayScale: computeFishDisplayScale(species, weight), isNewSpecies, isNewShiny, isNewWeightRecord, autoAddedToTank, tankFull,
    inTank: s.tankSpecimenKeys.includes(specimenKey), tankCount: s.tankSpecimenKeys.length, tankCapacity: MAX_AQUARIUM_CAPACITY,
    baseStars, discoveryBonusStars, shinyBonusStars, totalStarsEarned, dailyStarsUsed: manual ? used + baseStars : used,
    dailyStarCap: DAILY_FISHING_STAR_CAP, dailyCapReached, addedToBasket, basketBucket, giantBonusAdded, idleBasketCapReached,
    dailyIdleBasketUsed: idleProgress.used, dailyIdleBasketCap: DAILY_IDLE_BASKET_CAP, baitConsumed,
    pityCount: s.workshop.shinyPityCount, pityThreshold: getShinyPityThreshold(s.workshop), pityTriggered: shiny && pityTriggered === true,
    record: { ...next },
  };
}

function recordEscape(record, time) {
  const s = sanitizeFishingState(record);
  s.totalEscapes += 1;
  return stamp(s, timeOf(time));
}

function getDailyStarProgress(record, today = getLocalDateKey()) {
  const s = sanitizeFishingState(record);
  return buildDailyQuotaProgress(s.dailyStarDate, s.dailyStarsEarned, DAILY_FISHING_STAR_CAP, today);
}

function exchangeFishBasket(record, { bucket = 'all', now } = {}) {
  const s = sanitizeFishingState(record);
  const value = computeBasketExchangeValue(s.workshop);
  const refuse = (reason) => ({ ok: false, reason, scalesEarned: 0, fishExchanged: 0, giantBonusExchanged: 0, state: s });
  let scales;
  let fish;
  let giants;
  let cleared;
  if (bucket === 'all') {
    if (value.totalScales === 0 && value.totalFish === 0 && value.giantBonusCount === 0) return refuse('empty_basket');
    [scales, fish, giants, cleared] = [value.totalScales, value.totalFish, value.giantBonusCount, BASKET_KEYS];
  } else if (bucket === 'giantBonus') {
    if (value.giantBonusCount === 0) return refuse('empty_bucket');
    [scales, fish, giants, cleared] = [value.giantBonusScales, 0, value.giantBonusCount, ['giantBonus']];
  } else if (FISH_BASKET_BUCKETS.includes(bucket)) {
    const b = value.buckets[bucket];
    if (b.count === 0) return refuse('empty_bucket');
    [scales, fish, giants, cleared] = [b.scales, b.count, 0, [bucket]];
  } else return refuse('invalid_bucket');
  const w = s.workshop;
  for (const key of cleared) w.fishBasket[key] = 0;
  w.scales = Math.min(MAX_SCALES, w.scales + scales);
  w.totalScalesEarned = Math.min(MAX_SCALES, w.totalScalesEarned + scales);
  w.totalFishExchanged = Math.min(MAX_SCALES, w.totalFishExchanged + fish);
  s.workshop = sanitizeWorkshopState(w);
  stamp(s, timeOf(now));
  return { ok: true, reason: null, scalesEarned: scales, fishExchanged: fish, giantBonusExchanged: giants, state: s };
}

function upgradeRodWorkshop(record, upgradeId, timeOrOptions) {
  const s = sanitizeFishingState(record);
  const options = timeOrOptions !== null && typeof timeOrOptions === 'object' ? timeOrOptions : { now: timeOrOptions };
  const w = s.workshop;
  const level = getRodUpgradeById(upgradeId) ? w.upgrades[upgradeId] : 0;
  const refuse = (reason, cost = null) => ({ ok: false, reason, upgradeId, prevLevel: level, nextLevel: level, cost, scales: w.scales, state: s });
  if (!getRodUpgradeById(upgradeId)) return refuse('invalid_upgrade');
  const fails = w.upgradeFails[upgradeId];
  const cost = getRodUpgradeCost(upgradeId, level);
  const chance = getRodUpgradeChance(upgradeId, level, fails);
  if (cost === null || chance === null) return refuse('max_level');
  if (w.scales < cost) return refuse('insufficient_scales', cost);
  const roll = typeof options.roll === 'number' && Number.isFinite(options.roll) && options.roll >= 0 && options.roll < 1
    ? options.roll : Math.random();
  const succeeded = chance.isGuaranteed || roll < chance.effectiveChance;
  const nextLevel = succeeded ? Math.min(10, level + 1) : level;
  const nextFails = succeeded || nextLevel >= 10 ? 0 : Math.min(10, fails + 1);
  w.scales -= cost;
  w.upgrades[upgradeId] = nextLevel;
  w.upgradeFails[upgradeId] = nextFails;
  s.workshop = sanitizeWorkshopState(w);
  stamp(s, timeOf(options.now));
  return {
    ok: true, succeeded, upgradeId, prevLevel: level, nextLevel, prevFails: fails, nextFails, baseRate: chance.baseRate,
    blessingBonus: chance.blessingBonus, effectiveChance: chance.effectiveChance, isGuaranteed: chance.isGuaranteed, cost, roll, state: s,
  };
}

function buyFishingBait(record, baitId, count = 1, time) {
  const s = sanitizeFishingState(record);
  const n = Math.floor(Number(count));
  const refuse = (reason, cost = null) => ({ ok: false, reason, baitId, count: Number.isFinite(n) ? n : 0, cost, autoEquipped: false, state: s });
  if (!isValidFishingBaitId(baitId)) return refuse('invalid_bait');
  const cost = getBaitPurchasePrice(baitId, n);
  const w = s.workshop;
  // Stock beyond the cap would be paid for and thrown away: refuse instead of charging for it.
  if (!(n > 0) || cost === null || w.baits[baitId] + n > MAX_BAIT_STOCK) return refuse('invalid_count');
  if (w.scales < cost) return refuse('insufficient_scales', cost);
  w.scales -= cost;
  w.baits[baitId] += n;
  const autoEquipped = w.equippedBaitId === null;
  if (autoEquipped) w.equippedBaitId = baitId;
  s.workshop = sanitizeWorkshopState(w);
  stamp(s, timeOf(time));
  return { ok: true, reason: null, baitId, count: n, cost, autoEquipped, state: s };
}

function setEquippedBait(record, baitId, time) {
  const s = sanitizeFishingState(record);
  const w = s.workshop;
  const answer = (ok, reason) => ({ ok, reason, equippedBaitId: s.workshop.equippedBaitId, state: s });
  if (baitId === null || baitId === undefined || baitId === '') {
    if (w.equippedBaitId !== null) {
      w.equippedBaitId = null;
      stamp(s, timeOf(time));
    }
    return answer(true, null);
  }
  if (!isValidFishingBaitId(baitId)) return answer(false, 'invalid_bait');
  if (!(w.baits[baitId] > 0)) return answer(false, 'out_of_stock');
  if (w.equippedBaitId === baitId) return answer(true, null);
  w.equippedBaitId = baitId;
  stamp(s, timeOf(time));
  return answer(true, null);
}

function setPreference(record, key, value, valid, time) {
  const s = sanitizeFishingState(record);
  if (!valid(value) || s[key] === value) return s;
  s[key] = value;
  return stamp(s, timeOf(time));
}

const setTankTheme = (record, value, time) => setPreference(record, 'tankTheme', value, isValidTankThemePref, time);
const setFishingTimeMode = (record, value, time) => setPreference(record, 'fishingTimeMode', value, isValidFishingTimeMode, time);
const setArtStylePreference = (record, value, time) => setPreference(record, 'artStyle', value, isValidArtStyle, time);
const setIdleModePreference = (record, flag, time) => setPreference(record, 'idleMode', Boolean(flag), () => true, time);

function setEquippedRodPreference(record, rodId, ownedIds = null, time) {
  const owned = ownedIds instanceof Set ? ownedIds : new Set(Array.isArray(ownedIds) ? ownedIds : []);
  const allowed = (id) => isValidFishingRodId(id) && (ownedIds === null || ownedIds === undefined || isFreeFishingRod(id) || owned.has(id));
  return setPreference(record, 'equippedRodId', rodId, allowed, time);
}

function setEquippedTitle(record, titleId, time) {
  const s = sanitizeFishingState(record);
  if (titleId === null || titleId === undefined || titleId === '') {
    if (s.equippedTitleId === null) return s;
    s.equippedTitleId = null;
    return stamp(s, timeOf(time));
  }
  const id = titleIfUnlocked(titleId, s.achievementsUnlocked);
  if (!id || !getFishingTitleById(id) || id === s.equippedTitleId) return s;
  s.equippedTitleId = id;
  return stamp(s, timeOf(time));
}

function toggleSpecimenInTank(record, speciesId, isShiny = false, time) {
  const s = sanitizeFishingState(record);
  const answer = (ok, reason, visible) => ({ ok, reason, visible, tankCount: s.tankSpecimenKeys.length, tankCapacity: MAX_AQUARIUM_CAPACITY, state: s });
  if (!isValidFishId(speciesId)) return answer(false, 'invalid_species', false);
  const shiny = isShiny === true;
  if (!own(shiny ? s.shinyRecords : s.speciesRecords, speciesId)) return answer(false, 'not_owned', false);
  const key = makeSpecimenKey(speciesId, shiny);
  const tank = s.tankSpecimenKeys;
  if (tank.includes(key)) {
    retank(s, tank.filter((k) => k !== key));
    stamp(s, timeOf(time));
    return answer(true, null, false);
  }
  if (tank.length >= MAX_AQUARIUM_CAPACITY) return answer(false, 'tank_full', false);
  retank(s, [...tank, key]);
  stamp(s, timeOf(time));
  return answer(true, null, true);
}

const toggleSpeciesInTank = (record, speciesId, time) => toggleSpecimenInTank(record, speciesId, false, time);

function setTankSpecimens(record, keys, time) {
  const s = sanitizeFishingState(record);
  return stamp(retank(s, keys), timeOf(time));
}

const clearTankSpecimens = (record, time) => setTankSpecimens(record, [], time);

function specimenEntry(s, species, isShiny) {
  const record = (isShiny ? s.shinyRecords : s.speciesRecords)[species.id];
  const specimenKey = makeSpecimenKey(species.id, isShiny);
  const weightNorm = normalizeFishWeight(species, record.maxWeightKg);
  const sizeTier = getSizeTier(weightNorm);
  const inTank = s.tankSpecimenKeys.includes(specimenKey);
  return {
    specimenKey, species, record: { ...record }, isShiny, isGiant: sizeTier.id === 'giant', weightKg: record.maxWeightKg, weightNorm,
    sizeTier, displayScale: computeFishDisplayScale(species, record.maxWeightKg), inTank, hidden: !inTank,
  };
}

function getAllOwnedSpecimens(record) {
  const s = sanitizeFishingState(record);
  const out = [];
  for (const species of FISH_SPECIES) {
    if (own(s.speciesRecords, species.id)) out.push(specimenEntry(s, species, false));
    if (own(s.shinyRecords, species.id)) out.push(specimenEntry(s, species, true));
  }
  return out;
}

function getAquariumSpecimens(record, { includeHidden = false } = {}) {
  if (includeHidden) return getAllOwnedSpecimens(record);
  const s = sanitizeFishingState(record);
  const out = [];
  for (const key of s.tankSpecimenKeys.slice(0, MAX_AQUARIUM_CAPACITY)) {
    const parsed = parseSpecimenKey(key);
    const species = parsed ? getFishById(parsed.speciesId) : null;
    if (species && own(parsed.isShiny ? s.shinyRecords : s.speciesRecords, species.id)) out.push(specimenEntry(s, species, parsed.isShiny));
  }
  return out;
}

function autoCurateTopSpecimens(record, time) {
  const score = (e) => (e.isShiny ? 1000 : 0) + (e.isGiant ? 320 : 0) + 180 * getRarityMeta(e.species.rarity).order + 80 * e.weightNorm;
  const ranked = getAllOwnedSpecimens(record).map((e) => ({ e, score: score(e) }))
    .sort((a, b) => b.score - a.score || a.e.species.id.localeCompare(b.e.species.id));
  return setTankSpecimens(record, ranked.slice(0, MAX_AQUARIUM_CAPACITY).map((r) => r.e.specimenKey), time);
}

export {
  recordCatch, recordEscape, getDailyStarProgress, exchangeFishBasket, upgradeRodWorkshop, buyFishingBait, setEquippedBait,
  setTankTheme, setFishingTimeMode, setArtStylePreference, setIdleModePreference, setEquippedRodPreference, setEquippedTitle,
  toggleSpecimenInTank, toggleSpeciesInTank, setTankSpecimens, clearTankSpecimens, autoCurateTopSpecimens,
  getAllOwnedSpecimens, getAquariumSpecimens,
};
