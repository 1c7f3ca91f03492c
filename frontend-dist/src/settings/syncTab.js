// The settings page's sync tab: the guest card while signed out; the automatic sync card and the
// manual upload and pull of cosmetics and settings while signed in, bound to the shared scope.
import { isShellDesktop } from '../ui/shellBridge.js?v=16';
import {
  PREF_SYNC_SCOPE_EVENT, PREF_SYNC_SCOPE_STORAGE_KEY, formatCloudPrefTimestamp, formatSyncTimeShort, loadPrefSyncScope,
  normalizeAccountStatus, savePrefSyncScope,
} from '../ui/accountUi.js?v=1';

const PULL_CONFIRM_MS = 4000;
const SYNC_DONE_TEXT = '已同步星星余额、已购饰品与钓鱼、小馆、音游进度';
const byId = (id) => document.getElementById(id);

function errorText(error, fallback) {
  if (typeof error === 'string') return error || fallback;
  return error && typeof error.message === 'string' && error.message ? error.message : fallback;
}

// controller: the account controller (setState, openLogin); adapters: the page's account adapters.
function bindSyncTab({ controller, adapters }) {
  const o = Object.fromEntries(['s-sync-panel-sub', 's-sync-guest-card', 's-pref-sync-login-btn', 's-sync-authed-stack',
    's-sync-auto-time', 's-btn-sync-assets-now', 's-pref-sync-cosmetics', 's-pref-sync-settings', 's-pref-cosmetics-ts',
    's-pref-settings-ts', 's-btn-pref-upload', 's-btn-pref-pull', 's-pref-sync-msg'].map((id) => [id, byId(id)]));
  const s = { status: normalizeAccountStatus(null), syncing: false, busy: false, armed: false, armTimer: null };

  function message(text, kind) {
    const line = o['s-pref-sync-msg'];
    if (!line) return;
    line.textContent = text;
    line.hidden = false;
    line.classList.toggle('is-err', kind === 'error');
  }

  function disarm() {
    s.armed = false;
    clearTimeout(s.armTimer);
    s.armTimer = null;
  }

  function stamp(node, has, at) {
    if (!node) return;
    node.textContent = has ? `云端 · ${formatCloudPrefTimestamp(at)}` : '云端未上传';
    node.classList.toggle('has-backup', has);
  }

  function render() {
    const st = s.status;
    const scope = loadPrefSyncScope();
    if (o['s-sync-panel-sub']) o['s-sync-panel-sub'].textContent = st.authenticated ? '资产自动同步 · 装扮设置手动' : '未登录 · 仅本地保存';
    if (o['s-sync-guest-card']) o['s-sync-guest-card'].hidden = st.authenticated;
    if (o['s-sync-authed-stack']) o['s-sync-authed-stack'].hidden = !st.authenticated;
    if (!st.authenticated) {
      disarm();
      return;
    }
    if (o['s-sync-auto-time']) o['s-sync-auto-time'].textContent = formatSyncTimeShort(st.lastSyncAt);
    const now = o['s-btn-sync-assets-now'];
    if (now) {
      now.disabled = s.syncing;
      now.textContent = s.syncing ? '同步中…' : '立即同步';
    }
    for (const [id, key] of [['s-pref-sync-cosmetics', 'includeCosmetics'], ['s-pref-sync-settings', 'includeSettings']]) {
      if (!o[id]) continue;
      o[id].checked = scope[key];
      o[id].disabled = s.busy;
    }
    stamp(o['s-pref-cosmetics-ts'], st.cloudHasCosmetics, st.cloudCosmeticsUpdatedAt);
    stamp(o['s-pref-settings-ts'], st.cloudHasSettings, st.cloudSettingsUpdatedAt);
    const none = !scope.includeCosmetics && !scope.includeSettings;
    if (o['s-btn-pref-upload']) {
      o['s-btn-pref-upload'].disabled = s.busy || none;
      o['s-btn-pref-upload'].textContent = s.busy ? '处理中…' : '上传到云端';
    }
    if (o['s-btn-pref-pull']) {
      o['s-btn-pref-pull'].disabled = s.busy || none;
      o['s-btn-pref-pull'].textContent = s.busy ? '处理中…' : s.armed ? '确认覆盖本机？' : '从云端拉取';
    }
  }

  async function syncNow() {
    if (s.syncing) return;
    if (!isShellDesktop()) {
      message('请在桌面端应用内使用云同步', 'error');
      return;
    }
    s.syncing = true;
    render();
    try {
      const reply = await adapters.syncNow();
      if (reply?.status) controller.setState(reply.status);
      message(typeof reply?.notice === 'string' && reply.notice ? reply.notice : SYNC_DONE_TEXT);
    } catch (error) {
      message(errorText(error, '同步失败，请稍后重试'), 'error');
    } finally {
      s.syncing = false;
      render();
    }
  }

  async function runPrefs(adapter, fallbackOk, fallbackError) {
    s.busy = true;
    render();
    try {
      const reply = await adapters[adapter](loadPrefSyncScope());
      if (reply?.status) controller.setState(reply.status);
      message(typeof reply?.notice === 'string' && reply.notice ? reply.notice : fallbackOk);
    } catch (error) {
      message(errorText(error, fallbackError), 'error');
    } finally {
      s.busy = false;
      render();
    }
  }

  function upload() {
    const scope = loadPrefSyncScope();
    if (s.busy || (!scope.includeCosmetics && !scope.includeSettings)) return;
    disarm();
    runPrefs('uploadPreferences', '已将所选配置上传到云端', '上传失败，请稍后重试');
  }

  function pull() {
    const scope = loadPrefSyncScope();
    if (s.busy || (!scope.includeCosmetics && !scope.includeSettings)) return;
    const st = s.status;
    if (!((scope.includeCosmetics && st.cloudHasCosmetics) || (scope.includeSettings && st.cloudHasSettings))) {
      disarm();
      render();
      message('云端暂无所选项目的备份，请先在原设备点击「上传到云端」', 'error');
      return;
    }
    if (!s.armed) {
      s.armed = true;
      s.armTimer = setTimeout(() => { disarm(); render(); }, PULL_CONFIRM_MS);
      render();
      return;
    }
    disarm();
    runPrefs('pullPreferences', '已从云端拉取并应用配置', '拉取失败，请稍后重试');
  }

  function tick() {
    savePrefSyncScope({
      includeCosmetics: o['s-pref-sync-cosmetics']?.checked === true,
      includeSettings: o['s-pref-sync-settings']?.checked === true,
    });
    disarm();
    render();
  }

  o['s-pref-sync-login-btn']?.addEventListener('click', () => controller.openLogin());
  o['s-btn-sync-assets-now']?.addEventListener('click', syncNow);
  o['s-btn-pref-upload']?.addEventListener('click', upload);
  o['s-btn-pref-pull']?.addEventListener('click', pull);
  o['s-pref-sync-cosmetics']?.addEventListener('change', tick);
  o['s-pref-sync-settings']?.addEventListener('change', tick);
  window.addEventListener(PREF_SYNC_SCOPE_EVENT, render);
  window.addEventListener('storage', (event) => { if (event.key === PREF_SYNC_SCOPE_STORAGE_KEY) render(); });

  return {
    setStatus(status) {
      s.status = normalizeAccountStatus(status);
      render();
    },
    render,
  };
}

export { bindSyncTab };
