// The settings page: mounts the account panel on the sidebar and keeps the sync tab in step with it.
import { isShellDesktop, listen } from './ui/shellBridge.js?v=16';
import { createAccountController } from './ui/accountUi.js?v=1';
import { createAccountAdapters } from './settings/accountAdapters.js?v=1';
import { bindSyncTab } from './settings/syncTab.js?v=1';

const adapters = createAccountAdapters();
let syncTab = null;
const account = createAccountController({
  triggerEl: document.getElementById('s-sidebar-account'),
  variant: 'sidebar',
  placement: 'right-end',
  compact: true,
  supportsSync: true,
  adapters,
  onAuthChange: (status) => syncTab?.setStatus(status),
});
syncTab = bindSyncTab({ controller: account, adapters });
syncTab.setStatus(account.getState());

async function start() {
  if (!isShellDesktop()) return;
  await listen('account-updated', (event) => account.setState(event?.payload ?? null));
  await account.refresh();
}

window.pawvellaSettings = { account, syncTab, ready: start().then(() => true, () => true) };
