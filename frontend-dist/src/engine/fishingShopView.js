// What the fishing pages read and show of the shop record: the star balance and the owned rods. The pet
// window books every change into the real record; these helpers only keep the page's copy in step.
import { FISHING_RODS, isValidFishingRodId } from './fishingCatalog.js?v=1';

const SHOP_STORAGE_KEY = 'pawvella_shop_v1';
const count = (v) => (typeof v === 'number' && Number.isFinite(v) && v > 0 ? Math.floor(v) : 0);
const isObject = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);

// The page's copy of a shop record: every stored key kept, stars and unlocked ids readable.
function readShopRecord(value) {
  const record = isObject(value) ? { ...value } : {};
  record.stars = count(record.stars);
  record.unlockedIds = Array.isArray(record.unlockedIds) ? record.unlockedIds.filter((id) => typeof id === 'string') : [];
  return record;
}

const getOwnedRodIds = (shop) => {
  const unlocked = new Set(readShopRecord(shop).unlockedIds);
  return FISHING_RODS.filter((rod) => rod.isFree || unlocked.has(rod.id)).map((rod) => rod.id);
};

function isRodOwned(shop, rodId) {
  if (!isValidFishingRodId(rodId)) return false;
  return getOwnedRodIds(shop).includes(rodId);
}

// Shows stars the pet window is booking as well, so the balance on screen is current.
function addShownStars(shop, stars, now) {
  const n = count(stars);
  const record = readShopRecord(shop);
  if (n === 0) return record;
  record.stars += n;
  record.lifetimeStars = count(record.lifetimeStars) + n;
  record.lifetimeFishingStars = count(record.lifetimeFishingStars) + n;
  record.updatedAt = Math.max(count(record.updatedAt), count(now));
  return record;
}

function addShownUnlocks(shop, ids, now) {
  const record = readShopRecord(shop);
  const fresh = (Array.isArray(ids) ? ids : []).map((id) => String(id).trim()).filter((id) => id && !record.unlockedIds.includes(id));
  if (!fresh.length) return record;
  record.unlockedIds = [...record.unlockedIds, ...fresh];
  record.updatedAt = Math.max(count(record.updatedAt), count(now));
  return record;
}

export { SHOP_STORAGE_KEY, readShopRecord, getOwnedRodIds, isRodOwned, addShownStars, addShownUnlocks };
