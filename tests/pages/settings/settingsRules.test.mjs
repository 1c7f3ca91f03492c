import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  PATCHERS, buildScaleTicks, companionSummary, comboLabel, gamepadBadge, mergePatch, pitchLabel, pomodoroSummary,
  pomodoroTexts, snowStatus, soundTogglePatch, soundVolumeLabel, soundVolumePatch, tabletBadge, telemetry, windLabel,
} from '../../../frontend-dist/src/settings/settingsRules.js';
import { SCALE_PRESETS } from '../../../frontend-dist/src/engine/petPresets.js';

test('control values become the patched value by their rule', () => {
  const cases = [
    ['pomoFocusMin', '0', 1], ['pomoFocusMin', 'abc', 25], ['pomoFocusMin', '500', 120], ['pomoFocusMin', '44.6', 45],
    ['pomoFocusMin', '', 25], ['pomoBreakMin', '99', 60], ['pomoBreakMin', 'x', 5], ['pomoBreakMin', '0', 1], ['pomoBreakMin', '', 5],
    ['pomoBreakMin', '0.4', 1], ['pomoFocusMin', '-3', 1],
    ['petOpacity', '0', 1], ['petOpacity', '5', 0.2], ['petOpacity', '65', 0.65], ['petOpacity', 'x', 1],
    ['angerFastDelaySec', '22', 15], ['angerFastDelaySec', 'x', 4],
    ['waterIntervalMin', '90', 90], ['waterIntervalMin', 'x', 0],
    ['snowIntensity', '0', 55], ['snowIntensity', '35', 35], ['snowWind', '-40', -40], ['snowWind', 'x', 0],
    ['snowCompanionScale', '93', 0.95], ['snowCompanionScale', '300', 1.4], ['snowCompanionScale', 'x', 1],
    ['keySoundPitch', '-25', 0.75], ['keySoundPitch', '10', 1.1], ['keySoundPitch', '99', 1.25],
    ['notesOpacity', '0', 1], ['notesOpacity', '10', 0.3], ['petScale', '30', 0.3], ['rhythmScale', 'x', 1.35],
    ['weatherCityOverride', `  ${'杭'.repeat(60)}  `, '杭'.repeat(48)],
  ];
  for (const [key, raw, want] of cases) assert.equal(PATCHERS[key](raw), want, `${key}(${JSON.stringify(raw)})`);
});

test('patches merge own keys only and never touch a prototype', () => {
  const target = { skin: 'liquid_black', hotkeys: { a: 1 } };
  const hostile = JSON.parse('{"__proto__": {"polluted": true}, "constructor": {"prototype": {"x": 1}}, "prototype": 1, "petScale": 1.5, "hotkeys": {"__proto__": {"y": 2}, "b": 2}}');
  mergePatch(target, hostile);
  assert.deepEqual(target, { skin: 'liquid_black', hotkeys: { b: 2 }, petScale: 1.5 });
  assert.equal({}.polluted, undefined);
  assert.equal(Object.getPrototypeOf(target), Object.prototype);
  assert.equal(Object.getPrototypeOf(target.hotkeys), Object.prototype);
  for (const junk of [null, 'text', [1, 2], 3]) assert.deepEqual(mergePatch({ a: 1 }, junk), { a: 1 });
});

test('sound coupling follows the legacy switch and the volume', () => {
  const legacyOff = { soundEnabled: false, keySoundVolume: 0 };
  assert.deepEqual(soundTogglePatch(legacyOff, 'key'), { keySoundEnabled: true, soundEnabled: true, keySoundVolume: 0.7 });
  assert.equal(soundVolumeLabel(legacyOff, 'key'), '已静音');
  assert.deepEqual(soundTogglePatch({ keySoundEnabled: true, mouseSoundEnabled: true }, 'key'), { keySoundEnabled: false, soundEnabled: true });
  assert.deepEqual(soundTogglePatch({ keySoundEnabled: true, mouseSoundEnabled: false }, 'key'), { keySoundEnabled: false, soundEnabled: false });
  assert.deepEqual(soundVolumePatch({ keySoundEnabled: false }, 'key', '35'), { keySoundVolume: 0.35, keySoundEnabled: true, soundEnabled: true });
  assert.deepEqual(soundVolumePatch({ keySoundEnabled: false }, 'key', '0'), { keySoundVolume: 0 });
  assert.equal(soundVolumeLabel({ mouseSoundEnabled: true, soundVolume: 0.42 }, 'mouse'), '42%');
});

test('labels read as the console shows them', () => {
  const cases = [
    [pitchLabel(1), '标准'], [pitchLabel(1.1), '+10%'], [pitchLabel(0.5), '-25%'], [pitchLabel('x'), '标准'],
    [windLabel(0), '无风'], [windLabel(18), '右风 18'], [windLabel(-40), '左风 40'],
    [pomodoroSummary({ pomoFocusMin: 25, pomoBreakMin: 5, waterIntervalMin: 0 }), '25/5 · 不定时'],
    [pomodoroSummary({ pomoFocusMin: 45, pomoBreakMin: 10, waterIntervalMin: 45 }), '45/10 · 每45分'],
    [comboLabel('Mod+Alt+KeyG'), 'Ctrl+Alt+G'], [comboLabel('Shift+Digit7'), 'Shift+7'],
    [gamepadBadge({ gamepadMode: 'off' }, { connected: true }), '已关闭'],
    [gamepadBadge({ gamepadMode: 'weird' }, { connected: true, active: true, name: 'Wireless Controller Pro X' }), '使用中 · Wireless Controlle'],
    [gamepadBadge({ gamepadMode: 'auto' }, { connected: true, name: '' }), '已连接 · 游戏手柄'],
    [gamepadBadge({ gamepadMode: 'force' }, null), '常驻展示中'],
    [tabletBadge({ tabletMode: 'auto' }, { active: true, penDown: true }), '感应中 · 落笔绘'],
    [tabletBadge({ tabletMode: 'auto' }, { detected: true }), '已识别 · 待机'],
    [tabletBadge({ tabletMode: 'force' }, { penDown: true }), '常驻 · 绘画中'],
  ];
  for (const [got, want] of cases) assert.equal(got, want);
});

test('status texts follow the runtime snapshot', () => {
  assert.deepEqual(pomodoroTexts({ pomoPhase: 'idle', focusRemainingSec: 1500, todayPomodoros: 3 }, {}),
    { clock: '25:00', day: '今日 3 次', badge: { text: '待机', cls: '' }, look: 'focus', main: '开始专注', idle: true, water: '休息一下' });
  const paused = pomodoroTexts({ pomoPhase: 'break', pomoPaused: true, focusRemainingSec: 61.7, mode: 'break_reminder' }, {});
  assert.deepEqual([paused.clock, paused.badge, paused.main, paused.water, paused.look], ['01:02', { text: '休息已暂停', cls: 'break' }, '继续', '结束休息', 'break']);
  assert.equal(pomodoroTexts({ pomoPhase: 'focus', pomoPaused: true }, {}).look, 'paused', 'a paused focus draws the paused clock');
  assert.equal(companionSummary({}, {}), '按需开启');
  assert.equal(companionSummary({ offWorkEnabled: true, offWorkTimes: ['18:00', '21:30'], weatherEnabled: true, snowMode: 'auto' },
    { weather: { data: { tempC: 3.6, condition: '小雪' } }, snow: { active: true } }), '18:00 等2个提醒 · 4°小雪 · 飘雪中 ❄️');
  assert.equal(companionSummary({ offWorkEnabled: true, offWorkTime: '17:30', musicRhythmEnabled: true }, {}), '17:30下班 · 律动开');
  assert.deepEqual(snowStatus({ snowMode: 'sometimes' }, {}), { text: '已关闭', cls: '' });
  assert.deepEqual(snowStatus({ snowMode: 'auto' }, { snow: { active: true } }), { text: '下雪中 ❄️', cls: 'is-admin' });
  assert.deepEqual(snowStatus({ snowMode: 'on' }, {}), { text: '待开启天气', cls: 'is-warn' });
  assert.deepEqual(telemetry({ todayKeystrokes: 12345.9, todayClicks: -4, shop: { stars: 7.9, actionProgress: 900 } }, 600),
    { keys: '12,345', clicks: '0', stars: '7', progress: '600/600', fill: '100%' });
  for (const [n, text] of [[999, '999'], [1000, '1,000'], [100000, '100,000'], [1234567, '1,234,567'], ['x', '0']]) {
    assert.equal(telemetry({ todayKeystrokes: n }, 100).keys, text, String(n));
  }
});

test('scale ticks carry position, classes and titles', () => {
  const ticks = buildScaleTicks(SCALE_PRESETS, { min: 30, max: 200, first: { label: '极小', scale: 0.3 }, last: { label: '特大', scale: 2 } });
  assert.deepEqual(ticks.map((t) => [t.text, t.pos, t.className, t.title]), [
    ['30%', '0.0000', 'tick-mark is-start', '极小（30%）'], ['75%', '0.2647', 'tick-mark', '小（75%）'],
    ['100%', '0.4118', 'tick-mark', '中（100%）'], ['125%', '0.5588', 'tick-mark', '大（125%）'],
    ['150%', '0.7059', 'tick-mark', '特大（150%）'], ['200%', '1.0000', 'tick-mark is-end', '特大（200%）'],
  ]);
});
