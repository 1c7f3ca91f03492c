// The settings page's account adapters: each maps one panel action to its page command, and cloud work
// runs inside withShopFlush so that the pet window has saved its progress first.
import { emit, invoke, isShellDesktop } from '../ui/shellBridge.js?v=16';

const FLUSH_WAIT_MS = 80;
const SIGN_IN_OUTSIDE = '请在桌面端应用内使用此登录入口';
const PREFS_OUTSIDE = '请在桌面端应用内使用云端配置同步';

const wait = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function petAction(action) {
  try {
    await emit('pet-action', { action });
  } catch {
    // the pet window saves on its own schedule too
  }
}

// Inside the shell: ask the pet window to save, wait, run `fn`, then ask it to re-broadcast its state.
async function withShopFlush(fn) {
  if (!isShellDesktop()) return fn();
  await petAction('flush_shop_state');
  await wait(FLUSH_WAIT_MS);
  const result = await fn();
  await petAction('request_state');
  return result;
}

const refuseOutside = (text) => Promise.reject(text);
const scopeArgs = (scope = {}) => ({
  includeCosmetics: scope.includeCosmetics !== false,
  includeSettings: scope.includeSettings !== false,
});

function createAccountAdapters() {
  return {
    getStatus: () => (isShellDesktop() ? invoke('account_get_status') : Promise.resolve(null)),
    sendOtp: (email) => (isShellDesktop() ? invoke('account_send_otp', { email }) : refuseOutside(SIGN_IN_OUTSIDE)),
    verifyOtp: (email, code) => (isShellDesktop()
      ? withShopFlush(() => invoke('account_verify_otp', { email, code }))
      : refuseOutside(SIGN_IN_OUTSIDE)),
    loginPassword: (email, password) => (isShellDesktop()
      ? withShopFlush(() => invoke('account_login_password', { email, password }))
      : refuseOutside(SIGN_IN_OUTSIDE)),
    setPassword: (newPassword, currentPassword) => invoke('account_set_password', {
      newPassword,
      currentPassword: typeof currentPassword === 'string' && currentPassword !== '' ? currentPassword : null,
    }),
    updateProfile: (change) => {
      const patch = typeof change === 'string' ? { displayName: change } : change ?? {};
      return invoke('account_update_profile', {
        displayName: typeof patch.displayName === 'string' ? patch.displayName : null,
        avatarColor: typeof patch.avatarColor === 'string' ? patch.avatarColor : null,
      });
    },
    syncNow: () => withShopFlush(() => invoke('account_sync_now')),
    uploadPreferences: (scope) => (isShellDesktop()
      ? withShopFlush(() => invoke('account_upload_preferences', scopeArgs(scope)))
      : refuseOutside(PREFS_OUTSIDE)),
    pullPreferences: (scope) => (isShellDesktop()
      ? withShopFlush(() => invoke('account_pull_preferences', scopeArgs(scope)))
      : refuseOutside(PREFS_OUTSIDE)),
    listSessions: () => invoke('account_list_sessions'),
    revokeSession: (sessionId = null, revokeOthers = false) => invoke('account_revoke_session', {
      sessionId: typeof sessionId === 'string' ? sessionId : null,
      revokeOthers: revokeOthers === true,
    }),
    logout: () => invoke('account_logout'),
  };
}

export { FLUSH_WAIT_MS, createAccountAdapters, withShopFlush };
