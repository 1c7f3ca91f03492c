// The cursor tab's card: the elements the cursor panel binds to, built once.
import { h } from '../ui/domBuild.js?v=1';

const pills = (data, rows) => h('div', { class: 'pill-group' },
  ...rows.map(([value, label]) => h('button', { type: 'button', class: 'pill', dataset: { [data]: value }, 'aria-pressed': 'false' }, label)));
const row = (label, ...children) => h('div', { class: 'set-row' }, h('span', { class: 'set-label' }, label), h('div', { class: 'set-ctl' }, ...children));

function buildCursorCard(card) {
  card.id = 's-cursor-skin-card';
  card.querySelector('.set-card-title')?.append(h('span', { class: 'set-badge', id: 's-cursor-status-pill' }, '未开启'));
  const enabled = h('button', { type: 'button', class: 'switch-btn', id: 's-cursor-enabled-btn', 'aria-pressed': 'false' },
    h('span', { class: 'switch-knob' }), h('span', { class: 'switch-state' }, '已关闭'));
  const stage = h('div', { class: 'cursor-stage-wrap', id: 's-cursor-stage-wrap', dataset: { bg: 'light' } },
    h('canvas', { id: 's-cursor-stage-canvas', class: 'cursor-stage-canvas', width: 128, height: 128 }));
  const stageBar = h('div', { class: 'cursor-stage-bar' },
    h('span', { class: 'cursor-stage-role', id: 's-cursor-stage-role' }, '正常选择'),
    h('span', { class: 'set-badge', id: 's-cursor-stage-size-badge' }, '48px'),
    pills('cursorBg', [['light', '浅色'], ['dark', '深色'], ['checker', '棋盘']]),
    h('button', { type: 'button', class: 'pill', id: 's-cursor-zoom-btn', 'aria-pressed': 'false' }, '放大'),
    h('button', { type: 'button', class: 'pill', id: 's-cursor-hotspot-btn', 'aria-pressed': 'false' }, '热点'));
  const note = h('div', { class: 'set-tip is-warn', id: 's-cursor-custom-note', hidden: true },
    '当前为自定义皮肤，鼠标指针暂不支持跟随；可改用固定官方动物形象。',
    h('button', { type: 'button', class: 'btn-link', id: 's-cursor-switch-pinned-btn' }, '改用固定形象'));
  card.append(
    row('桌面鼠标指针皮肤', enabled),
    note,
    h('div', { class: 'cursor-stage' }, stage, stageBar),
    h('div', { class: 'cursor-role-grid', id: 's-cursor-role-grid' }),
    row('联动方式', pills('cursorSource', [['follow_pet', '跟随当前桌宠'], ['pinned_skin', '固定自选形象']])),
    h('div', { class: 'set-row', id: 's-cursor-pinned-row', hidden: true },
      h('span', { class: 'set-label' }, '指定形象'), h('div', { class: 'set-ctl' }, h('select', { id: 's-cursor-pinned-sel' }))),
    row('指针画风', pills('cursorStyle', [['meme', '灵魂涂鸦'], ['liquid', '软萌变形']])),
    row('指针尺寸', pills('cursorSize', [32, 48, 64, 80, 96].map((n) => [String(n), String(n)]))),
    row('外圈描边', pills('cursorOutline', [['none', '无'], ['auto', '自动'], ['light', '浅色'], ['dark', '深色']])),
    h('div', { id: 's-cursor-mac-opts' },
      h('label', { class: 'set-check' }, h('input', { type: 'checkbox', id: 's-cursor-mac-bounce-chk' }), h('span', {}, '点击拍爪微弹跳'))),
    h('div', { class: 'set-tip', id: 's-cursor-platform-hint' }),
    h('button', { type: 'button', class: 'btn-sm', id: 's-cursor-restore-btn' }, '恢复默认'));
  stageBar.querySelector('[data-cursor-bg="light"]').classList.add('active');
  return card;
}

export { buildCursorCard };
