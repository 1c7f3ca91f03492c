// The local backup card: export of the user's states as one JSON document, and import of one.
import { cleanValue, isPlainObject } from './settingsRules.js?v=1';
import { loadLocalRestaurant, loadLocalRhythm } from '../ui/localStates.js?v=1';

const BACKUP_VERSION = 3;
const APP_VERSION = '2.0.0';
const MAX_BACKUP_BYTES = 1048576;
const BACKUP_PARTS = ['config', 'shop', 'fishing', 'restaurant', 'rhythm'];
const FORMAT_ERROR = '备份文件格式不正确，请选择 Pawvella 导出的 JSON 文件。';
const READ_ERROR = '读取或解析备份文件失败，请确认文件未损坏。';

const copyOrNull = (value) => (isPlainObject(value) ? cleanValue(value) : null);

function parseStateText(text) {
  if (typeof text !== 'string' || text.trim() === '') return null;
  try {
    const value = JSON.parse(text);
    return isPlainObject(value) ? value : null;
  } catch {
    return null;
  }
}

// The document text: keys in order, 2-space indentation, never the session-only `showcaseMode`.
function buildBackupText({ config, shop, fishing, restaurant, rhythm, now = Date.now() }) {
  const cfg = copyOrNull(config) || {};
  delete cfg.showcaseMode;
  const doc = {
    version: BACKUP_VERSION,
    appVersion: APP_VERSION,
    exportedAt: now,
    config: cfg,
    shop: copyOrNull(shop),
    fishing: copyOrNull(fishing),
    restaurant: copyOrNull(restaurant),
    rhythm: copyOrNull(rhythm),
  };
  return JSON.stringify(doc, null, 2);
}

// The fishing rules load with the first export that needs them.
async function fishingPart(fromFile, fromRuntime) {
  if (isPlainObject(fromFile) && isPlainObject(fromRuntime)) {
    const { reconcileFishingStates } = await import('../engine/fishingRecord.js?v=1');
    return reconcileFishingStates(fromRuntime, fromFile);
  }
  if (isPlainObject(fromFile)) return fromFile;
  return isPlainObject(fromRuntime) ? cleanValue(fromRuntime) : null;
}

// The parsed document when it is a backup, else null; own keys only.
function parseBackupText(text) {
  const value = JSON.parse(text);
  if (!isPlainObject(value)) return null;
  const clean = cleanValue(value);
  return BACKUP_PARTS.some((k) => Object.hasOwn(clean, k)) ? clean : null;
}

function createBackupPanel({ invoke, emit, isShell, getState, exportBtn, importBtn, chooser, line }) {
  const show = (text, isError = false) => {
    line.textContent = text;
    line.className = isError ? 'set-msg is-err' : 'set-msg';
    line.hidden = false;
  };

  async function readPart(cmd) {
    try {
      return parseStateText(await invoke(cmd));
    } catch {
      return null;
    }
  }

  async function exportBackup() {
    const { config, runtime } = getState();
    let fishingFile = null;
    let restaurant = null;
    let rhythm = null;
    if (isShell()) {
      fishingFile = await readPart('load_fishing_state');
      restaurant = await readPart('load_restaurant_state');
      rhythm = await readPart('load_rhythm_state');
    }
    let fishing = null;
    try {
      fishing = await fishingPart(fishingFile, runtime.fishing);
    } catch {
      fishing = fishingFile;
    }
    // Without a file, the pet window's own copy of these states in the shared local storage.
    restaurant ||= loadLocalRestaurant();
    rhythm ||= loadLocalRhythm();
    const text = buildBackupText({ config, shop: runtime.shop, fishing, restaurant, rhythm });
    if (isShell()) {
      try {
        const path = await invoke('export_user_backup', { payload: text });
        show(`备份已保存至：${String(path ?? '')}`);
      } catch (err) {
        const msg = (typeof err === 'string' ? err : err?.message || '').trim();
        show(`导出失败：${msg || '未知错误'}`, true);
      }
      return;
    }
    const url = URL.createObjectURL(new Blob([text], { type: 'application/json' }));
    const a = document.createElement('a');
    a.href = url;
    a.download = 'Pawvella-Backup.json';
    a.click();
    setTimeout(() => URL.revokeObjectURL(url), 1000);
    show('已触发浏览器下载备份文件。');
  }

  async function importFile(file) {
    if (!file) return;
    if (file.size > MAX_BACKUP_BYTES) {
      show(FORMAT_ERROR, true);
      return;
    }
    let doc;
    try {
      doc = parseBackupText(await file.text());
    } catch {
      show(READ_ERROR, true);
      return;
    }
    if (!doc) {
      show(FORMAT_ERROR, true);
      return;
    }
    try {
      Promise.resolve(emit('import-user-backup', doc)).catch(() => {});
    } catch {
      // the pet page answers when it hears it
    }
    show('正在导入备份并同步至本地双份存储…');
  }

  function onResult(result) {
    if (!isPlainObject(result)) return;
    const ok = result.ok === true;
    const msg = typeof result.message === 'string' && result.message ? result.message : ok ? '导入成功' : '导入失败';
    show(msg, !ok);
  }

  exportBtn.addEventListener('click', () => { exportBackup(); });
  importBtn.addEventListener('click', () => {
    chooser.value = '';
    chooser.click();
  });
  chooser.addEventListener('change', () => importFile(chooser.files && chooser.files[0]));

  return { exportBackup, importFile, onResult };
}

export { BACKUP_PARTS, FORMAT_ERROR, MAX_BACKUP_BYTES, buildBackupText, createBackupPanel, parseBackupText };
