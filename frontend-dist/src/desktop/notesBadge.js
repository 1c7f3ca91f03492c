// The pet page's notes badge: a notebook pill with the count of active notes, or the card of the first due
// reminder with its mute, dismiss, done and snooze buttons. Its actions go to the notes hub as commits; a
// click elsewhere opens the notes board.
import { computeDesktopHudLayout } from '../engine/hudLayout.js?v=1';
import { getActiveNotes, getDueReminders, getDesktopPinnedNotes } from '../notes/notesStore.js';
import { stripRichTextMarks } from '../notes/richText.js';
import { hudScaleFor } from './starBadge.js';

const RECOMPUTE_MS = 5000;
const COMPACT_BELOW_PX = 280;
const COMPACT_CHARS = 10;
const SNOOZE_MS = 600000;
const PILL = { width: 52, height: 54 };
const CARD = { width: 168, height: 66 };
const PROP_STYLES = ['folded', 'leather', 'spiral'];

const clamp = (v, lo, hi) => Math.min(hi, Math.max(lo, v));

// Cut to `n` characters (code points) and "…" when longer.
function cutText(text, n) {
  const chars = Array.from(String(text ?? ''));
  return chars.length > n ? `${chars.slice(0, n).join('')}…` : chars.join('');
}

function badgeTitle(activeCount, customised) {
  const suffix = customised ? ' · 可拖动（右键恢复默认）' : ' · 可拖动位置';
  return activeCount > 0 ? `手账笔记本 · ${activeCount}条待办（点击打开动物便签${suffix}` : `手账笔记本 · 点击快速打开动物便签${suffix}`;
}

// What the badge shows. `cardFree`: the pet may show a due card (no minigame, not docked, not locked, no
// passthrough, no drag, not in its break reminder); `plain`: the common condition of the badges.
function notesBadgeView({ config = {}, active = [], due = [], winW = 420, cardFree = false, plain = false, ringing = false }) {
  const compact = winW < COMPACT_BELOW_PX;
  const mode = due.length && cardFree ? 'due' : (config.notesBadgeEnabled !== false && plain ? 'pill' : 'hidden');
  const petOpacity = Number.isFinite(config.petOpacity) ? clamp(config.petOpacity, 0.2, 1) : 1;
  const view = {
    mode, compact, count: active.length, ringing: mode === 'due' && ringing,
    opacity: mode === 'due' ? Math.max(0.88, petOpacity) : petOpacity,
    title: badgeTitle(active.length, !!(config.widgetPositions && config.widgetPositions.notes)),
    noteId: null, dueText: '', moreText: '',
    doneText: compact ? '✓' : '搞定了', doneTitle: '标记完成',
    snoozeText: compact ? '+10m' : '拖 10 分', snoozeTitle: '延后 10 分钟再提醒',
  };
  if (mode === 'due') {
    const text = stripRichTextMarks(due[0].text, { stripChecklistPrefix: true }).replace(/\s+/g, ' ').trim();
    view.noteId = due[0].id;
    view.dueText = compact ? cutText(text, COMPACT_CHARS) : text;
    const more = due.length - 1;
    view.moreText = more > 0 ? (compact ? `+${more}` : `+${more} 条到期`) : '';
  }
  return view;
}

// The badge's part of the hit-rectangle layout key: 0 hidden, 1 pill, 2 due card.
const layoutState = (view) => ({ hidden: 0, pill: 1, due: 2 })[view ? view.mode : 'hidden'];

// `deps`: el(id), config(), notes() (the notes state), hub() (the notes hub, or null before it started),
// now() (wall clock), windowSize(), insets(), cardFree(), plainlyShown(), interactive(), species(),
// isDragging() (a widget drag), starPlacement(), weatherPlacement(), invoke, inShell(), onPlacementChanged(), log.
function createNotesBadge(deps) {
  const d = deps;
  const lists = { state: undefined, at: -Infinity, active: [], due: [] };
  let view = null;
  let placement = null;
  let placementKey = '';
  let inputKey = '';

  // Active and due notes, recomputed at most every 5 s unless the notes changed.
  function refreshLists(force = false) {
    const state = d.notes();
    const t = d.now();
    if (!force && state === lists.state && t - lists.at < RECOMPUTE_MS) return lists;
    Object.assign(lists, { state, at: t, active: state ? getActiveNotes(state) : [], due: state ? getDueReminders(state, t) : [] });
    return lists;
  }

  function setText(id, text, title) {
    const node = d.el(id);
    if (!node) return;
    if (node.textContent !== text) node.textContent = text;
    if (title !== undefined) node.title = title;
  }

  function place(cfg, isDue) {
    const { width, height } = d.windowSize();
    const size = isDue ? CARD : PILL;
    const wp = cfg.widgetPositions || {};
    const star = d.starPlacement();
    const weather = d.weatherPlacement();
    // The star and weather badges as they were placed, at their own sizes, so the notes badge keeps clear of them.
    const base = (b) => ({ width: b.width / (b.hudScale || 1), height: b.height / (b.hudScale || 1) });
    const layout = computeDesktopHudLayout({
      winW: Math.max(160, width), winH: Math.max(120, height), insets: d.insets(), hudScale: hudScaleFor(width),
      starBadge: star ? { ...base(star), position: cfg.starBadgePosition, customPos: wp.star } : null,
      weatherBadge: weather ? { ...base(weather), customPos: wp.weather || null } : null,
      notesBadge: {
        isDue, width: size.width, height: size.height, customPos: wp.notes || null,
        mouseSide: cfg.leftHandedMouse ? 'left' : 'right', species: d.species(),
      },
      previousLayout: { star, weather, notes: placement },
    });
    return layout.notes;
  }

  function render({ force = false } = {}) {
    const root = d.el('desktop-notes-badge');
    if (!root) return null;
    const cfg = d.config() || {};
    const { active, due } = refreshLists(force);
    const hub = d.hub();
    view = notesBadgeView({
      config: cfg, active, due, winW: d.windowSize().width, cardFree: d.cardFree(), plain: d.plainlyShown(),
      ringing: !!(hub && hub.isAlarmRinging()),
    });
    const shown = view.mode !== 'hidden';
    const interactive = shown && d.interactive();
    root.classList.toggle('is-shown', shown);
    root.classList.toggle('is-interactive', interactive);
    root.classList.toggle('is-due', view.mode === 'due');
    root.classList.toggle('is-ringing', view.ringing);
    root.classList.toggle('is-compact', view.compact);
    for (const style of PROP_STYLES) root.classList.toggle(`style-${style}`, (PROP_STYLES.includes(cfg.notesPropStyle) ? cfg.notesPropStyle : 'folded') === style);
    root.style.opacity = String(view.opacity);
    root.title = view.title;
    const pill = d.el('desktop-notes-pill');
    const card = d.el('desktop-notes-due');
    if (pill) pill.hidden = view.mode !== 'pill';
    if (card) card.hidden = view.mode !== 'due';
    setText('desktop-notes-count', String(view.count));
    if (view.mode === 'due') {
      setText('desktop-notes-due-text', view.dueText);
      setText('desktop-notes-due-more', view.moreText);
      setText('desktop-notes-due-done', view.doneText, view.doneTitle);
      setText('desktop-notes-due-snooze', view.snoozeText, view.snoozeTitle);
      setText('desktop-notes-due-mute', '🔕', '静音提醒');
      setText('desktop-notes-due-dismiss', '×', '关闭提醒');
    }
    let changed = false;
    if (shown) {
      // A badge being dragged keeps its place.
      if (d.isDragging()) return view;
      // Laid out again only when what the layout reads changed.
      const { width, height } = d.windowSize();
      const boxKey = (b) => (b ? [b.left, b.top, Math.round(b.width), Math.round(b.height)].join(',') : '');
      const key = [width, height, JSON.stringify(d.insets() || null), view.mode, JSON.stringify(cfg.widgetPositions || {}), cfg.starBadgePosition,
        cfg.leftHandedMouse ? 1 : 0, d.species(), boxKey(d.starPlacement()), boxKey(d.weatherPlacement())].join('|');
      if (key === inputKey) return view;
      inputKey = key;
      const next = place(cfg, view.mode === 'due');
      const size = view.mode === 'due' ? CARD : PILL;
      const placed = next ? [next.left, next.top, Math.round(next.width), Math.round(next.height), view.mode].join(',') : '';
      if (next) {
        Object.assign(root.style, {
          left: `${next.left}px`, top: `${next.top}px`, width: `${size.width}px`, height: `${size.height}px`,
          transformOrigin: '0 0', transform: `scale(${(next.width / size.width).toFixed(4)})`,
        });
      }
      changed = placed !== placementKey;
      placement = next;
      placementKey = placed;
    } else if (placementKey) {
      placement = null;
      placementKey = '';
      inputKey = '';
      changed = true;
    }
    if (changed) d.onPlacementChanged();
    return view;
  }

  const call = (command, args) => (d.inShell() ? Promise.resolve().then(() => d.invoke(command, args)).catch((e) => d.log(`${command} failed: ${e && e.message ? e.message : e}`)) : Promise.resolve(null));

  // An action of the due card, as a commit on the hub's chain, for the note the card shows.
  async function runAction(action) {
    const hub = d.hub();
    if (!hub || !view || view.mode !== 'due') return null;
    const noteId = view.noteId;
    const commit = {
      done: { op: 'complete', noteId, species: d.species() },
      snooze: { op: 'snooze', noteId, delayMs: SNOOZE_MS },
      dismiss: { op: 'dismiss', noteId },
      mute: { op: 'mute_due_alarm' },
    }[action];
    if (!commit) return null;
    const result = await hub.enqueue(commit);
    render({ force: true });
    return result;
  }

  // A click on the badge: an action button runs its action; elsewhere the notes board opens (a due card
  // opens it, a pill toggles it) and pinned sticky windows come back.
  function onClick(e) {
    const button = e && e.target && e.target.closest ? e.target.closest('[data-notes-action]') : null;
    if (button) return runAction(button.getAttribute('data-notes-action'));
    const state = d.notes();
    const opened = call(view && view.mode === 'due' ? 'open_notes_overlay' : 'toggle_notes_overlay');
    if (state && getDesktopPinnedNotes(state).length) call('revive_sticky_windows');
    return opened;
  }

  return {
    render, onClick, runAction,
    // The badge's client box while it is shown and takes clicks, for the hit rectangles.
    box() {
      if (!view || view.mode === 'hidden' || !placement || !d.interactive()) return null;
      return { left: placement.left, top: placement.top, width: placement.width, height: placement.height };
    },
    get layoutState() { return layoutState(view); },
    get view() { return view; },
  };
}

export { createNotesBadge, notesBadgeView, cutText, badgeTitle, layoutState, SNOOZE_MS };
