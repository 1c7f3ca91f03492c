// The account panel's pure rules: status normalising, avatar tokens, time texts, chips, the stored
// scope and the popover placement, as the exports of the panel module give them.
import { test } from 'node:test';
import assert from 'node:assert/strict';

import {
  DEFAULT_PREF_SYNC_SCOPE, PREF_SYNC_SCOPE_EVENT, PREF_SYNC_SCOPE_STORAGE_KEY, buildAccountOverviewSummaryParts,
  buildAvatarToken, formatCloudPrefSummaryText, formatCloudPrefTimestamp, formatSyncTimeShort, loadPrefSyncScope,
  normalizeAccountStatus, parseAvatarToken, savePrefSyncScope,
} from '../../../frontend-dist/src/ui/accountUi.js';
import { placeRightEnd } from '../../../frontend-dist/src/ui/accountModel.js';

const user = { id: 'u1', shortUid: 'PV1', email: 'mia@example.com', displayName: 'Mia', avatarColor: 'cat:#55769c', hasPassword: true };

test('a status says signed in only with a user; counters are whole, capped and never negative', () => {
  const signedOut = normalizeAccountStatus({ authenticated: true, user: null, cloudStars: 5 });
  assert.equal(signedOut.authenticated, false, 'authenticated without a user is signed out');
  assert.equal(signedOut.cloudStars, 0);
  assert.equal(signedOut.lastNotice, null);

  const s = normalizeAccountStatus({
    authenticated: true, user: { id: 'u', email: 'zoe@x.cn' }, cloudStars: 12.9, cloudUnlockedCount: '3',
    cloudFishingDiscovered: 150, cloudFishingWorkshopLevel: 41, cloudRestaurantClearedStages: 99,
    cloudRhythmClearedTracks: 9, lastSyncAt: -4, lastRevision: true, cloudHasCosmetics: 'yes', lastNotice: '好',
  });
  assert.deepEqual(
    [s.cloudStars, s.cloudUnlockedCount, s.cloudFishingDiscovered, s.cloudFishingWorkshopLevel,
      s.cloudRestaurantClearedStages, s.cloudRhythmClearedTracks, s.lastSyncAt, s.lastRevision, s.cloudHasCosmetics],
    [12, 3, 100, 40, 20, 8, 0, 0, false]);
  assert.equal(s.user.displayName, 'zoe', 'the e-mail before the at sign names a user without a name');
  assert.equal(s.user.avatarColor, '#c97b3e');
  assert.equal(s.lastNotice, '好');
  assert.equal(normalizeAccountStatus({ authenticated: true, user: { id: 'u' } }).user.displayName, '帕维铲屎官');
});

test('the API spellings and a cloud summary also give a status', () => {
  const s = normalizeAccountStatus({
    authenticated: true,
    user: { id: 'u', short_uid: 'PVU9', email: 'a@b.cd', display_name: 'A', avatar_color: 'frog:#4f7d63', has_password: true },
    last_sync_at: 1700000000,
    cloud_summary: { stars: 7, fishing_discovered_count: 3, has_settings: true, settings_updated_at: 1700000001000 },
  });
  assert.deepEqual(s.user, { id: 'u', shortUid: 'PVU9', email: 'a@b.cd', displayName: 'A', avatarColor: 'frog:#4f7d63', hasPassword: true });
  assert.deepEqual([s.lastSyncAt, s.cloudStars, s.cloudFishingDiscovered, s.cloudHasSettings, s.cloudSettingsUpdatedAt],
    [1700000000, 7, 3, true, 1700000001000]);
});

test('avatar tokens: parse and build', () => {
  const parsed = [
    [' CAT:#55769C ', { icon: 'cat', color: '#55769c' }],
    ['#A65205', { icon: 'mono', color: '#a65205' }],
    ['dog:#a65205', { icon: 'mono', color: '#c97b3e' }],
    ['cat:#a6520', { icon: 'mono', color: '#c97b3e' }],
    [null, { icon: 'mono', color: '#c97b3e' }],
  ];
  for (const [token, expected] of parsed) assert.deepEqual(parseAvatarToken(token), expected, String(token));
  const built = [
    [['sheep', '#9D6478'], 'sheep:#9d6478'],
    [['mono', '#2f2a25'], '#2f2a25'],
    [['dragon', '#2f2a25'], '#2f2a25'],
    [['paw', 'red'], 'paw:#c97b3e'],
  ];
  for (const [args, expected] of built) assert.equal(buildAvatarToken(...args), expected, args.join(' '));
});

test('time texts', () => {
  const now = new Date(2026, 2, 7, 12, 0, 0).getTime();
  const nowS = now / 1000;
  const sync = [[0, '等待首次同步'], ['x', '等待首次同步'], [nowS - 30, '刚刚同步'], [nowS - 600, '10 分钟前'],
    [new Date(2026, 2, 7, 9, 5).getTime() / 1000, '03-07 09:05']];
  for (const [value, expected] of sync) assert.equal(formatSyncTimeShort(value, now), expected, `sync ${value}`);
  const pref = [[0, '未上传'], [nowS - 10, '刚刚'], [nowS - 3599, '59 分钟前'], [new Date(2026, 0, 2, 3, 4).getTime(), '01-02 03:04']];
  for (const [value, expected] of pref) assert.equal(formatCloudPrefTimestamp(value, now), expected, `pref ${value}`);
  const seconds = new Date(2026, 1, 1, 8, 30).getTime() / 1000;
  assert.equal(formatCloudPrefTimestamp(seconds * 1000, now), formatCloudPrefTimestamp(seconds, now), 'milliseconds read as the same moment');
});

test('the backup summary and the overview chips', () => {
  const now = Date.now();
  const base = { authenticated: true, user };
  assert.equal(formatCloudPrefSummaryText(null), '登录账号后可按需手动上传或拉取本机装扮与设置');
  assert.equal(formatCloudPrefSummaryText(base), '云端暂无装扮与设置备份，本机配置默认独立保存');
  assert.equal(formatCloudPrefSummaryText({ ...base, cloudHasSettings: true, cloudSettingsUpdatedAt: now - 5000 }, now),
    '云端备份 · 装扮 未上传 · 设置 刚刚');
  const chips = { ...base, cloudUnlockedCount: 4, cloudFishingDiscovered: 150, cloudFishingWorkshopLevel: 0, cloudRestaurantClearedStages: 3, cloudRhythmClearedTracks: 2 };
  assert.deepEqual(buildAccountOverviewSummaryParts(chips), ['图鉴 100/100', '小馆 3/20', '音游 2/8']);
  assert.deepEqual(buildAccountOverviewSummaryParts(chips, { includeUnlocked: true })[0], '4 件饰品');
});

test('the scope: defaults, field by field, saved as booleans and announced', () => {
  const data = new Map();
  const events = [];
  globalThis.localStorage = { getItem: (k) => (data.has(k) ? data.get(k) : null), setItem: (k, v) => data.set(k, String(v)) };
  globalThis.window = { dispatchEvent: (e) => events.push([e.type, e.detail]) };
  try {
    const rows = [[undefined, DEFAULT_PREF_SYNC_SCOPE], ['not json', DEFAULT_PREF_SYNC_SCOPE], ['[true]', DEFAULT_PREF_SYNC_SCOPE],
      ['{"includeCosmetics":true,"includeSettings":"no"}', { includeCosmetics: true, includeSettings: true }]];
    for (const [stored, expected] of rows) {
      if (stored === undefined) data.delete(PREF_SYNC_SCOPE_STORAGE_KEY);
      else data.set(PREF_SYNC_SCOPE_STORAGE_KEY, stored);
      assert.deepEqual(loadPrefSyncScope(), expected, String(stored));
    }
    savePrefSyncScope({ includeCosmetics: 1, includeSettings: false });
    assert.equal(data.get('pawvella_pref_sync_scope_v1'), '{"includeCosmetics":false,"includeSettings":false}');
    assert.deepEqual(events, [[PREF_SYNC_SCOPE_EVENT, { includeCosmetics: false, includeSettings: false }]]);
    assert.equal(PREF_SYNC_SCOPE_EVENT, 'pv-pref-sync-scope-changed');
  } finally {
    delete globalThis.localStorage;
    delete globalThis.window;
  }
});

test('right-end placement beside the trigger, kept 10 px inside the window', () => {
  const win = { width: 800, height: 600 };
  const rows = [
    ['unmeasured', { right: 170, bottom: 580 }, null, { left: 180, top: 360 }],
    ['measured', { right: 170, bottom: 580 }, { width: 278, height: 400 }, { left: 180, top: 180 }],
    ['past the right edge', { right: 700, bottom: 580 }, { width: 278, height: 100 }, { left: 512, top: 480 }],
    ['above the top', { right: 100, bottom: 100 }, { width: 278, height: 300 }, { left: 110, top: 10 }],
    ['below the bottom', { right: 100.4, bottom: 900 }, { width: 278, height: 300 }, { left: 110, top: 290 }],
  ];
  for (const [name, trigger, size, expected] of rows) assert.deepEqual(placeRightEnd(trigger, size, win), expected, name);
});
