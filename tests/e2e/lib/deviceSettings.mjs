// A setting of a device (lib/sync-devices.mjs) changed on its settings page and read back from disk.
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';

// The saved settings as the pet page writes them; null while there is no file.
function savedSettings(device) {
  const file = join(device.data, 'settings.json');
  return existsSync(file) ? JSON.parse(readFileSync(file, 'utf8')) : null;
}

// Flips the settings page's key-chip switch, as a click does, and answers the value it set. The pet page
// saves a change 300 ms later.
async function changeSetting(device) {
  const before = savedSettings(device)?.showKeyChips ?? true;
  await device.page.evaluate(() => {
    window.pawvellaSettings.switchSettingsTab('interact', { animate: false });
    document.querySelector('.toggle-btn[data-key="showKeyChips"]').click();
  });
  return !before;
}

export { changeSetting, savedSettings };
