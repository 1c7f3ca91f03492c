// The account panel: the sidebar trigger, the signed-in popover (profile, avatar, cloud overview, sync,
// upload and pull, devices, password, sign-out) and the sign-in sheet, all driven through adapters.
import { drawIcon } from './accountIcons.js?v=1';
import { el, errorText, renderAccountAvatar, setText } from './accountDom.js?v=1';
import {
  AVATAR_COLOR_PRESETS, AVATAR_ICON_PRESETS, DEFAULT_PREF_SYNC_SCOPE, PREF_SYNC_SCOPE_EVENT, PREF_SYNC_SCOPE_STORAGE_KEY,
  buildAccountOverviewSummaryParts, buildAvatarToken, formatCloudPrefSummaryText, formatCloudPrefTimestamp,
  formatSyncTimeShort, loadPrefSyncScope, normalizeAccountStatus, parseAvatarToken, placeRightEnd, savePrefSyncScope,
  statusRefreshKey,
} from './accountModel.js?v=1';
import { createSignInSheet } from './accountSignInSheet.js?v=1';
import { createToastController } from './toast.js?v=1';

const REFRESH_THROTTLE_MS = 10000;
const PULL_CONFIRM_MS = 4000;
const TOAST_MS = 3600;
const SIGN_IN_TOAST_MS = 4200;
const AVATAR_OK_MS = 1800;
const AVATAR_ERROR_MS = 3200;
const SYNC_DONE_TEXT = '已同步星星余额、已购饰品与钓鱼、小馆、音游进度';

const hasStatus = (reply) => reply && typeof reply === 'object' && (reply.user || reply.authenticated === true);
const passwordLength = (text) => Array.from(text).length;

function createAccountController({
  triggerEl = null, variant = 'sidebar', placement = 'right-end', compact = true, supportsSync = true,
  adapters = {}, onAuthChange = null,
} = {}) {
  const call = (name, ...args) => (typeof adapters[name] === 'function' ? adapters[name](...args) : Promise.resolve(null));
  const s = {
    status: normalizeAccountStatus(null), updatedAt: 0, open: false, editingName: false, picker: false, fold: null,
    syncBusy: false, prefBusy: false, pullArmed: false, pullTimer: null, devices: null, devicesLoading: false,
    devicesError: '', avatarSeq: 0, avatarRollback: null, scope: loadPrefSyncScope(),
    avatarLineTimer: null, revoking: new Set(), revokingOthers: false, passwordBusy: false,
  };
  const o = {};
  const anchor = triggerEl ? triggerEl.parentElement : null;

  const sheet = createSignInSheet({
    adapters: {
      loginPassword: (email, password) => call('loginPassword', email, password),
      sendOtp: (email) => call('sendOtp', email),
      verifyOtp: (email, code) => call('verifyOtp', email, code),
      setPassword: (password) => call('setPassword', password, null),
    },
    takeStatus: (status) => { if (status) setState(status); },
    getStatus: () => s.status,
    markHasPassword,
    closePopover: () => closePopover(),
    showNotice: (notice) => {
      openPopover();
      toast(notice, '', SIGN_IN_TOAST_MS);
    },
  });

  // ---- trigger ----
  if (triggerEl) {
    triggerEl.classList.add('pv-acct-trigger', `is-${variant}`);
    if (compact) triggerEl.classList.add('is-compact');
    o.tAvatar = el('span');
    o.tName = el('span', { class: 'pv-acct-trigger-name' });
    o.tSub = el('span', { class: 'pv-acct-trigger-sub' });
    triggerEl.replaceChildren(o.tAvatar, el('span', { class: 'pv-acct-trigger-text' }, [o.tName, o.tSub]));
    triggerEl.addEventListener('click', () => {
      if (!s.status.authenticated) sheet.open();
      else if (s.open) closePopover();
      else openPopover();
    });
  }

  function renderTrigger() {
    if (!triggerEl) return;
    renderAccountAvatar(o.tAvatar, s.status);
    const { user } = s.status;
    triggerEl.classList.toggle('is-authed', s.status.authenticated);
    if (!user) {
      setText(o.tName, '登录同步');
      o.tSub.replaceChildren(el('span', { text: '本地离线' }));
      triggerEl.title = '登录帕维账号，星星与进度云端保存';
      return;
    }
    setText(o.tName, user.displayName);
    o.tSub.replaceChildren(el('span', { class: 'pv-acct-dot' }), el('span', { text: s.syncBusy ? '同步中' : '已同步' }));
    triggerEl.title = `${user.displayName}（${user.email}）${s.status.cloudStars > 0 ? ` · ✦ ${s.status.cloudStars}` : ''}`;
  }

  // ---- popover ----
  o.pop = el('div', { class: 'pv-acct-pop', attrs: { hidden: true, role: 'dialog', 'aria-label': '帕维账号' } });
  o.pop.addEventListener('keydown', (e) => {
    if (e.key === 'Escape' && !s.editingName) { e.preventDefault(); closePopover(); }
  });
  document.body.appendChild(o.pop);

  // The toast line lives in the popover, which is rebuilt at every render: the message is kept in the
  // state and painted into whichever line is there.
  const toaster = createToastController({
    getEl: () => o.toast, defaultDurationMs: TOAST_MS,
    onShow: (_line, text, kind) => {
      s.toast = { text, kind };
      paintToast();
    },
    onHide: () => {
      s.toast = null;
      paintToast();
    },
  });
  function toast(textValue, kind = '', ms = TOAST_MS) {
    toaster.show(textValue, ms, kind);
  }
  function paintToast() {
    if (!o.toast) return;
    setText(o.toast, s.toast ? s.toast.text : '');
    o.toast.hidden = !s.toast;
    o.toast.classList.toggle('is-error', s.toast?.kind === 'error');
  }

  function avatarLine(textValue, kind, ms) {
    s.avatarLine = { text: textValue, kind };
    clearTimeout(s.avatarLineTimer);
    if (ms) s.avatarLineTimer = setTimeout(() => { s.avatarLine = null; if (s.open) renderPopover(); }, ms);
  }

  function renderHead() {
    const { user } = s.status;
    const avatar = renderAccountAvatar(el('button', { class: 'pv-acct-pop-avatar', attrs: { type: 'button', title: '更换头像剪影与徽章色', 'aria-expanded': String(s.picker) }, on: { click: togglePicker } }), s.status);
    let name;
    if (s.editingName) {
      o.nameInput = el('input', { class: 'pv-acct-name-input', attrs: { maxlength: 24, 'aria-label': '展示昵称' } });
      o.nameInput.value = user.displayName;
      o.nameSave = el('button', { class: 'pv-acct-btn', text: '保存', attrs: { type: 'button' }, on: { click: saveName } });
      o.nameInput.addEventListener('keydown', (e) => {
        if (e.key === 'Enter') { e.preventDefault(); saveName(); }
        if (e.key === 'Escape') { e.preventDefault(); e.stopPropagation(); s.editingName = false; renderPopover(); }
      });
      name = el('div', { class: 'pv-acct-name-edit' }, [o.nameInput, o.nameSave]);
    } else {
      name = el('button', { class: 'pv-acct-name', attrs: { type: 'button', title: '点击修改展示昵称' }, on: { click: () => { s.editingName = true; renderPopover(); o.nameInput.focus(); o.nameInput.select(); } } },
        [el('span', { text: user.displayName }), drawIcon('pencil', 'pv-acct-icon is-small')]);
    }
    const info = el('div', { class: 'pv-acct-head-info' }, [name, el('div', { class: 'pv-acct-email', text: user.email, attrs: { title: user.email } })]);
    if (user.shortUid) info.appendChild(el('span', { class: 'pv-acct-uid', text: `PVU:${user.shortUid}`, attrs: { title: '帕维账号识别码' } }));
    return el('div', { class: 'pv-acct-head' }, [avatar, info]);
  }

  function renderPicker() {
    const current = parseAvatarToken(s.status.user.avatarColor);
    const icons = AVATAR_ICON_PRESETS.map((p) => {
      const b = el('button', { class: `pv-acct-pick-icon${p.id === current.icon ? ' is-current' : ''}`, attrs: { type: 'button', title: p.label, 'aria-label': p.label, 'aria-pressed': String(p.id === current.icon) }, on: { click: () => chooseAvatar(p.id, current.color) } },
        [p.id === 'mono' ? el('span', { text: 'A' }) : drawIcon(p.id)]);
      return b;
    });
    const colors = AVATAR_COLOR_PRESETS.map((p) => el('button', {
      class: `pv-acct-pick-color${p.color === current.color ? ' is-current' : ''}`,
      attrs: { type: 'button', title: `徽章色：${p.label}`, 'aria-label': `徽章色：${p.label}`, 'aria-pressed': String(p.color === current.color), style: `background:${p.color}` },
      on: { click: () => chooseAvatar(current.icon, p.color) },
    }));
    const line = el('p', { class: `pv-acct-pick-line${s.avatarLine?.kind === 'error' ? ' is-error' : ''}`, text: s.avatarLine ? s.avatarLine.text : '' });
    return el('div', { class: 'pv-acct-picker' }, [el('p', { class: 'pv-acct-pick-title', text: '自选头像样式与徽章色' }),
      el('div', { class: 'pv-acct-pick-row' }, icons), el('div', { class: 'pv-acct-pick-row' }, colors), line]);
  }

  function renderOverview() {
    const st = s.status;
    const chips = buildAccountOverviewSummaryParts(st);
    const pill = el('button', {
      class: 'pv-acct-stars', text: `✦ ${st.cloudStars}`, attrs: { type: 'button', disabled: s.syncBusy,
        title: `云端可用 ✦ ${st.cloudStars}${chips.length ? ` · ${chips.join(' · ')}` : ''} · 点击立即同步最新云端进度` },
      on: { click: syncNow },
    });
    const syncButton = el('button', { class: `pv-acct-btn pv-acct-sync${s.syncBusy ? ' is-busy' : ''}`, attrs: { type: 'button', disabled: s.syncBusy, title: '立即同步星星与小游戏进度' }, on: { click: syncNow } },
      [drawIcon('sync', 'pv-acct-icon is-small'), el('span', { text: s.syncBusy ? '同步中' : '同步' })]);
    return el('div', { class: 'pv-acct-overview' }, [
      pill,
      el('div', { class: 'pv-acct-sync-row' }, [el('span', { text: `资产同步 · ${formatSyncTimeShort(st.lastSyncAt)}` }), syncButton]),
      chips.length ? el('div', { class: 'pv-acct-chips' }, chips.map((c) => el('span', { class: 'pv-acct-chip', text: c }))) : null,
    ]);
  }

  function foldRow(id, label, hint) {
    return el('button', { class: `pv-acct-row${s.fold === id ? ' is-open' : ''}`, attrs: { type: 'button', 'aria-expanded': String(s.fold === id) }, on: { click: () => toggleFold(id) } },
      [el('span', { text: label }), el('span', { class: 'pv-acct-hint', text: hint })]);
  }

  function renderPrefsFold() {
    const st = s.status;
    const box = (key, label) => {
      const input = el('input', { attrs: { type: 'checkbox', disabled: s.prefBusy } });
      input.checked = s.scope[key];
      input.addEventListener('change', () => {
        s.scope = savePrefSyncScope({ ...s.scope, [key]: input.checked });
        disarmPull();
        renderPopover();
      });
      return el('label', { class: 'pv-acct-check' }, [input, el('span', { text: label })]);
    };
    const none = !s.scope.includeCosmetics && !s.scope.includeSettings;
    const busyText = s.prefBusy ? '处理中…' : null;
    return el('div', { class: 'pv-acct-fold' }, [
      el('p', { class: 'pv-acct-fold-text', text: `${formatCloudPrefSummaryText(st)} · 平时不自动同步` }),
      el('div', { class: 'pv-acct-checks' }, [box('includeCosmetics', '装饰穿戴'), box('includeSettings', '设置配置')]),
      el('div', { class: 'pv-acct-fold-actions' }, [
        el('button', { class: 'pv-acct-btn', text: busyText ?? '上传到云端', attrs: { type: 'button', disabled: s.prefBusy || none }, on: { click: upload } }),
        el('button', { class: `pv-acct-btn${s.pullArmed ? ' is-armed' : ''}`, text: busyText ?? (s.pullArmed ? '确认覆盖本机？' : '从云端拉取'), attrs: { type: 'button', disabled: s.prefBusy || none }, on: { click: pull } }),
      ]),
    ]);
  }

  function renderDevicesFold() {
    if (s.devicesLoading) return el('div', { class: 'pv-acct-fold' }, [el('p', { class: 'pv-acct-fold-text', text: '正在加载已登录设备…' })]);
    if (s.devicesError) return el('div', { class: 'pv-acct-fold' }, [el('p', { class: 'pv-acct-fold-text is-error', text: s.devicesError })]);
    const reply = s.devices ?? {};
    const sessions = Array.isArray(reply.sessions) ? reply.sessions : [];
    const active = typeof reply.desktop_active === 'number' ? reply.desktop_active : 0;
    const limit = typeof reply.desktop_limit === 'number' ? reply.desktop_limit : 3;
    const rows = sessions.map((session) => {
      const label = (typeof session.device_label === 'string' && session.device_label) || (session.client_type === 'desktop' ? '桌面端' : '网页端');
      const seen = Number(session.last_seen_at) > 0 ? session.last_seen_at : session.created_at;
      const id = typeof session.session_id === 'string' ? session.session_id : '';
      const busy = s.revoking.has(id);
      const action = session.is_current === true
        ? el('span', { class: 'pv-acct-current', text: '当前' })
        : el('button', { class: 'pv-acct-btn is-small', text: busy ? '…' : '移除', attrs: { type: 'button', disabled: busy }, on: { click: () => revoke(id) } });
      return el('li', { class: 'pv-acct-device' }, [el('div', { class: 'pv-acct-device-text' }, [
        el('span', { class: 'pv-acct-device-name', text: label }), el('span', { class: 'pv-acct-device-seen', text: formatSyncTimeShort(seen) })]), action]);
    });
    const others = sessions.some((x) => x.is_current !== true);
    return el('div', { class: 'pv-acct-fold' }, [
      el('p', { class: 'pv-acct-fold-text', text: `桌面在线 ${active} / ${limit} 台 · 超出自动下线旧设备` }),
      el('ul', { class: 'pv-acct-devices' }, rows),
      others ? el('button', { class: 'pv-acct-btn is-wide', text: s.revokingOthers ? '处理中…' : '退出其他所有设备', attrs: { type: 'button', disabled: s.revokingOthers }, on: { click: revokeOthers } }) : null,
    ]);
  }

  function renderPasswordFold() {
    const has = s.status.user.hasPassword;
    o.currentPassword = has ? el('input', { attrs: { type: 'password', autocomplete: 'current-password', placeholder: '当前密码', 'aria-label': '当前密码' } }) : null;
    o.nextPassword = el('input', { attrs: { type: 'password', autocomplete: 'new-password', placeholder: has ? '新密码（至少 8 位）' : '设置密码（至少 8 位）', 'aria-label': has ? '新密码（至少 8 位）' : '设置密码（至少 8 位）' } });
    o.passwordSave = el('button', { class: 'pv-acct-btn', text: s.passwordBusy ? '保存中' : '保存', attrs: { type: 'button', disabled: s.passwordBusy }, on: { click: savePassword } });
    return el('div', { class: 'pv-acct-fold' }, [o.currentPassword, o.nextPassword, o.passwordSave]);
  }

  function renderPopover() {
    if (!s.open || !s.status.authenticated) return;
    const st = s.status;
    const hasBackup = st.cloudHasCosmetics || st.cloudHasSettings;
    const limit = s.devices && typeof s.devices.desktop_limit === 'number' ? s.devices.desktop_limit : null;
    const devicesHint = s.fold === 'devices' ? '收起' : limit !== null ? `桌面 ${typeof s.devices.desktop_active === 'number' ? s.devices.desktop_active : 0}/${limit}` : '查看';
    o.toast = el('p', { class: 'pv-acct-toast', attrs: { role: 'status', 'aria-live': 'polite' } });
    const menu = el('div', { class: 'pv-acct-menu' }, [
      supportsSync ? foldRow('prefs', '装扮与设置同步', s.fold === 'prefs' ? '收起' : hasBackup ? '手动' : '未上传') : null,
      supportsSync && s.fold === 'prefs' ? renderPrefsFold() : null,
      foldRow('devices', '登录设备', devicesHint),
      s.fold === 'devices' ? renderDevicesFold() : null,
      foldRow('password', st.user.hasPassword ? '修改登录密码' : '设置登录密码', s.fold === 'password' ? '收起' : '展开'),
      s.fold === 'password' ? renderPasswordFold() : null,
    ]);
    o.pop.replaceChildren(renderHead(), s.picker ? renderPicker() : null, supportsSync ? renderOverview() : null, o.toast, menu,
      el('hr', { class: 'pv-acct-divider' }),
      el('button', { class: 'pv-acct-logout', text: '退出登录', attrs: { type: 'button' }, on: { click: logout } }));
    paintToast();
    requestAnimationFrame(place);
  }

  function place() {
    if (!s.open || !triggerEl) return;
    const rect = triggerEl.getBoundingClientRect();
    const size = { width: o.pop.offsetWidth, height: o.pop.offsetHeight };
    const spot = placement === 'right-end'
      ? placeRightEnd(rect, size, { width: window.innerWidth, height: window.innerHeight })
      : { left: Math.round(rect.left), top: Math.round(rect.bottom + 8) };
    o.pop.style.left = `${spot.left}px`;
    o.pop.style.top = `${spot.top}px`;
  }

  function openPopover() {
    if (!s.status.authenticated) {
      sheet.open();
      return;
    }
    s.editingName = false;
    s.picker = false;
    s.fold = null;
    disarmPull();
    s.open = true;
    o.pop.hidden = false;
    renderPopover();
    if (Date.now() - s.updatedAt > REFRESH_THROTTLE_MS) {
      s.updatedAt = Date.now();
      Promise.resolve(call('getStatus')).then((fresh) => {
        if (!fresh) return;
        const next = normalizeAccountStatus(fresh);
        if (statusRefreshKey(next) === statusRefreshKey(s.status)) return;
        s.status = next;
        redraw();
      }).catch(() => {});
    }
  }

  function closePopover() {
    if (!s.open) return;
    s.open = false;
    s.editingName = false;
    s.picker = false;
    disarmPull();
    o.pop.hidden = true;
    o.pop.replaceChildren();
    o.toast = null;
  }

  function closeAll() {
    closePopover();
    sheet.close();
  }

  function redraw() {
    renderTrigger();
    if (s.open) {
      if (s.status.authenticated) renderPopover();
      else closePopover();
    }
    if (typeof onAuthChange === 'function') onAuthChange(s.status);
  }

  function setState(status) {
    s.updatedAt = Date.now();
    const next = normalizeAccountStatus(status);
    if (!next.authenticated || next.user.id !== s.status.user?.id) {
      s.avatarSeq += 1;
      s.avatarRollback = null;
    }
    s.status = next;
    redraw();
  }

  // A change made here without a status in the reply.
  function patchUser(patch) {
    if (!s.status.authenticated) return;
    s.status = { ...s.status, user: { ...s.status.user, ...patch } };
    redraw();
  }
  function markHasPassword() { patchUser({ hasPassword: true }); }

  function refresh() {
    return Promise.resolve(call('getStatus')).then((status) => { if (status) setState(status); }).catch(() => {});
  }

  function setCloudStars(value) {
    if (!s.status.authenticated) return;
    const n = Number(value);
    s.status = { ...s.status, cloudStars: Number.isFinite(n) && n > 0 ? Math.floor(n) : 0 };
    redraw();
  }

  // ---- flows ----
  function toggleFold(id) {
    s.fold = s.fold === id ? null : id;
    disarmPull();
    if (s.fold === 'devices') loadDevices();
    renderPopover();
  }

  function togglePicker() {
    s.picker = !s.picker;
    renderPopover();
  }

  async function saveName() {
    const name = o.nameInput.value.trim();
    if (!name || name === s.status.user.displayName) {
      s.editingName = false;
      renderPopover();
      return;
    }
    o.nameSave.disabled = true;
    try {
      const reply = await call('updateProfile', { displayName: name });
      s.editingName = false;
      if (hasStatus(reply)) setState(reply);
      else patchUser({ displayName: name });
      toast('昵称已更新');
    } catch (error) {
      toast(errorText(error, '修改昵称失败'), 'error');
      if (o.nameSave) o.nameSave.disabled = false;
    }
  }

  async function chooseAvatar(icon, color) {
    const token = buildAvatarToken(icon, color);
    const current = s.status.user.avatarColor;
    const shown = parseAvatarToken(current);
    if (token === buildAvatarToken(shown.icon, shown.color)) return;
    if (s.avatarRollback === null) s.avatarRollback = current;
    s.avatarSeq += 1;
    const seq = s.avatarSeq;
    avatarLine('保存中…', '', 0);
    patchUser({ avatarColor: token });
    try {
      const reply = await call('updateProfile', { avatarColor: token });
      if (seq !== s.avatarSeq || !s.status.authenticated) return;
      s.avatarRollback = null;
      avatarLine('头像已更新', '', AVATAR_OK_MS);
      if (hasStatus(reply)) setState(reply);
      else redraw();
    } catch (error) {
      if (seq !== s.avatarSeq || !s.status.authenticated) return;
      const back = s.avatarRollback;
      s.avatarRollback = null;
      avatarLine(errorText(error, '更新头像失败'), 'error', AVATAR_ERROR_MS);
      patchUser({ avatarColor: back });
    }
  }

  async function syncNow() {
    if (s.syncBusy) return;
    s.syncBusy = true;
    redraw();
    try {
      const reply = await call('syncNow');
      if (reply?.status) setState(reply.status);
      toast(typeof reply?.notice === 'string' && reply.notice ? reply.notice : SYNC_DONE_TEXT);
    } catch (error) {
      toast(errorText(error, '同步失败，请稍后重试'), 'error');
    } finally {
      s.syncBusy = false;
      redraw();
    }
  }

  function disarmPull() {
    s.pullArmed = false;
    clearTimeout(s.pullTimer);
    s.pullTimer = null;
  }

  async function upload() {
    if (s.prefBusy || (!s.scope.includeCosmetics && !s.scope.includeSettings)) return;
    disarmPull();
    s.prefBusy = true;
    renderPopover();
    try {
      const reply = await call('uploadPreferences', { ...s.scope });
      if (reply?.status) setState(reply.status);
      toast(typeof reply?.notice === 'string' && reply.notice ? reply.notice : '已将所选配置上传到云端');
    } catch (error) {
      toast(errorText(error, '上传失败，请稍后重试'), 'error');
    } finally {
      s.prefBusy = false;
      renderPopover();
    }
  }

  async function pull() {
    if (s.prefBusy || (!s.scope.includeCosmetics && !s.scope.includeSettings)) return;
    const st = s.status;
    if (!((s.scope.includeCosmetics && st.cloudHasCosmetics) || (s.scope.includeSettings && st.cloudHasSettings))) {
      toast('云端暂无所选项目的备份，请先在原设备点击「上传到云端」', 'error');
      return;
    }
    if (!s.pullArmed) {
      s.pullArmed = true;
      s.pullTimer = setTimeout(() => { disarmPull(); renderPopover(); }, PULL_CONFIRM_MS);
      renderPopover();
      return;
    }
    disarmPull();
    s.prefBusy = true;
    renderPopover();
    try {
      const reply = await call('pullPreferences', { ...s.scope });
      if (reply?.status) setState(reply.status);
      toast(typeof reply?.notice === 'string' && reply.notice ? reply.notice : '已从云端拉取并应用配置');
    } catch (error) {
      toast(errorText(error, '拉取失败，请稍后重试'), 'error');
    } finally {
      s.prefBusy = false;
      renderPopover();
    }
  }

  async function loadDevices() {
    s.devicesLoading = true;
    s.devicesError = '';
    renderPopover();
    try {
      const reply = await call('listSessions');
      s.devices = reply && typeof reply === 'object' ? reply : {};
    } catch (error) {
      s.devicesError = errorText(error, '加载登录设备失败');
    } finally {
      s.devicesLoading = false;
      renderPopover();
    }
  }

  async function revoke(id) {
    if (s.revoking.has(id)) return;
    s.revoking.add(id);
    renderPopover();
    try {
      await call('revokeSession', id, false);
      toast('已移除该设备，下次登录需邮箱验证');
      s.revoking.delete(id);
      await loadDevices();
    } catch (error) {
      s.revoking.delete(id);
      toast(errorText(error, '移除失败'), 'error');
      renderPopover();
    }
  }

  async function revokeOthers() {
    if (s.revokingOthers) return;
    s.revokingOthers = true;
    renderPopover();
    try {
      await call('revokeSession', null, true);
      toast('已退出其他全部设备');
      s.revokingOthers = false;
      await loadDevices();
    } catch (error) {
      s.revokingOthers = false;
      toast(errorText(error, '操作失败'), 'error');
      renderPopover();
    }
  }

  async function savePassword() {
    if (s.passwordBusy) return;
    const has = s.status.user.hasPassword;
    const next = o.nextPassword.value;
    const current = o.currentPassword ? o.currentPassword.value : '';
    if (passwordLength(next) < 8 || passwordLength(next) > 72) {
      toast('密码长度需在 8–72 位之间', 'error');
      return;
    }
    if (has && current === '') {
      toast('请输入当前密码', 'error');
      return;
    }
    s.passwordBusy = true;
    setText(o.passwordSave, '保存中');
    o.passwordSave.disabled = true;
    try {
      const reply = await call('setPassword', next, has ? current : null);
      s.passwordBusy = false;
      s.fold = null;
      if (hasStatus(reply)) setState(reply);
      else markHasPassword();
      toast(has ? '登录密码已修改' : '登录密码已设置');
    } catch (error) {
      s.passwordBusy = false;
      if (o.passwordSave) {
        setText(o.passwordSave, '保存');
        o.passwordSave.disabled = false;
      }
      toast(errorText(error, '设置密码失败'), 'error');
    }
  }

  async function logout() {
    try {
      await call('logout');
    } catch {
      // this device signs out whatever the command answered
    }
    closePopover();
    setState(null);
  }

  // ---- outside events ----
  const onDocumentDown = (event) => {
    if (!s.open) return;
    const t = event.target;
    if (o.pop.contains(t) || triggerEl?.contains(t) || anchor?.contains(t) || sheet.element.contains(t)) return;
    closePopover();
  };
  const onKey = (event) => { if (event.key === 'Escape' && s.open && !s.editingName) closePopover(); };
  const onResize = () => { if (s.open) place(); };
  const onScope = () => {
    const next = loadPrefSyncScope();
    if (next.includeCosmetics === s.scope.includeCosmetics && next.includeSettings === s.scope.includeSettings) return;
    s.scope = next;
    if (s.open && s.fold === 'prefs') renderPopover();
  };
  const onStorage = (event) => { if (event.key === PREF_SYNC_SCOPE_STORAGE_KEY) onScope(); };
  document.addEventListener('mousedown', onDocumentDown, true);
  document.addEventListener('keydown', onKey);
  window.addEventListener('resize', onResize);
  window.addEventListener(PREF_SYNC_SCOPE_EVENT, onScope);
  window.addEventListener('storage', onStorage);

  function dispose() {
    document.removeEventListener('mousedown', onDocumentDown, true);
    document.removeEventListener('keydown', onKey);
    window.removeEventListener('resize', onResize);
    window.removeEventListener(PREF_SYNC_SCOPE_EVENT, onScope);
    window.removeEventListener('storage', onStorage);
    toaster.hide();
    clearTimeout(s.avatarLineTimer);
    disarmPull();
    sheet.dispose();
    o.pop.remove();
  }

  renderTrigger();
  return {
    getState: () => s.status,
    setState,
    openLogin: () => sheet.open(),
    openPopover,
    openPanel: openPopover,
    closeAll,
    refresh,
    setCloudStars,
    dispose,
  };
}

export {
  AVATAR_COLOR_PRESETS,
  AVATAR_ICON_PRESETS,
  DEFAULT_PREF_SYNC_SCOPE,
  PREF_SYNC_SCOPE_EVENT,
  PREF_SYNC_SCOPE_STORAGE_KEY,
  buildAccountOverviewSummaryParts,
  buildAvatarToken,
  createAccountController,
  formatCloudPrefSummaryText,
  formatCloudPrefTimestamp,
  formatSyncTimeShort,
  loadPrefSyncScope,
  normalizeAccountStatus,
  parseAvatarToken,
  renderAccountAvatar,
  savePrefSyncScope,
};
