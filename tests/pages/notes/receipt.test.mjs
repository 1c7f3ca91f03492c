// The companion receipt's figures and the recap page's texts: profiles, remarks, portrait cycle, bar code,
// sizes, labels, the stamp vocabulary and its tint.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { sanitizeActivityState } from '../../../frontend-dist/src/notes/activityStore.js';
import * as R from '../../../frontend-dist/src/notes/receiptModel.js';
import * as M from '../../../frontend-dist/src/notes/recapModel.js';
import * as S from '../../../frontend-dist/src/notes/notesStickers.js';
import { RECAP_REMARKS } from '../../../frontend-dist/src/notes/receiptRemarks.js';

const KEY = '2025-03-07';
const hours = (entries) => {
  const a = new Array(24).fill(0);
  for (const [h, v] of Object.entries(entries)) a[h] = v;
  return a;
};
const day = (fields, key = KEY) => sanitizeActivityState({ revision: 1, days: { [key]: { note: 'x', ...fields } } }).days[key];

test('day profiles take the first rule that holds', () => {
  const cases = [
    ['no day', null, 'gentle_rest'],
    ['60 pomodoro minutes beat 6000 keys', day({ pomoMin: 60, keys: 6000 }), 'focus_master'],
    ['two pomodoros', day({ pomoCount: 2, pomoMin: 10 }), 'focus_master'],
    ['5000 keys', day({ keys: 5000 }), 'power_typer'],
    ['three notes done', day({ notesDone: 3, keys: 4999 }), 'notes_crusher'],
    ['450 keys at 23:00 are not a night', day({ hourlyKeys: hours({ 23: 450 }) }), 'steady_day'],
    ['500 night keys spread over 22..3', day({ hourlyKeys: hours({ 22: 100, 1: 200, 3: 200 }) }), 'night_owl'],
    ['peak 22 with 600 keys', day({ hourlyKeys: hours({ 22: 300, 10: 299 }), keys: 600 }), 'night_owl'],
    ['peak 2 with 400 keys', day({ hourlyKeys: hours({ 2: 400 }) }), 'night_owl'],
    ['500 morning keys', day({ hourlyKeys: hours({ 6: 250, 8: 250 }) }), 'early_bird'],
    ['peak 7 with 600 keys', day({ hourlyKeys: hours({ 7: 300 }), keys: 600 }), 'early_bird'],
    ['three fish', day({ fishCaught: 3 }), 'cozy_fisher'],
    ['two dishes', day({ dishesServed: 2 }), 'cozy_fisher'],
    ['200 clicks', day({ clicks: 200 }), 'steady_day'],
    ['20 company minutes', day({ activeMin: 20 }), 'steady_day'],
    ['a quiet day', day({ keys: 399, clicks: 199, activeMin: 19 }), 'gentle_rest'],
  ];
  for (const [name, d, want] of cases) assert.equal(R.classifyDayProfile(d), want, name);
});

test('every species has two remarks per profile (the cat three), each short enough for two lines', () => {
  const profiles = Object.keys(R.PROFILE_STAMP_TEXT);
  const all = [];
  for (const species of S.NOTES_STICKER_SPECIES) {
    for (const profile of profiles) {
      const list = RECAP_REMARKS[species]?.[profile];
      assert.equal(list?.length, species === 'cat' ? 3 : 2, `${species}/${profile}`);
      all.push(...list);
    }
  }
  assert.equal(new Set(all).size, all.length, 'no remark repeats');
  // About 25 CJK characters fit one 312 px line at 12 px; the quotes take two more.
  for (const text of all) assert.ok(Array.from(text).length + 2 <= 48, `fits two lines: ${text}`);
});

test('remarks: stable per day, shuffled by the variant, fall back to the cat', () => {
  const d = day({ keys: 6000, speciesMin: { cat: 30 } });
  const base = R.buildRecapCommentary(d, { fallbackSpecies: 'frog' });
  assert.deepEqual([base.species, base.speciesName, base.profile, base.stampText, base.quipCount], ['cat', '小猫', 'power_typer', '键盘冒烟', 3]);
  assert.equal(R.buildRecapCommentary(d).quip, base.quip, 'same day, same remark');
  const seen = [0, 1, 2, 3].map((v) => R.buildRecapCommentary(d, { variantOffset: v }).quip);
  assert.equal(new Set(seen.slice(0, 3)).size, 3, 'three shuffles show all three remarks');
  assert.equal(seen[3], seen[0], 'the fourth comes back to the first');
  assert.equal(R.buildRecapCommentary(d, { variantOffset: -5 }).quip, base.quip, 'a negative variant counts as 0');
  const frog = R.buildRecapCommentary(day({ activeMin: 30 }), { fallbackSpecies: 'frog' });
  assert.ok(RECAP_REMARKS.frog.steady_day.includes(frog.quip), 'no minutes: the fall-back species speaks');
  const dragon = R.buildRecapCommentary(null, { fallbackSpecies: 'dragon' });
  assert.deepEqual([dragon.species, dragon.profile], ['cat', 'gentle_rest']);
  assert.ok(RECAP_REMARKS.cat.gentle_rest.includes(dragon.quip));
});

test('portrait state cycles through the eight states from the profile', () => {
  const focus = day({ pomoMin: 60, speciesMin: { sheep: 40 } });
  const cases = [[0, 'completed', 3], [-1, 'saved', 1], [1, 'remind', 1], [5, 'idle', 0], [8, 'completed', 3], [-9, 'saved', 1]];
  for (const [offset, state, frame] of cases) {
    const s = R.resolveRecapStickerSpec(focus, { cycleOffset: offset });
    assert.deepEqual([s.state, s.frameIndex, s.totalStates, s.species], [state, frame, 8, 'sheep'], `offset ${offset}`);
    assert.equal(s.stickerPath, `./src/assets/notes-stickers/sheep/${state}.png`);
  }
  assert.equal(R.resolveRecapStickerSpec(null, { fallbackSpecies: 'dragon' }).state, 'sleep');
  assert.equal(R.resolveRecapStickerSpec(focus, { cycleOffset: -1 }).stateLabel, 'OK 收到');
});

test('receipt height grows with achievement pairs and the note', () => {
  const cases = [
    ['empty day', day({ note: '' }), 468],
    ['one item', day({ note: '', starsEarned: 1 }), 468 + 16 + 24],
    ['three items', day({ note: '', starsEarned: 1, notesDone: 1, fishCaught: 1 }), 532],
    ['five items', day({ note: '', starsEarned: 1, notesDone: 1, fishCaught: 1, dishesServed: 1, filesRecycled: 1 }), 468 + 16 + 72],
    ['22-character note', day({ note: '字'.repeat(22) }), 468 + 36],
    ['23-character note', day({ note: '字'.repeat(23) }), 468 + 52],
    ['22 emoji count as 22', day({ note: '😀'.repeat(22) }), 468 + 36],
  ];
  for (const [name, d, want] of cases) assert.equal(R.computeReceiptLayoutMetrics(d).height, want, name);
  const m = R.computeReceiptLayoutMetrics(day({ starsEarned: 1200, filesRecycled: 3, note: '' }));
  assert.deepEqual(m.ecoItems, [{ label: '收获星光', value: '+1,200 ✦' }, { label: '清理文件', value: '3 项' }]);
  assert.equal(R.computeReceiptLayoutMetrics(day({}), { oneLineNote: '   ' }).hasNote, false, 'a blank note is none');
});

test('bar code: guards, 42 generated widths, deterministic per input', () => {
  const a = R.encodeReceiptBarcode(KEY, 1234.9, 50);
  assert.equal(a.length, 4 + 42 + 4);
  assert.deepEqual(a.slice(0, 4), [[true, 2], [false, 1], [true, 2], [false, 2]]);
  assert.deepEqual(a.slice(-4), [[false, 2], [true, 2], [false, 1], [true, 2]]);
  a.slice(4, 46).forEach(([dark, w], i) => {
    assert.equal(dark, i % 2 === 0, `module ${i} alternates`);
    assert.ok(w >= 1 && w <= 3, `module ${i} width`);
  });
  assert.deepEqual(R.encodeReceiptBarcode(KEY, 1234, 50), a, 'keys are floored');
  assert.notDeepEqual(R.encodeReceiptBarcode(KEY, 1235, 50), a, 'another key count, another code');
  // The first widths of this input, computed by hand from the two hashes and the generator.
  assert.deepEqual(a.slice(4, 12).map(([, w]) => w), expectedWidths(`${KEY}|1234|50|PAWVELLA`, 8));
});

function expectedWidths(text, n) {
  let h1 = 2166136261n;
  let h2 = 2654435761n;
  const M32 = 0xffffffffn;
  [...text].forEach((ch, i) => {
    const c = BigInt(ch.charCodeAt(0));
    h1 = ((h1 ^ c) * 16777619n) & M32;
    h2 = ((h2 ^ (c + 17n * BigInt(i))) * 2246822507n) & M32;
  });
  let s = h1 ^ (h2 >> 1n);
  const out = [];
  for (let i = 0; i < n; i += 1) {
    s = (s * 1664525n + 1013904223n) & M32;
    out.push(1 + Number((s >> 28n) % 3n));
  }
  return out;
}

test('scales, durations and dates', () => {
  const scales = [[undefined, undefined, 292 / 360], [292, 2, 584 / 360], [100, 1, 0.5], [2000, 3, 3], ['x', NaN, 292 / 360], [360, 0.5, 1]];
  for (const [w, r, want] of scales) assert.ok(Math.abs(R.computeReceiptPreviewScale(w, r) - want) < 1e-9, `scale ${w} ${r}`);
  const durations = [[0, '0 分钟'], [-5, '0 分钟'], [59, '59 分钟'], [60, '1 小时'], [120, '2 小时'], [125, '2h 5m'], [NaN, '0 分钟']];
  for (const [m, want] of durations) assert.equal(R.formatDurationZh(m), want, `duration ${m}`);
  assert.deepEqual(R.formatReceiptDateMeta('2025-03-07'), { displayDate: '2025.03.07', weekday: '周五', orderNo: 'NO. 20250307' });
  assert.deepEqual(R.formatReceiptDateMeta('2025-02-29'), { displayDate: '2025-02-29', weekday: '', orderNo: 'NO. 00000000' });
  const today = '2025-03-07';
  for (const [key, want] of [[today, '03/07 · 今天'], ['2025-03-06', '03/06 · 昨天'], ['2025-01-05', '2025.01.05'], ['2024-12-31', '2024.12.31']]) {
    assert.equal(M.formatRecapDateLabel(key, today), want, key);
  }
});

test('date steps stop at today and 364 days back', () => {
  const today = '2025-03-07';
  assert.equal(M.stepRecapDate(today, 1, today), today, 'no day after today');
  assert.equal(M.stepRecapDate('2025-03-06', 1, today), today);
  const floor = M.earliestRecapDate(today);
  assert.equal(floor, '2024-03-08', '364 days back (2024 is a leap year)');
  assert.equal(M.stepRecapDate('2024-03-09', -1, today), floor);
  assert.equal(M.stepRecapDate(floor, -1, today), floor, 'the 365th day back is refused');
});

test('overview, rhythm and heat-map texts', () => {
  const empty = M.buildOverviewFigures(null, 'frog');
  assert.deepEqual([empty.keys, empty.clicksSub, empty.pomo, empty.pomoSub, empty.company, empty.companySub],
    ['0', '暂无峰值', '0 分钟', '完成 0 轮', '0 分钟', '主力 · 小青蛙']);
  for (const k of ['stars', 'notes', 'fish', 'dishes']) assert.deepEqual(empty[k], { text: '—', empty: true }, k);
  const d = day({ hourlyKeys: hours({ 9: 1200, 14: 600 }), hourlyClicks: hours({ 9: 10, 14: 1500 }), keys: 12345, starsEarned: 7, dishesServed: 2, speciesMin: { corgi: 10, cat: 10 } });
  const f = M.buildOverviewFigures(d, 'frog');
  assert.deepEqual([f.keys, f.clicksSub, f.companySub, f.stars.text, f.dishes.text], ['12,345', '14:00–15:00', '主力 · 小猫', '+7 ✦', '2 份']);
  const bars = M.buildRhythmBars(d);
  assert.deepEqual([bars[14].value, bars[14].heightPct, bars[14].peak], [1200, 86, true], 'peak hour weighs clicks by half');
  assert.deepEqual([bars[9].value, bars[9].heightPct, bars[9].peak], [1204, 86, false], 'bars weigh clicks by 0.4');
  assert.deepEqual([bars[0].heightPct, bars[0].active], [5, false]);
  const tiny = M.buildRhythmBars(day({ hourlyKeys: hours({ 3: 1, 4: 1000 }) }));
  assert.equal(tiny[3].heightPct, 12, 'a small bar is at least 12 %');
  assert.equal(M.rhythmReadout(null), '敲击键盘后自动绘制节律');
  assert.equal(M.rhythmBarTip(bars[14]), '14:00–15:00 · 敲键 600 · 点击 1,500');
  const cell = { date: KEY, weekdayLabel: '周五', hasData: true, keys: 1500, pomoMin: 25 };
  assert.equal(M.heatCellTip(cell), '2025-03-07 周五 · 敲键 1,500 · 番茄 25 分钟');
  assert.equal(M.heatCellTip({ ...cell, hasData: false }), '2025-03-07 周五 · 暂无陪伴记录');
  assert.equal(M.heatFootLine(KEY, day({ activeMin: 3 })), '2025-03-07 · 敲键 0 · 番茄 0 分钟 · 点击任意格补印');
  assert.equal(M.heatFootLine(KEY, day({ starsEarned: 3 })), '2025-03-07 · 暂无陪伴记录 · 点击任意日期补印小票');
  assert.deepEqual([M.streakPillText(0), M.streakPillText(4)], ['今天刚开始', '连续 4 天']);
  assert.deepEqual(M.clampNoteInput('😀'.repeat(61)), { text: '😀'.repeat(60), count: 60, cut: true });
  assert.equal(M.lastPathComponent('/home/u/Downloads/Pawvella-小票-2025-03-07-2.png'), 'Pawvella-小票-2025-03-07-2.png');
});

test('stamp vocabulary falls back and tints by luma', () => {
  assert.equal(S.getNotesStickerPath('dragon', 'angry'), './src/assets/notes-stickers/cat/idle.png');
  const inks = [['frog', 'light', '#67A94E'], ['sheep', 'pastel', '#8AB5E0'], ['corgi', 'ink', '#141312'], ['dragon', 'deep', '#141312'], ['cat', 'neon', '#45403B']];
  for (const [sp, tone, want] of inks) assert.equal(S.resolveNotesStickerInkHex(sp, tone), want, `${sp}/${tone}`);
  const px = Uint8ClampedArray.from([255, 255, 255, 255, 0, 0, 0, 255, 136, 136, 136, 255, 0, 0, 0, 0]);
  assert.equal(S.tintDuotoneRgbaBuffer(px, '#67A94E'), true);
  assert.deepEqual(Array.from(px.slice(0, 8)), [255, 253, 249, 255, 0x67, 0xa9, 0x4e, 255], 'white stays paper white, black takes the ink');
  const t = (136 - 20) / 233;
  assert.deepEqual(Array.from(px.slice(8, 11)), [0x67, 0xa9, 0x4e].map((c, i) => Math.round(c + ([255, 253, 249][i] - c) * t)), 'grey mixes');
  assert.deepEqual(Array.from(px.slice(12)), [0, 0, 0, 0], 'transparent pixels are left');
  const plain = Uint8ClampedArray.from([0, 0, 0, 255]);
  assert.equal(S.tintDuotoneRgbaBuffer(plain, '#141312'), false, 'the plain ink does no work');
  assert.deepEqual(Array.from(plain), [0, 0, 0, 255]);
});

test('stamp remarks: ten per species, random pick for saved and completed, fall-backs to the cat and idle', async () => {
  const { SPECIES_NOTES_META, pickSpeciesQuip, getSpeciesNotesMeta } = await import('../../../frontend-dist/src/notes/notesRemarks.js');
  const all = [];
  for (const species of S.NOTES_STICKER_SPECIES) {
    const m = SPECIES_NOTES_META[species];
    assert.equal(m.disposeClass, `dispose-${species}`);
    const texts = Object.values(m.quips).flat();
    assert.equal(texts.length, 10, species);
    all.push(...texts);
  }
  assert.equal(new Set(all).size, 80, 'eighty different remarks');
  assert.equal(getSpeciesNotesMeta('dragon').id, 'cat');
  assert.equal(pickSpeciesQuip('dragon', 'angry'), SPECIES_NOTES_META.cat.quips.idle);
  const saved = SPECIES_NOTES_META.frog.quips.saved;
  assert.deepEqual([pickSpeciesQuip('frog', 'saved', () => 0), pickSpeciesQuip('frog', 'saved', () => 0.99)], saved);
  assert.equal(pickSpeciesQuip('sheep', 'remind'), SPECIES_NOTES_META.sheep.quips.remind);
});
