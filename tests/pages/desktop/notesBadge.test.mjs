// The notes badge: pill or due card and when, the compact texts, the opacity, the title, the 5 s recompute,
// its actions as commits on the hub's chain, and the click that opens the notes board.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createNotesBadge, notesBadgeView, layoutState } from '../../../frontend-dist/src/desktop/notesBadge.js';

const NOW = 1_800_000_000_000;
const note = (id, text, extra = {}) => ({ id, text, status: 'active', createdAt: NOW - 60000, updatedAt: NOW - 60000, remindAt: 0, remindDismissedAt: 0, ...extra });
const due = (id, text, ago = 1000) => note(id, text, { remindAt: NOW - ago });

test('pill, due card or nothing', () => {
  const one = [due('a', '交周报')];
  const rows = [
    // [name, input, mode]
    ['due and free', { due: one, cardFree: true, plain: true }, 'due'],
    ['due card even while asleep (free, not plain)', { due: one, cardFree: true, plain: false }, 'due'],
    ['due but not free: the pill', { due: one, cardFree: false, plain: true }, 'pill'],
    ['nothing due', { cardFree: true, plain: true }, 'pill'],
    ['badge off, nothing due', { config: { notesBadgeEnabled: false }, cardFree: true, plain: true }, 'hidden'],
    ['badge off, due: the card still shows', { config: { notesBadgeEnabled: false }, due: one, cardFree: true, plain: true }, 'due'],
    ['not plainly shown, nothing due', { cardFree: true, plain: false }, 'hidden'],
  ];
  for (const [name, input, mode] of rows) {
    const view = notesBadgeView(input);
    assert.equal(view.mode, mode, name);
    assert.equal(layoutState(view), { hidden: 0, pill: 1, due: 2 }[mode], `${name}: layout key state`);
  }
});

test('texts: full and compact below 280 px; the first due note, the others counted', () => {
  const list = [due('a', '**给猫**换水并且清理猫砂盆', 5000), due('b', 'b'), due('c', 'c')];
  const rows = [
    // [width, text, more, done, snooze]
    [280, '给猫换水并且清理猫砂盆', '+2 条到期', '搞定了', '拖 10 分'],
    [279, '给猫换水并且清理猫砂…', '+2', '✓', '+10m'],
  ];
  for (const [winW, text, more, done, snooze] of rows) {
    const v = notesBadgeView({ due: list, active: list, cardFree: true, winW });
    assert.deepEqual([v.noteId, v.dueText, v.moreText, v.doneText, v.snoozeText], ['a', text, more, done, snooze], `width ${winW}`);
    assert.deepEqual([v.doneTitle, v.snoozeTitle], ['标记完成', '延后 10 分钟再提醒']);
  }
  const short = notesBadgeView({ due: [due('a', '喂猫')], cardFree: true, winW: 200 });
  assert.deepEqual([short.dueText, short.moreText], ['喂猫', ''], 'short text uncut, no others');
  const emoji = notesBadgeView({ due: [due('a', '🐱🐱🐱🐱🐱🐱🐱🐱🐱🐱🐱')], cardFree: true, winW: 200 });
  assert.equal(emoji.dueText, `${'🐱'.repeat(10)}…`, 'cut by characters, not code units');
});

test('opacity follows the pet, at least 0.88 while due; the title counts active notes', () => {
  const rows = [
    // [petOpacity, due, opacity]
    [0.5, false, 0.5], [0.05, false, 0.2], [undefined, false, 1], [0.5, true, 0.88], [0.95, true, 0.95],
  ];
  for (const [petOpacity, isDue, opacity] of rows) {
    const v = notesBadgeView({ config: { petOpacity }, due: isDue ? [due('a', 'x')] : [], cardFree: true, plain: true });
    assert.equal(v.opacity, opacity, `${petOpacity} ${isDue}`);
  }
  assert.equal(notesBadgeView({ active: [note('a', 'x'), note('b', 'y')], plain: true }).title, '手账笔记本 · 2条待办（点击打开动物便签 · 可拖动位置');
  assert.equal(notesBadgeView({ plain: true, config: { widgetPositions: { notes: { x: 0.5, y: 0.5 } } } }).title,
    '手账笔记本 · 点击快速打开动物便签 · 可拖动（右键恢复默认）');
});

function fakeEl(id, all) {
  const classes = new Set();
  return {
    id, style: {}, textContent: '', title: '', hidden: false, attrs: {},
    classList: { toggle: (c, on) => (on ? classes.add(c) : classes.delete(c)), contains: (c) => classes.has(c) },
    getAttribute(name) { return this.attrs[name] ?? null; },
    closest(sel) { return sel === '[data-notes-action]' && this.attrs['data-notes-action'] ? this : (sel === '#desktop-notes-badge' ? all['desktop-notes-badge'] : null); },
  };
}

function rig({ notes = [due('a', '交周报')], cardFree = true, width = 420 } = {}) {
  const ids = ['desktop-notes-badge', 'desktop-notes-pill', 'desktop-notes-count', 'desktop-notes-due', 'desktop-notes-due-text', 'desktop-notes-due-more',
    'desktop-notes-due-mute', 'desktop-notes-due-dismiss', 'desktop-notes-due-done', 'desktop-notes-due-snooze'];
  const els = {};
  for (const id of ids) els[id] = fakeEl(id, els);
  for (const a of ['mute', 'dismiss', 'done', 'snooze']) els[`desktop-notes-due-${a}`].attrs['data-notes-action'] = a;
  const s = {
    t: NOW, state: { revision: 1, notes }, config: {}, commits: [], calls: [], placements: 0, cardFree, ringing: false, width,
  };
  const hub = {
    getState: () => s.state,
    isAlarmRinging: () => s.ringing,
    enqueue: async (commit) => {
      s.commits.push(commit);
      if (commit.op === 'complete') s.state = { ...s.state, notes: s.state.notes.map((n) => (n.id === commit.noteId ? { ...n, status: 'done' } : n)) };
      return { ok: true };
    },
  };
  const badge = createNotesBadge({
    el: (id) => els[id], config: () => s.config, notes: () => s.state, hub: () => hub, now: () => s.t,
    windowSize: () => ({ width: s.width, height: 330 }), insets: () => null, cardFree: () => s.cardFree, plainlyShown: () => true,
    interactive: () => true, species: () => 'cat', isDragging: () => false, starPlacement: () => null, weatherPlacement: () => null,
    invoke: async (cmd, args) => { s.calls.push(args === undefined ? [cmd] : [cmd, args]); return true; }, inShell: () => true, log: () => {},
    onPlacementChanged: () => { s.placements += 1; },
  });
  return { badge, els, s, root: els['desktop-notes-badge'] };
}

test('the card is drawn with its texts and a placed box; the pill shows the count', () => {
  const { badge, els, root, s } = rig({ notes: [due('a', '交周报'), note('b', '买猫粮')] });
  badge.render();
  assert.ok(root.classList.contains('is-shown') && root.classList.contains('is-due'));
  assert.deepEqual([els['desktop-notes-due'].hidden, els['desktop-notes-pill'].hidden], [false, true]);
  assert.equal(els['desktop-notes-due-text'].textContent, '交周报');
  assert.equal(els['desktop-notes-due-done'].textContent, '搞定了');
  const box = badge.box();
  assert.ok(box && box.width > 100 && box.height > 40, JSON.stringify(box));
  assert.equal(s.placements, 1);
  s.cardFree = false;
  badge.render();
  assert.deepEqual([els['desktop-notes-due'].hidden, els['desktop-notes-pill'].hidden, els['desktop-notes-count'].textContent], [true, false, '2']);
  assert.ok(badge.box().width < 80, 'the pill is smaller than the card');
  assert.equal(s.placements, 2, 'a new placement is reported');
});

test('lists are recomputed at most every 5 s unless the notes changed', () => {
  const { badge, s } = rig({ notes: [note('a', '交周报', { remindAt: NOW + 2000 })] });
  assert.equal(badge.render().mode, 'pill');
  s.t = NOW + 3000;
  assert.equal(badge.render().mode, 'pill', 'due by the clock, but the lists are 3 s old');
  s.t = NOW + 5000;
  assert.equal(badge.render().mode, 'due', 'recomputed after 5 s');
  const other = rig({ notes: [note('a', 'x', { remindAt: NOW + 2000 })] });
  other.badge.render();
  other.s.t = NOW + 3000;
  other.s.state = { ...other.s.state };
  assert.equal(other.badge.render().mode, 'due', 'changed notes are read at once');
});

test('card actions go to the hub as commits for the shown note; a click elsewhere opens the board', async () => {
  const rows = [
    // [action, commit]
    ['done', { op: 'complete', noteId: 'a', species: 'cat' }],
    ['snooze', { op: 'snooze', noteId: 'a', delayMs: 600000 }],
    ['dismiss', { op: 'dismiss', noteId: 'a' }],
    ['mute', { op: 'mute_due_alarm' }],
  ];
  for (const [action, commit] of rows) {
    const { badge, els, s } = rig({ notes: [due('b', 'later', 100), due('a', 'first', 9000)] });
    badge.render();
    await badge.onClick({ target: els[`desktop-notes-due-${action}`] });
    assert.deepEqual(s.commits, [commit], action);
    assert.deepEqual(s.calls, [], `${action}: no window opened`);
  }
  const done = rig();
  done.badge.render();
  await done.badge.onClick({ target: done.els['desktop-notes-due-done'] });
  assert.equal(done.badge.view.mode, 'pill', 'after done the card gives way to the pill at once');

  const open = rig({ notes: [due('a', 'x', 100), note('p', 'pinned', { desktopPin: { slot: 1 } })] });
  open.badge.render();
  await open.badge.onClick({ target: open.els['desktop-notes-due-text'] });
  assert.deepEqual(open.s.calls, [['open_notes_overlay'], ['revive_sticky_windows']], 'due: open, and pinned notes come back');
  const pill = rig({ notes: [note('a', 'x')] });
  pill.badge.render();
  await pill.badge.onClick({ target: pill.els['desktop-notes-count'] });
  assert.deepEqual(pill.s.calls, [['toggle_notes_overlay']], 'pill: toggle, nothing pinned');
});

test('the card rings while the alarm rings', () => {
  const { badge, root, s } = rig();
  badge.render();
  assert.equal(root.classList.contains('is-ringing'), false);
  s.ringing = true;
  badge.render();
  assert.equal(root.classList.contains('is-ringing'), true);
  s.cardFree = false;
  badge.render();
  assert.equal(root.classList.contains('is-ringing'), false, 'the pill does not ring');
});
