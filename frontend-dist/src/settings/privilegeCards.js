// The console's elevation and game-compatibility display: the alert banner, the game card (passthrough pill,
// privilege pill, sub line, relaunch button, "始终以管理员运行") and the always-on-top hint. Everything shows
// from the native privilege answer, so a platform without elevation never sees the elevation controls.
import { h } from '../ui/domBuild.js?v=1';
import { errorText, isPlainObject } from './settingsRules.js?v=1';

const GAME_TIP = '底层始终仅用系统只读输入通道，0 进程探测、0 注入，兼容反作弊。若在《英雄联盟》等游戏中无法置顶或敲键不涨积分：① 请先在游戏画面设置中改为「无边框窗口化」；② 点击「以管理员重启」即可绕过 Windows UIPI 隔离。';
const RELAUNCH_REFUSED = '未授予管理员权限，当前继续以普通模式运行';
const RESTARTING = '正在重启…';

function privilegeFlags(p) {
  const windows = p.platform === 'windows';
  const elevated = windows && p.isElevated === true;
  return {
    windows,
    elevated,
    mayRelaunch: windows && !elevated && p.canRelaunchAsAdmin === true,
    blocked: windows && !elevated && p.detectedElevatedWindow === true,
  };
}

function gameSubLine(p, f) {
  if (!f.windows) return '0 进程探测常驻 · 全屏游戏自动防抢焦点';
  if (f.elevated) return p.elevatedAutostartActive === true ? '0 进程探测常驻 · 开机自启已走免弹窗管理员计划任务' : '0 进程探测常驻 · 高权限游戏已可正常监听';
  if (f.blocked) return f.mayRelaunch ? '检测到高权限游戏拦截：请设「无边框窗口化」并点右侧提权' : '检测到管理员窗口 · 请在游戏内改为「无边框窗口化」';
  if (f.mayRelaunch) return '0 进程探测常驻 · 游戏内无响应可点右侧提权';
  return '0 进程探测常驻 · 全屏游戏自动防抢焦点';
}

function privilegePill(p, f) {
  if (!f.windows) return null;
  if (f.elevated) return { text: p.preferAdminLaunch === true ? '管理员 · 已记住' : '管理员运行中', cls: 'is-admin' };
  if (f.blocked) return { text: '检测到拦截', cls: 'is-warn' };
  return { text: '普通权限', cls: '' };
}

function preferenceNote(p, applying) {
  if (applying) return '正在应用…';
  if (p.preferAdminLaunch === true) return p.elevatedAutostartActive === true ? '开机自启 0 弹窗保持' : '下次重启自动保持管理员';
  return '重启保持授权';
}

// Every text and flag of the display, from the privilege status, the configuration and the busy flags.
function privilegeView(p, config, { passthrough = false, relaunching = false, applying = false, dismissed = false } = {}) {
  const f = privilegeFlags(p);
  const gameSafe = config.gameSafeMode !== false;
  const busy = relaunching || applying;
  let pill = { text: '全屏穿透关', cls: '' };
  if (gameSafe) pill = passthrough ? { text: '游戏中已穿透', cls: 'is-admin' } : { text: '全屏穿透开', cls: '' };
  return {
    pill,
    privilege: privilegePill(p, f),
    sub: gameSubLine(p, f),
    warn: f.blocked,
    relaunch: { shown: f.mayRelaunch, disabled: busy, text: relaunching ? RESTARTING : '以管理员重启' },
    preference: { shown: f.windows && p.canPersistAdmin === true, checked: p.preferAdminLaunch === true, disabled: busy, note: preferenceNote(p, applying) },
    banner: {
      shown: f.windows && !f.elevated && p.canRelaunchAsAdmin === true && p.detectedElevatedWindow === true && !dismissed,
      disabled: relaunching, text: relaunching ? RESTARTING : '以管理员身份重启',
    },
    onTop: {
      shown: f.blocked && config.alwaysOnTop !== false,
      text: f.mayRelaunch ? '检测到管理员权限软件拦截置顶（如部分游戏/任务管理器），以管理员重启即可恢复置顶。' : '检测到高权限软件拦截置顶，请将游戏切为「无边框窗口化」或以管理员身份运行帕维。',
      button: f.mayRelaunch, disabled: busy, buttonText: relaunching ? RESTARTING : '以管理员重启',
    },
  };
}

// ctx: getPrivilege, getConfig, getPassthrough, invoke, render (the page's render), refreshAutostart and
// tipIcon (the page's help icons).
function createPrivilegeCards(ctx) {
  const busy = { relaunching: false, applying: false, dismissed: false };
  const renderers = [];
  const lines = [];
  const msgLine = () => {
    const el = h('div', { class: 'set-msg', hidden: true });
    lines.push(el);
    return el;
  };
  const show = (el, text, kind) => {
    el.textContent = text;
    el.className = `set-msg ${kind}`;
    el.hidden = false;
  };
  const view = () => privilegeView(ctx.getPrivilege(), ctx.getConfig(), { ...busy, passthrough: ctx.getPassthrough() });

  async function relaunch() {
    if (busy.relaunching || !privilegeFlags(ctx.getPrivilege()).mayRelaunch) return;
    busy.relaunching = true;
    for (const el of lines) el.hidden = true;
    ctx.render();
    try {
      await ctx.invoke('relaunch_as_admin');
    } catch (err) {
      const text = errorText(err, RELAUNCH_REFUSED);
      show(gameLine, text, 'error');
      show(bannerLine, text, 'error');
    }
    busy.relaunching = false;
    ctx.render();
  }

  async function setPreference(box) {
    const p = ctx.getPrivilege();
    if (busy.applying || busy.relaunching || p.canPersistAdmin !== true) {
      box.checked = p.preferAdminLaunch === true;
      return;
    }
    const enabled = box.checked;
    busy.applying = true;
    gameLine.hidden = true;
    ctx.render();
    try {
      const answer = await ctx.invoke('set_prefer_admin_launch', { enabled });
      if (isPlainObject(answer) && typeof answer.platform === 'string') Object.assign(p, answer);
      if (!enabled) show(gameLine, p.isElevated === true ? '已关闭始终以管理员运行（计划任务已清理），下次重启恢复普通权限' : '已关闭始终以管理员运行', 'success');
    } catch (err) {
      show(gameLine, errorText(err, '设置始终以管理员运行失败'), 'error');
    }
    busy.applying = false;
    ctx.render();
    ctx.refreshAutostart();
  }

  // The banner at the top of the content pane.
  const bannerBtn = h('button', { type: 'button', class: 'btn-sm btn-primary', id: 's-admin-banner-relaunch' }, '以管理员身份重启');
  const dismissBtn = h('button', { type: 'button', class: 'btn-sm', id: 's-admin-banner-dismiss' }, '暂不提示');
  const bannerLine = msgLine();
  const banner = h('div', { class: 's-alert', id: 's-admin-banner', role: 'alert' },
    h('div', {}, h('b', {}, '检测到高权限窗口拦截键鼠（常见于游戏）'), '：当前以普通权限运行，Windows 系统隔离会暂停转发该窗口的键鼠输入。以管理员身份重启即可恢复监听（仍保持 0 进程探测与只读监听）。'),
    h('div', { class: 'pill-group' }, bannerBtn, dismissBtn), bannerLine);
  bannerBtn.addEventListener('click', relaunch);
  dismissBtn.addEventListener('click', () => {
    busy.dismissed = true;
    ctx.render();
  });
  renderers.push((v) => {
    banner.classList.toggle('show', v.banner.shown);
    bannerBtn.textContent = v.banner.text;
    bannerBtn.disabled = v.banner.disabled;
  });

  // The game card: pills and tip in its title, then the sub line, the relaunch button and the preference row.
  const gameLine = msgLine();
  function fillGameCard(card) {
    const pill = h('span', { class: 'set-badge', id: 's-game-pill' });
    const privilege = h('span', { class: 'set-badge', id: 's-game-privilege' });
    card.querySelector('.set-card-title').append(pill, privilege, ctx.tipIcon(GAME_TIP, { id: 's-game-tip' }));
    const sub = h('span', { class: 'game-sub', id: 's-game-sub' });
    const relaunchBtn = h('button', { type: 'button', class: 'btn-sm', id: 's-game-relaunch' }, '以管理员重启');
    relaunchBtn.addEventListener('click', relaunch);
    const box = h('div', { class: 'set-box game-box', id: 's-game-box' }, sub, relaunchBtn);
    const check = h('input', { type: 'checkbox', id: 's-prefer-admin' });
    check.addEventListener('change', () => setPreference(check));
    const note = h('span', { class: 'set-tip', id: 's-prefer-admin-note' });
    const prefRow = h('div', { class: 'set-row', id: 's-prefer-admin-row' }, h('label', { class: 'set-check' }, check, h('span', {}, '始终以管理员运行')), note);
    card.append(box, gameLine, prefRow);
    renderers.push((v) => {
      pill.textContent = v.pill.text;
      pill.className = `set-badge ${v.pill.cls}`.trim();
      privilege.hidden = !v.privilege;
      if (v.privilege) {
        privilege.textContent = v.privilege.text;
        privilege.className = `set-badge ${v.privilege.cls}`.trim();
      }
      sub.textContent = v.sub;
      sub.classList.toggle('is-warn', v.warn);
      box.classList.toggle('is-warn', v.warn);
      relaunchBtn.hidden = !v.relaunch.shown;
      relaunchBtn.disabled = v.relaunch.disabled;
      relaunchBtn.textContent = v.relaunch.text;
      prefRow.hidden = !v.preference.shown;
      check.checked = v.preference.checked;
      check.disabled = v.preference.disabled;
      note.textContent = v.preference.note;
    });
  }

  // The always-on-top hint under the window card's toggles.
  function onTopHint() {
    const text = h('span', { id: 's-ontop-text' });
    const btn = h('button', { type: 'button', class: 'btn-sm', id: 's-ontop-relaunch' }, '以管理员重启');
    btn.addEventListener('click', relaunch);
    const hint = h('div', { class: 'set-box is-warn', id: 's-ontop-hint' }, text, btn);
    renderers.push((v) => {
      hint.hidden = !v.onTop.shown;
      text.textContent = v.onTop.text;
      btn.hidden = !v.onTop.shown || !v.onTop.button;
      btn.disabled = v.onTop.disabled;
      btn.textContent = v.onTop.buttonText;
    });
    return hint;
  }

  function render() {
    const v = view();
    for (const fn of renderers) fn(v);
  }

  return { banner, fillGameCard, onTopHint, render };
}

export { createPrivilegeCards, privilegeFlags, privilegeView };
