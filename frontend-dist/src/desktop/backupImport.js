// Import of a user backup on the pet page: every part is merged into what is here (nothing owned or earned is
// lost), and all merges are worked out before the first save, so a refused backup changes nothing.
import { normalizePetPageConfig } from './configNormalizer.js?v=1';
import { parseJson } from './persistence.js?v=1';
import { reconcileShopStates } from '../engine/shopEconomy.js?v=1';
import { reconcileFishingStates, getDiscoveredSpeciesCount } from '../engine/fishingStore.js?v=1';
import { reconcileRestaurantStates, getClearedStageCount, RESTAURANT_STORAGE_KEY } from '../engine/restaurantStore.js?v=1';
import { reconcileRhythmStates, getRhythmProgressSummary, RHYTHM_STORAGE_KEY } from '../engine/rhythmStore.js?v=1';
import { loadLocalRestaurant, loadLocalRhythm } from '../ui/desktopStoreSync.js?v=1';

const BACKUP_INVALID = '备份文件格式无效，请选择有效的 Pawvella 备份 JSON。';
const BACKUP_EMPTY = '备份文件中未检测到设置、商店或小游戏数据。';
const BACKUP_PARTS = ['shop', 'config', 'fishing', 'restaurant', 'rhythm'];
const PART_LABELS = { shop: '商店', config: '设置', fishing: '钓鱼', restaurant: '小馆', rhythm: '音游' };
const FISH_SPECIES_TOTAL = 30;
const RESTAURANT_STAGES = 20;
const RHYTHM_TRACKS = 8;

const isObj = (v) => !!v && typeof v === 'object' && !Array.isArray(v);
const whole = (v) => (typeof v === 'number' && Number.isFinite(v) && v > 0 ? Math.floor(v) : 0);

const readMirror = (storage, kind) => (kind === 'restaurant' ? loadLocalRestaurant : loadLocalRhythm)({ storage: storage || null });

// A minigame part: the local mirror and the stored file joined, then the backup. A file that cannot be read
// refuses the import: saving over it could lose what it holds.
async function mergeMinigame(deps, kind, backup) {
  const join = kind === 'restaurant' ? reconcileRestaurantStates : (a, b) => reconcileRhythmStates(a, b, { preserveLocalAudioOffset: true });
  const stored = parseJson(await deps.invoke(`load_${kind}_state`));
  return join(join(readMirror(deps.storage, kind), stored), backup);
}

function message({ stars, unlocked, discovered, restaurant, rhythm }) {
  let text = `已成功导入备份（当前星星 ✦ ${stars} · 已解锁 ${unlocked} 件装扮 · 钓鱼图鉴 ${discovered}/${FISH_SPECIES_TOTAL}`;
  if (restaurant !== null) text += ` · 小馆 ${restaurant}/${RESTAURANT_STAGES}`;
  if (rhythm !== null) text += ` · 音游 ${rhythm}/${RHYTHM_TRACKS}`;
  return `${text}）`;
}

// `deps`: invoke, storage, emit(event, payload) to all windows, shop(), setShop(s), saveShop(force) (promise),
// fishing(), setFishing(s), saveFishing(force, {urgent}), scheduleCloudSync(), applySettings(patch, {fromCloud}),
// saveSettingsAsUser(), log.
async function importUserBackup(payload, deps) {
  if (!isObj(payload)) return { ok: false, message: BACKUP_INVALID };
  const present = BACKUP_PARTS.filter((k) => payload[k] !== undefined && payload[k] !== null);
  const malformed = present.filter((k) => !isObj(payload[k]));
  if (malformed.length) return { ok: false, message: `备份中的${malformed.map((k) => PART_LABELS[k]).join('、')}数据格式无效，未做任何更改。` };
  if (!present.length) return { ok: false, message: BACKUP_EMPTY };
  const has = (k) => present.includes(k);

  const merged = {};
  try {
    if (has('restaurant')) merged.restaurant = await mergeMinigame(deps, 'restaurant', payload.restaurant);
    if (has('rhythm')) merged.rhythm = await mergeMinigame(deps, 'rhythm', payload.rhythm);
  } catch (error) {
    deps.log(`backup import refused: a stored minigame file could not be read (${error && error.message ? error.message : error})`);
    return { ok: false, message: '读取本机小游戏存档失败，备份未导入，未做任何更改。' };
  }
  if (has('shop')) merged.shop = reconcileShopStates(deps.shop(), payload.shop);
  if (has('fishing')) merged.fishing = reconcileFishingStates(deps.fishing(), payload.fishing);

  if (merged.shop) {
    deps.setShop(merged.shop);
    deps.saveShop(true);
  }
  if (merged.fishing) {
    deps.setFishing(merged.fishing);
    deps.saveFishing(true, { urgent: true });
  }
  for (const kind of ['restaurant', 'rhythm']) {
    const state = merged[kind];
    if (!state) continue;
    try {
      if (deps.storage) deps.storage.setItem(kind === 'restaurant' ? RESTAURANT_STORAGE_KEY : RHYTHM_STORAGE_KEY, JSON.stringify(state));
    } catch {
      // local storage errors are ignored
    }
    Promise.resolve(deps.invoke(`save_${kind}_state`, { payload: JSON.stringify(state) })).catch((e) => deps.log(`save_${kind}_state failed: ${e}`));
    Promise.resolve(deps.emit(`${kind}-state-synced`, state)).catch(() => {});
    deps.scheduleCloudSync();
  }
  if (has('config')) {
    const patch = normalizePetPageConfig(payload.config);
    delete patch.preferAdminLaunch;
    delete patch.updatedAt;
    await deps.applySettings(patch, { fromCloud: !!merged.shop });
    deps.saveSettingsAsUser();
  }

  const shop = deps.shop() || {};
  const restaurantState = merged.restaurant || readMirror(deps.storage, 'restaurant');
  const rhythmState = merged.rhythm || readMirror(deps.storage, 'rhythm');
  const restaurantCleared = restaurantState ? getClearedStageCount(restaurantState) : 0;
  const rhythmCleared = rhythmState ? getRhythmProgressSummary(rhythmState).clearedTracks : 0;
  const counts = {
    stars: whole(shop.stars),
    unlocked: Array.isArray(shop.unlockedIds) ? shop.unlockedIds.length : 0,
    discovered: getDiscoveredSpeciesCount(deps.fishing() || {}),
    restaurant: merged.restaurant || restaurantCleared > 0 ? restaurantCleared : null,
    rhythm: merged.rhythm || rhythmCleared > 0 ? rhythmCleared : null,
  };
  return {
    ok: true, stars: counts.stars, unlockedCount: counts.unlocked, fishingDiscovered: counts.discovered,
    restaurantClearedStages: restaurantCleared, rhythmClearedTracks: rhythmCleared, message: message(counts),
  };
}

export { importUserBackup, BACKUP_INVALID, BACKUP_EMPTY, FISH_SPECIES_TOTAL };
