// The settings page's update sheet (badge, check button, sheet with progress and install) and its
// input-permission banner. Release notes and errors are shown as text, never as markup.
import { emitTo, invoke } from '../ui/shellBridge.js?v=16';

const PRODUCT_SITE = 'https://pawvella.app';
const DEFAULT_VERSION = '2.0.0';
const DEFAULT_NOTES = '包含体验优化与稳定性提升，推荐升级。';
const INSTALL_LABEL = '一键下载并安装重启';
const PERMISSION_HINT =
  '系统仍返回未授权：请在「辅助功能」选中旧条目点“−”删掉后，点“+”重新添加当前 Pawvella.app 并重启。';
const FLUSH_WAIT_MS = 90;
const LATEST_LABEL_MS = 2800;

function formatMegabytes(value) {
  const n = Number(value);
  if (!Number.isFinite(n) || n <= 0) return '0.0 MB';
  return `${(n / 1048576).toFixed(1)} MB`;
}

function createUpdateAndPermissionController(options = {}) {
  const o = options;
  const appRecord = () => {
    try {
      return (typeof o.getAppStatus === 'function' ? o.getAppStatus() : null) || {};
    } catch {
      return {};
    }
  };
  const updateUrl = () => appRecord().updateUrl || PRODUCT_SITE;
  const open = (url) => {
    if (typeof o.openWebToolUrl === 'function') o.openWebToolUrl(url, url);
  };
  const setText = (el, text) => {
    if (el) el.textContent = text;
  };
  const setHidden = (el, hidden) => {
    if (el) el.classList.toggle('is-hidden', hidden);
  };
  const setDisabled = (el, disabled) => {
    if (el) el.disabled = disabled;
  };
  const showMessage = (text, kind) => {
    if (typeof o.showMsg === 'function') o.showMsg(o.updMsgEl, text, kind);
  };
  const hideMessage = () => {
    if (typeof o.hideMsg === 'function') o.hideMsg(o.updMsgEl);
  };

  let offered = null;
  let busy = false;
  let latestTimer = null;

  const hasPendingUpdate = () => Boolean(offered && offered.hasUpdate === true);

  function applyUpdateAvailable(record) {
    if (!record || record.hasUpdate !== true) {
      offered = null;
      setHidden(o.updateBadge, true);
      return;
    }
    offered = record;
    setText(o.updateBadge, `发现 v${record.latestVersion} · 立即更新`);
    setHidden(o.updateBadge, false);
  }

  function setFill(percent) {
    if (o.updProgressFill) o.updProgressFill.style.width = `${percent}%`;
  }

  function resetSheet() {
    hideMessage();
    setHidden(o.updProgressWrap, true);
    setFill(0);
    setText(o.updProgressPct, '0%');
    setText(o.updProgressLabel, '准备下载…');
    setDisabled(o.btnInstallUpdate, false);
    setText(o.btnInstallUpdate, INSTALL_LABEL);
    setDisabled(o.btnUpdateModalClose, false);
  }

  function openUpdateModal(record = offered) {
    if (!record || record.hasUpdate !== true) return;
    offered = record;
    setText(o.updCurVerEl, `v${record.currentVersion || appRecord().appVersion || DEFAULT_VERSION}`);
    setText(o.updNextVerEl, `v${record.latestVersion}`);
    const notes = typeof record.notes === 'string' ? record.notes.trim() : '';
    setText(o.updNotesEl, notes || DEFAULT_NOTES);
    if (!busy) resetSheet();
    setHidden(o.updateModal, false);
  }

  function closeUpdateModal() {
    if (busy) return;
    setHidden(o.updateModal, true);
  }

  function applyUpdateProgress(progress = {}) {
    const p = progress || {};
    const stage = p.stage || 'downloading';
    setHidden(o.updProgressWrap, false);
    if (stage === 'downloading') {
      if (typeof p.percent === 'number' && Number.isFinite(p.percent)) {
        const percent = Math.min(100, Math.max(0, p.percent));
        setFill(percent);
        setText(o.updProgressPct, `${percent}%`);
        setText(o.btnInstallUpdate, `下载中 ${percent}%…`);
      } else {
        setText(o.updProgressPct, '…');
        setText(o.btnInstallUpdate, '下载中…');
      }
      let label = '正在下载更新包…';
      if (p.message) label = p.message;
      else if (Number(p.total) > 0) label = `正在下载 (${formatMegabytes(p.downloaded)} / ${formatMegabytes(p.total)})`;
      else if (Number(p.downloaded) > 0) label = `已下载 ${formatMegabytes(p.downloaded)}`;
      setText(o.updProgressLabel, label);
    } else if (stage === 'installing' || stage === 'restarting') {
      const installing = stage === 'installing';
      setFill(100);
      setText(o.updProgressPct, '100%');
      setText(o.updProgressLabel, p.message || (installing ? '下载完成，正在校验签名并安装…' : '安装完成，正在重启帕维…'));
      setText(o.btnInstallUpdate, installing ? '正在安装更新…' : '正在重启…');
    } else if (stage === 'error') {
      busy = false;
      setDisabled(o.btnUpdateModalClose, false);
      setDisabled(o.btnInstallUpdate, false);
      setText(o.btnInstallUpdate, '重试下载并安装');
      showMessage(p.message || '更新下载或安装失败，请重试或点击下方手动下载', 'error');
    }
  }

  async function install() {
    if (busy) return;
    busy = true;
    hideMessage();
    setDisabled(o.btnUpdateModalClose, true);
    setDisabled(o.btnInstallUpdate, true);
    setText(o.btnInstallUpdate, '正在准备下载…');
    setHidden(o.updProgressWrap, false);
    setText(o.updProgressLabel, '正在连接更新服务器…');
    setText(o.updProgressPct, '0%');
    setFill(0);
    try {
      await emitTo('pet', 'pet-action', { action: 'flush_shop_state' });
    } catch {
      // the pet page also saves on the first progress event
    }
    await new Promise((resolve) => setTimeout(resolve, FLUSH_WAIT_MS));
    try {
      await invoke('install_app_update');
    } catch (error) {
      const text = typeof error === 'string' ? error : error && error.message ? String(error.message) : '';
      applyUpdateProgress({ stage: 'error', message: text || '更新安装失败，请重试或手动前往官网下载' });
    }
  }

  async function check() {
    if (busy) {
      openUpdateModal();
      return;
    }
    const button = o.btnCheckUpdate;
    clearTimeout(latestTimer);
    setDisabled(button, true);
    setText(button, '检查中');
    try {
      const record = await invoke('check_app_update');
      if (record && record.hasUpdate === true) {
        applyUpdateAvailable(record);
        setText(button, '更新');
        openUpdateModal(record);
      } else if (record) {
        applyUpdateAvailable(null);
        setText(button, '已最新');
        latestTimer = setTimeout(() => setText(button, '更新'), LATEST_LABEL_MS);
      } else {
        open(updateUrl());
        setText(button, '更新');
      }
    } catch {
      setText(o.updateBadge, '检查失败 · 官网下载');
      setHidden(o.updateBadge, false);
      setText(button, '更新');
    }
    setDisabled(button, false);
  }

  async function syncCachedUpdate() {
    let record = null;
    try {
      record = await invoke('get_cached_update');
    } catch {
      record = null;
    }
    if (record && record.hasUpdate === true) applyUpdateAvailable(record);
  }

  async function checkPermission(recheck = false) {
    if (recheck) {
      setDisabled(o.btnRecheckPerm, true);
      setText(o.btnRecheckPerm, '检测中…');
    }
    let allowed = true;
    try {
      allowed = await invoke('check_input_permission');
    } catch {
      allowed = true;
    }
    if (o.permBanner) o.permBanner.classList.toggle('show', allowed === false);
    if (allowed === false && recheck) {
      setText(o.permHintMsg, PERMISSION_HINT);
      setHidden(o.permHintMsg, false);
    } else if (allowed !== false) {
      setHidden(o.permHintMsg, true);
    }
    if (recheck) {
      setDisabled(o.btnRecheckPerm, false);
      setText(o.btnRecheckPerm, '重新检测');
    }
  }

  // The system granted the permission after all: the banner and its hint go.
  function applyPermissionGranted() {
    if (o.permBanner) o.permBanner.classList.remove('show');
    setHidden(o.permHintMsg, true);
  }

  const on = (el, type, handler) => {
    if (el) el.addEventListener(type, handler);
  };
  on(o.btnInstallUpdate, 'click', () => install());
  on(o.btnCheckUpdate, 'click', () => check());
  on(o.btnUpdateModalClose, 'click', () => closeUpdateModal());
  on(o.updateModal, 'click', (event) => {
    if (event.target === o.updateModal) closeUpdateModal();
  });
  on(o.updateBadge, 'click', () => (hasPendingUpdate() ? openUpdateModal() : open(updateUrl())));
  on(o.btnManualDownload, 'click', () => open((offered && offered.fallbackUrl) || updateUrl()));
  on(o.btnOpenPerm, 'click', () => {
    Promise.resolve(invoke('open_input_permission_settings')).catch(() => {});
  });
  on(o.btnRecheckPerm, 'click', () => checkPermission(true));

  return {
    hasPendingUpdate,
    applyUpdateAvailable,
    openUpdateModal,
    closeUpdateModal,
    applyUpdateProgress,
    syncCachedUpdate,
    checkPermission,
    applyPermissionGranted,
  };
}

export { createUpdateAndPermissionController, formatMegabytes };
