// Backup import on the pet page: each part merged into what is here, refusals that change nothing, the answer.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { importUserBackup, BACKUP_INVALID, BACKUP_EMPTY } from '../../../frontend-dist/src/desktop/backupImport.js';
import { RESTAURANT_STORAGE_KEY } from '../../../frontend-dist/src/engine/restaurantStore.js?v=1';
import { createDefaultFishingState } from '../../../frontend-dist/src/engine/fishingStore.js?v=1';

function memoryStorage(initial = {}) {
  const map = new Map(Object.entries(initial));
  return { getItem: (k) => (map.has(k) ? map.get(k) : null), setItem: (k, v) => map.set(k, String(v)), map };
}

// answers: command → value or Error.
function rig({ shop = { stars: 9, lifetimeStars: 9, unlockedIds: ['chef_hat', 'star_clip'] }, answers = {}, storage = memoryStorage() } = {}) {
  const live = { shop, fishing: createDefaultFishingState() };
  const log = [];
  const deps = {
    storage,
    invoke: (cmd, args) => {
      log.push(['invoke', cmd, args && args.payload ? JSON.parse(args.payload) : undefined]);
      const a = answers[cmd];
      return a instanceof Error ? Promise.reject(a) : Promise.resolve(a ?? null);
    },
    emit: (event, payload) => log.push(['emit', event, payload]),
    shop: () => live.shop, setShop: (s) => { live.shop = s; }, saveShop: (force) => log.push(['saveShop', force]),
    fishing: () => live.fishing, setFishing: (s) => { live.fishing = s; }, saveFishing: (force, o) => log.push(['saveFishing', force, o]),
    scheduleCloudSync: () => log.push(['cloudSync']),
    applySettings: async (patch, o) => log.push(['applySettings', patch, o]), saveSettingsAsUser: () => log.push(['saveSettingsUser']),
    log: () => {},
  };
  return { deps, live, log, storage };
}

test('a file that is not a backup, or holds none of its parts, is refused and changes nothing', async () => {
  const rows = [
    [null, BACKUP_INVALID], ['text', BACKUP_INVALID], [[1, 2], BACKUP_INVALID], [7, BACKUP_INVALID],
    [{ other: 1 }, BACKUP_EMPTY], [{ shop: null }, BACKUP_EMPTY],
    [{ config: { petScale: 1.2 }, shop: 'x' }, '备份中的商店数据格式无效，未做任何更改。'],
    [{ fishing: [1], rhythm: 3 }, '备份中的钓鱼、音游数据格式无效，未做任何更改。'],
  ];
  for (const [payload, message] of rows) {
    const r = rig();
    assert.deepEqual(await importUserBackup(payload, r.deps), { ok: false, message }, JSON.stringify(payload));
    assert.deepEqual(r.log, [], 'nothing saved or applied');
  }
  const unreadable = rig({ answers: { load_restaurant_state: new Error('disk') } });
  const refused = await importUserBackup({ shop: { stars: 500 }, restaurant: { stageRecords: {} } }, unreadable.deps);
  assert.equal(refused.ok, false);
  assert.deepEqual(unreadable.log.map((e) => e[1]), ['load_restaurant_state'], 'a stored file that cannot be read blocks every save');
  assert.equal(unreadable.live.shop.stars, 9);
});

test('shop and settings: merged with what is here, saved forced, settings as a cloud patch then a user save', async () => {
  const r = rig();
  const answer = await importUserBackup({ shop: { stars: 40, lifetimeStars: 40, unlockedIds: ['moon_pin'] }, config: { petScale: 1.5, preferAdminLaunch: true } }, r.deps);
  assert.equal(answer.ok, true);
  assert.equal(r.live.shop.stars, 40);
  assert.deepEqual(r.live.shop.unlockedIds.slice().sort(), ['chef_hat', 'moon_pin', 'star_clip'], 'items owned here are kept');
  assert.deepEqual(answer.message, '已成功导入备份（当前星星 ✦ 40 · 已解锁 3 件装扮 · 钓鱼图鉴 0/30）');
  const apply = r.log.find((e) => e[0] === 'applySettings');
  assert.equal(apply[1].petScale, 1.5);
  assert.equal('preferAdminLaunch' in apply[1], false, 'an imported backup never sets the elevated launch');
  assert.deepEqual(apply[2], { fromCloud: true });
  assert.deepEqual(r.log.map((e) => e[0]), ['saveShop', 'applySettings', 'saveSettingsUser']);
  assert.equal(r.log[0][1], true);
  const settingsOnly = rig();
  await importUserBackup({ config: {} }, settingsOnly.deps);
  assert.deepEqual(settingsOnly.log.find((e) => e[0] === 'applySettings')[2], { fromCloud: false });
  const poorer = rig({ shop: { stars: 300, lifetimeStars: 300 } });
  await importUserBackup({ shop: { stars: 2, lifetimeStars: 2 } }, poorer.deps);
  assert.equal(poorer.live.shop.stars, 300, 'an older backup never lowers the balance');
});

test('a restaurant part alone: joined with the mirror and the file, saved, announced, counted', async () => {
  const stage = (clears) => ({ clears, bestStars: 1, bestScore: 10 });
  const storage = memoryStorage({ [RESTAURANT_STORAGE_KEY]: JSON.stringify({ stageRecords: { 1: stage(1) } }) });
  const r = rig({ storage, answers: { load_restaurant_state: JSON.stringify({ stageRecords: { 2: stage(2) } }) } });
  const answer = await importUserBackup({ restaurant: { stageRecords: { 3: stage(1) } } }, r.deps);
  assert.equal(answer.ok, true);
  assert.equal(answer.restaurantClearedStages, 3);
  assert.match(answer.message, / · 小馆 3\/20）$/);
  const saved = r.log.find((e) => e[1] === 'save_restaurant_state')[2];
  assert.deepEqual(Object.keys(saved.stageRecords).sort(), ['1', '2', '3']);
  assert.ok(r.log.some((e) => e[0] === 'emit' && e[1] === 'restaurant-state-synced'));
  assert.ok(r.log.some((e) => e[0] === 'cloudSync'));
  assert.equal(JSON.parse(storage.getItem(RESTAURANT_STORAGE_KEY)).stageRecords['3'].clears, 1, 'mirrored');
  assert.ok(!r.log.some((e) => e[0] === 'saveShop' || e[0] === 'applySettings'), 'parts not in the backup are left alone');
});
