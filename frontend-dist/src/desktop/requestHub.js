// What the pet page tells the other windows and what it answers them: the state broadcasts, the backup
// import, and the requests whose rules live with stores that are not here (notes engine, shop economy),
// which take their failure answers.
import { normalizePetPageConfig } from './configNormalizer.js?v=1';

const BACKUP_INVALID = '备份文件格式无效，请选择有效的 Pawvella 备份 JSON。';
const BACKUP_EMPTY = '备份文件中未检测到设置、商店或小游戏数据。';
const BACKUP_PARTS = ['shop', 'config', 'fishing', 'restaurant', 'rhythm'];
const SNAPSHOT_WINDOWS = ['settings', 'shop', 'aquarium'];

const isObj = (v) => !!v && typeof v === 'object' && !Array.isArray(v);
const whole = (v) => (typeof v === 'number' && Number.isFinite(v) ? Math.floor(v) : 0);

// `ctx`: sm, config, species, dock {docked, edge}, weather, musicRhythm, shop, and the gamepad and tablet statuses.
function buildPetStateSnapshot(ctx) {
  const sm = ctx.sm || {};
  const shop = isObj(ctx.shop) ? ctx.shop : {};
  const cfg = ctx.config || {};
  return {
    desktopSpecies: ctx.species || 'cat',
    config: { ...cfg, accessoryColors: shop.accessoryColors || {}, accessoryScales: shop.accessoryScales || {}, accessoryMaterials: shop.accessoryMaterials || {} },
    mode: sm.mode,
    pomoPhase: sm.pomoPhase,
    pomoPaused: !!sm.pomoPaused,
    focusRemainingSec: sm.focusRemainingSec,
    focusTotalSec: sm.focusTotalSec,
    todayPomodoros: whole(sm.todayPomodoros),
    todayKeystrokes: whole(sm.todayKeystrokes),
    todayClicks: whole(sm.todayClicks),
    edgeDocked: !!(ctx.dock && ctx.dock.docked),
    dockEdge: ctx.dock && ctx.dock.docked ? ctx.dock.edge : null,
    anger: Math.round((Number(sm.anger) || 0) * 100),
    isAngry: !!sm.isAngry,
    angerSource: sm.angerSource || null,
    weather: ctx.weather ? { ...ctx.weather } : null,
    snow: { mode: cfg.snowMode || 'off', active: !!ctx.snowActive, weatherSnowing: !!ctx.weatherSnowing, activeSpecies: ctx.species || 'cat' },
    musicRhythm: { ...(ctx.musicRhythm || {}) },
    gamepad: ctx.gamepad ? { ...ctx.gamepad } : { mode: cfg.gamepadMode || 'auto', glyphStyle: cfg.gamepadGlyphStyle || 'auto', effectiveLayout: 'xbox', active: false, connected: false, count: 0, name: null },
    tablet: ctx.tablet ? { ...ctx.tablet } : { mode: cfg.tabletMode || 'auto', active: false, hardwareDetected: false, previewOverride: false, penDown: false },
    shop: {
      version: shop.version, stars: whole(shop.stars), lifetimeStars: whole(shop.lifetimeStars), actionProgress: whole(shop.actionProgress),
      actionsPerStar: shop.actionsPerStar, lifetimeKeystrokes: whole(shop.lifetimeKeystrokes), lifetimeClicks: whole(shop.lifetimeClicks),
      lifetimePomodoros: whole(shop.lifetimePomodoros), unlockedIds: Array.isArray(shop.unlockedIds) ? shop.unlockedIds : [],
      equippedKeyboardId: shop.equippedKeyboardId, accessoryColors: shop.accessoryColors || {}, accessoryScales: shop.accessoryScales || {},
      accessoryMaterials: shop.accessoryMaterials || {},
    },
  };
}

// `deps`: emitTo(label, event, payload), openWindows(), inShell(), liveStickySlots(), snapshot(), notesPetState().
function createBroadcaster(deps) {
  return function broadcastState({ force = false } = {}) {
    const snap = deps.snapshot();
    if (!snap) return [];
    const open = deps.openWindows() || {};
    const all = force || !deps.inShell();
    const sent = [];
    const send = (label, event, payload) => {
      sent.push([label, event]);
      Promise.resolve(deps.emitTo(label, event, payload)).catch(() => {});
    };
    for (const label of SNAPSHOT_WINDOWS) if (all || open[label]) send(label, 'pet-state-update', snap);
    if (all || open.fishing) send('fishing', 'pet-state-update', snap);
    if (all || open.notes) send('notes', 'notes-pet-state', deps.notesPetState());
    for (const slot of deps.liveStickySlots()) send(`sticky-${slot}`, 'notes-pet-state', deps.notesPetState());
    return sent;
  };
}

// Backup import: the settings part is applied here; the shop, fishing, restaurant and rhythm parts need their
// stores' merge rules, so without a store a part is refused and nothing of the backup is saved.
async function importUserBackup(payload, deps) {
  if (!isObj(payload)) return { ok: false, message: BACKUP_INVALID };
  const parts = BACKUP_PARTS.filter((k) => isObj(payload[k]));
  if (!parts.length) return { ok: false, message: BACKUP_EMPTY };
  const missing = parts.filter((k) => k !== 'config' && !(deps.stores && deps.stores[k]));
  if (missing.length) return { ok: false, message: `备份中的${missing.join('、')}数据暂时无法导入，未做任何更改。` };
  const patch = normalizePetPageConfig(payload.config);
  delete patch.preferAdminLaunch;
  delete patch.updatedAt;
  if (isObj(payload.config)) await deps.applySettings(patch);
  const shop = deps.shop() || {};
  return {
    ok: true,
    stars: whole(shop.stars),
    unlockedCount: Array.isArray(shop.unlockedIds) ? shop.unlockedIds.length : 0,
    fishingDiscovered: 0,
    restaurantClearedStages: 0,
    rhythmClearedTracks: 0,
    message: `已成功导入备份（当前星星 ✦ ${whole(shop.stars)} · 已解锁 ${Array.isArray(shop.unlockedIds) ? shop.unlockedIds.length : 0} 件装扮 · 钓鱼图鉴 0/30）`,
  };
}

export { BACKUP_INVALID, BACKUP_EMPTY, SNAPSHOT_WINDOWS, buildPetStateSnapshot, createBroadcaster, importUserBackup };
