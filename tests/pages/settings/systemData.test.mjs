// The release notes, the weather icons, the snow companion settings and the weather card texts.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { CHANGELOG_RELEASES, LATEST_CHANGELOG_VERSION } from '../../../frontend-dist/src/changelogData.js';
import { renderWeatherIconSVG, WEATHER_ICON_KEYS } from '../../../frontend-dist/src/engine/weatherIcons.js';
import { normalizeSnowCompanionsConfig } from '../../../frontend-dist/src/engine/snowCompanionsConfig.js';
import { describeWeatherCard, snowAutoTexts, weatherSummaryPart, normalizeCityInput } from '../../../frontend-dist/src/settings/weatherCard.js';
import { formatMegabytes } from '../../../frontend-dist/src/settings/updateController.js';
import { createUpdateProgressSaver } from '../../../frontend-dist/src/desktop/updateProgressSaver.js';

const TABLE = [
  ['2.0.0', '2026-12-16', 5], ['1.8.1', '2026-12-12', 2], ['1.8.0', '2026-12-12', 4], ['1.7.2', '2026-12-11', 4],
  ['1.7.0', '2026-12-09', 4], ['1.6.0', '2026-12-08', 4], ['1.5.0', '2026-12-07', 4], ['1.4.2', '2026-12-06', 4],
  ['1.4.1', '2026-12-06', 4], ['1.4.0', '2026-12-05', 4], ['1.3.0', '2026-12-04', 4], ['1.2.1', '2026-12-03', 2],
  ['1.2.0', '2026-12-03', 4], ['1.1.1', '2026-12-03', 4], ['1.1.0', '2026-12-02', 5], ['1.0.0', '2026-12-01', 5],
  ['0.9.0', '2026-11-30', 5], ['0.8.2', '2026-11-30', 7], ['0.8.1', '2026-11-27', 4], ['0.8.0', '2026-11-27', 4],
  ['0.7.0', '2026-11-26', 4], ['0.6.1', '2026-11-25', 3], ['0.6.0', '2026-11-25', 4], ['0.5.0', '2026-11-25', 5],
  ['0.4.0', '2026-11-24', 4], ['0.3.0', '2026-11-18', 3], ['0.2.0', '2026-11-10', 2],
];

test('the changelog holds the 27 releases with their dates and highlight counts', () => {
  assert.equal(CHANGELOG_RELEASES.length, 27);
  assert.equal(LATEST_CHANGELOG_VERSION, '2.0.0');
  CHANGELOG_RELEASES.forEach((release, i) => {
    const [version, date, count] = TABLE[i];
    assert.deepEqual([release.version, release.date, release.highlights.length], [version, date, count], version);
    assert.equal(release.isLatest, i === 0, version);
    assert.ok(release.title.trim().length > 0, version);
    for (const item of release.highlights) assert.ok(item.tag && item.text, `${version} highlight`);
  });
  const oldest = CHANGELOG_RELEASES[26];
  assert.equal(oldest.title, '隐私保护与日常陪伴基础体验');
  assert.deepEqual(oldest.highlights.map((h) => h.tag), ['隐私', '实用']);
  assert.equal(oldest.highlights[0].text, '新增隐私模式（Alt + Shift + P 快捷切换），录屏或输密码时仅做泛化敲击不亮具体键帽。');
  assert.deepEqual(CHANGELOG_RELEASES[0].highlights.map((h) => h.tag), [
    '全新 · 第 8 位桌宠伙伴「云朵小羊」', '全新 · 冬日雪景 2.0 & 真实 3D 多分区积雪',
    '全新 · 文件暂存架、交互式回收站 & 336px 秒开控制中心', '全新 · 钓鱼工坊 Lv.10 强化、云排行榜与广场评论',
    '全 8 物种 3D 物理、Win+D 防消失与零损性能优化']);
  assert.throws(() => { CHANGELOG_RELEASES[0].title = 'x'; }, TypeError, 'the data is frozen');
});

test('every weather icon is a 24-unit svg and unknown keys draw the cloudy one', () => {
  for (const key of ['clear_day', 'clear_night', 'partly_cloudy', 'cloudy', 'fog', 'drizzle', 'rain', 'snow', 'thunder']) {
    assert.ok(WEATHER_ICON_KEYS.includes(key), key);
    const svg = renderWeatherIconSVG(key, 20);
    assert.match(svg, /^<svg class="weather-svg-icon" width="20" height="20" viewBox="0 0 24 24" fill="none" aria-hidden="true"/, key);
  }
  assert.equal(renderWeatherIconSVG('hail_storm'), renderWeatherIconSVG('cloudy'));
  assert.equal(renderWeatherIconSVG('<script>'), renderWeatherIconSVG('cloudy'));
  assert.equal(renderWeatherIconSVG('toString'), renderWeatherIconSVG('cloudy'));
  assert.match(renderWeatherIconSVG(), /#ffcf4a/, 'the default is partly cloudy (sun)');
  assert.match(renderWeatherIconSVG('snow', 10), /width="12"/);
  assert.match(renderWeatherIconSVG('snow', 30.6), /width="31"/);
  assert.match(renderWeatherIconSVG('snow', 'big'), /width="20"/);
  assert.match(renderWeatherIconSVG('thunder'), /#ffd249/);
  assert.match(renderWeatherIconSVG('rain'), /#4ca8ff/);
});

test('snow companion settings keep to their budget and defaults', () => {
  assert.deepEqual(normalizeSnowCompanionsConfig(null), {
    enabled: true, preset: 'follow_pet', scale: 1, props: true,
    counts: { cat: 1, spider: 0, frog: 0, capybara: 0, corgi: 0, hamster: 0, chinchilla: 0, sheep: 0 },
  });
  const c = normalizeSnowCompanionsConfig({
    snowCompanionsEnabled: 'off', enabled: true, preset: ' ALL_EIGHT ', snowCompanionScale: '1.33', props: 0,
    counts: { cat: 5, spider: '2', frog: 1.6, capybara: 2, corgi: 2, hamster: 2, chinchilla: 'x' },
  });
  assert.equal(c.enabled, false);
  assert.equal(c.preset, 'all_eight');
  assert.equal(c.scale, 1.35);
  assert.equal(c.props, false);
  assert.deepEqual(Object.values(c.counts), [2, 2, 2, 2, 0, 0, 0, 0], 'cut to 8, earlier species first');
});

test('the weather card follows the state table', () => {
  const config = { weatherEnabled: true, weatherCityOverride: ' 杭州 ' };
  assert.deepEqual(describeWeatherCard({ loading: true, data: null, error: null }, config),
    { icon: 'partly_cloudy', main: '正在获取实时天气…', sub: '定位城市：杭州' });
  assert.equal(describeWeatherCard({ loading: true, data: null }, {}).sub, '按当前 IP 边缘定位中');
  const data = { source: 'city', city: '杭州', tempC: -2.5, feelsLikeC: -6.4, humidity: 80.5, condition: '小雪', icon: 'snow' };
  assert.deepEqual(describeWeatherCard({ loading: false, data, error: '超时' }, config),
    { icon: 'snow', main: '杭州 · -2°C 小雪', sub: '体感 -6° · 湿度 81% · 手动城市 · 刷新失败' });
  assert.deepEqual(describeWeatherCard({ data: { tempC: 3, icon: '', condition: '晴' } }, config),
    { icon: 'partly_cloudy', main: '当前位置 · 3°C 晴', sub: 'IP 定位' });
  assert.deepEqual(describeWeatherCard({ error: '天气接口返回格式异常' }, config),
    { icon: 'cloudy', main: '未能获取实时天气', sub: '天气接口返回格式异常' });
  assert.deepEqual(describeWeatherCard({}, config), { icon: 'partly_cloudy', main: '等待刷新实时天气', sub: '点击右侧「刷新」立即拉取' });

  assert.equal(weatherSummaryPart({ data }, { weatherEnabled: false }), null);
  assert.equal(weatherSummaryPart({ data }, config), '-2°小雪');
  assert.equal(weatherSummaryPart({ data: null }, config), '天气开');
  assert.equal(snowAutoTexts({ data }, config).hint, '已感应当前城市降雪，正在自动飘雪');
  assert.deepEqual(snowAutoTexts({ data: { icon: 'cloudy' } }, config), { hint: '当前城市暂无降雪，待机中（零性能占用）', pill: '天气待机中', offerWeather: false });
  assert.equal(snowAutoTexts({ data }, {}).pill, '待开启天气');
  assert.equal(normalizeCityInput(`  ${'雪'.repeat(60)} `), '雪'.repeat(48));
});

test('sizes and the pet page saves during an update', () => {
  assert.equal(formatMegabytes(3145728), '3.0 MB');
  for (const bad of [0, -1, NaN, 'x', null]) assert.equal(formatMegabytes(bad), '0.0 MB');
  const saves = [];
  const saver = createUpdateProgressSaver({ save: () => saves.push(saves.length) });
  for (const stage of ['downloading', 'downloading', 'downloading', 'installing', 'downloading', 'error', 'downloading', 'restarting'])
    saver.onUpdateProgress({ stage });
  assert.equal(saves.length, 5, 'first download, installing, re-armed download, after error, restarting');
});
