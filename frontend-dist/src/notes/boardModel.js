// What the notes board shows, as plain values: counts, titles, the due banner, the stamp's resting
// state, the due timer and the toasts. No DOM here.
import { stripRichTextMarks } from './richText.js';
import { getActiveNotes, getCompletedNotes, getDueReminders, getDailyStarsAwardedToday, NOTES_MAX_DESKTOP_PINS } from './notesStore.js';
import { ANIMAL_SERIES } from '../engine/petSkins.js?v=1';

const TOAST_MS = 2200;
const TOASTS = Object.freeze({
  pinned: '已一键贴到桌面（最底层）',
  pinLimit: '桌面最多贴 6 张便签，先撕回一张吧',
  unpinned: '已从桌面收回便签',
  chipFocus: '已浮现定位便利贴',
  chipFocusPreview: '已定位桌面便利贴',
  chipRehome: '已将该便利贴归位到可见桌面',
  restored: '已恢复到便签列表',
  undo: '已撤回纸条（已发星星不重复计算）',
  star: '搞定！获得 +1 ✦ 星星奖励',
  rowDismissed: '已关闭提醒并停止响铃',
  bannerMute: '已停止响铃（提醒卡片继续保留）',
  bannerDismiss: '已关闭到期提醒并停止响铃',
  bannerSnooze: '已延后 10 分钟再提醒',
  noPinned: '当前没有贴在桌面的便利贴',
  pastReminder: '所选提醒时间已过，请重新调整提醒时间',
});
const toastCleared = (n) => `已清空 ${n} 条囤货记录`;
const toastFinish = (finish) => (finish === 'matte' ? '已切换：哑光棉纸' : '已切换：高光暖纸');
const toastLoop = (on) => (on ? '已开启到期循环提醒音' : '已关闭到期循环提醒音');
const toastOnTop = (on) => (on ? '已开启便签本窗口置顶' : '已取消便签本窗口置顶');
const toastRehomed = (n) => `已归位 ${n} 张桌面便利贴`;

const speciesName = (species) => (ANIMAL_SERIES.find((s) => s.id === species) ?? ANIMAL_SERIES[0]).name;

// A note's text as one plain line: marks and checklist boxes stripped, blanks collapsed.
function plainLine(text) {
  return stripRichTextMarks(text, { stripChecklistPrefix: true }).replace(/\s+/g, ' ').trim();
}

function cutChars(text, n) {
  const chars = [...text];
  return chars.length > n ? chars.slice(0, n).join('') : text;
}

function dueBannerText(due) {
  if (!due.length) return '';
  if (due.length > 1) return `${due.length} 条便签提醒已到期`;
  return `提醒到期：${cutChars(plainLine(due[0].text), 14)}`;
}

// The resting state of the stamp.
function restingStickerState(activeCount, dueCount) {
  if (dueCount > 0) return 'remind';
  if (activeCount > 5) return 'overloaded';
  return 'idle';
}

// Delay of the next due check: none without a pending reminder.
function dueTimerDelay(active, now) {
  let earliest = Infinity;
  let due = false;
  for (const n of active) {
    if (!(n.remindAt > 0) || n.remindDismissedAt >= n.remindAt) continue;
    if (n.remindAt <= now) due = true;
    earliest = Math.min(earliest, n.remindAt);
  }
  if (earliest === Infinity) return null;
  if (due) return 30000;
  return Math.min(60000, Math.max(250, earliest - now + 150));
}

function boardSummary(state, now) {
  const active = getActiveNotes(state);
  const done = getCompletedNotes(state);
  const pinnedCount = active.filter((n) => n.desktopPin).length;
  const due = getDueReminders(state, now);
  const stars = getDailyStarsAwardedToday(state, now);
  return {
    active,
    done,
    due,
    pinnedCount,
    stars,
    activeTabCount: active.length ? String(active.length) : '',
    doneTabCount: done.length ? String(done.length) : '',
    activeTabTitle: pinnedCount ? `共 ${active.length} 条待办，其中 ${pinnedCount}/${NOTES_MAX_DESKTOP_PINS} 张贴在桌面` : '',
    dueBanner: dueBannerText(due),
    quota: `✦ ${stars}/5`,
    canPinAll: pinnedCount < NOTES_MAX_DESKTOP_PINS && active.some((n) => !n.desktopPin),
    canRehome: pinnedCount > 0,
    stripText: active.length ? plainLine(active[0].text.split('\n')[0]) : '暂无待办，展开记一笔',
    sticker: restingStickerState(active.length, due.length),
  };
}

const QUOTA_TITLE = '今日完成真实便签轻奖励（正文 ≥2 字且创建满 30 秒，每日上限 5 ✦）';

function emptyTexts(view, species) {
  return view === 'done'
    ? { title: '囤货箱还是空的', body: '勾选完成一条便签，就会收到这里备查。' }
    : { title: `${speciesName(species)}正守着空白便签本`, body: '点击上方记一句怕忘的小事，按住任意便签拖出窗外就能贴在桌面。' };
}

// The board's own ids: "n_" + ms + "_" + base 36 of 0..65534.
function newBoardNoteId(now, random = Math.random) {
  return `n_${now}_${Math.floor(random() * 65535).toString(36)}`;
}

export {
  TOAST_MS, TOASTS, QUOTA_TITLE, toastCleared, toastFinish, toastLoop, toastOnTop, toastRehomed, speciesName, plainLine,
  dueBannerText, restingStickerState, dueTimerDelay, boardSummary, emptyTexts, newBoardNoteId,
};
