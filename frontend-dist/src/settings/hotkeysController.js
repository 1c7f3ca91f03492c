// The settings page's global hotkey list: one row per action, recording a combination from a key press.
import {
  DEFAULT_HOTKEYS,
  HOTKEY_ACTION_DEFS,
  comboFromKeyboardEvent,
  formatHotkeyDisplay,
  hotkeysEquivalentOnPlatform,
  isModifierCode,
  sanitizeHotkeysMap,
} from '../engine/hotkeyUtils.js?v=1';
import { emit } from '../ui/shellBridge.js?v=16';

const RECORDING_EVENT = 'hotkey-recording';

function labelOf(id) {
  return HOTKEY_ACTION_DEFS.find((d) => d.id === id)?.label ?? id;
}

function createHotkeysController({
  isMac = false,
  listEl,
  hintEl,
  metaEl,
  enableCheckbox,
  resetButton,
  getConfig,
  pushConfig,
  onStartRecording,
} = {}) {
  let recordingId = null;
  const rows = new Map();
  const cleanups = [];
  const on = (target, type, handler, options) => {
    if (!target) return;
    target.addEventListener(type, handler, options);
    cleanups.push(() => target.removeEventListener(type, handler, options));
  };

  const config = () => (typeof getConfig === 'function' ? getConfig() ?? {} : {});
  const currentMap = () => sanitizeHotkeysMap(config().hotkeys);
  const push = (patch) => {
    if (typeof pushConfig === 'function') pushConfig(patch);
  };
  const announce = (active) => {
    Promise.resolve(emit(RECORDING_EVENT, { active })).catch(() => {});
  };

  function showHint(text, isError = false) {
    if (!hintEl) return;
    hintEl.textContent = text;
    hintEl.classList.toggle('is-err', Boolean(text) && isError);
    hintEl.classList.toggle('is-hidden', !text);
  }

  function buildRows() {
    if (!listEl || rows.size) return;
    const doc = listEl.ownerDocument;
    for (const { id, label } of HOTKEY_ACTION_DEFS) {
      const row = doc.createElement('div');
      row.className = 'hotkey-row';
      const name = doc.createElement('span');
      name.className = 'hotkey-label';
      name.textContent = label;
      const button = doc.createElement('button');
      button.type = 'button';
      button.className = 'hotkey-btn';
      button.dataset.hotkeyAction = id;
      button.addEventListener('click', () => {
        if (typeof onStartRecording === 'function') onStartRecording(id);
      });
      const clear = doc.createElement('button');
      clear.type = 'button';
      clear.className = 'hotkey-clear';
      clear.textContent = '×';
      clear.title = `清空「${label}」快捷键`;
      clear.setAttribute('aria-label', `清空${label}快捷键`);
      clear.addEventListener('click', () => {
        if (recordingId) stopHotkeyRecording(false);
        push({ hotkeys: { ...currentMap(), [id]: '' } });
        showHint(`已清空「${label}」快捷键。`);
        renderHotkeysUI();
      });
      row.append(name, button, clear);
      listEl.append(row);
      rows.set(id, { button, clear });
    }
  }

  function renderHotkeysUI() {
    buildRows();
    const enabled = config().hotkeysEnabled !== false;
    const map = currentMap();
    if (enableCheckbox) enableCheckbox.checked = enabled;
    if (listEl) listEl.classList.toggle('is-disabled', !enabled);
    let bound = 0;
    for (const [id, { button, clear }] of rows) {
      const combo = map[id];
      const unbound = !combo;
      if (!unbound) bound += 1;
      const recording = recordingId === id;
      button.classList.toggle('is-recording', recording);
      button.classList.toggle('is-empty', !recording && unbound);
      button.textContent = recording ? '按下组合键…' : formatHotkeyDisplay(combo, isMac);
      button.title = recording ? '按 Esc 取消录制' : '点击重新录制快捷键';
      clear.hidden = unbound;
    }
    if (metaEl) metaEl.textContent = enabled ? `已开启 · ${bound} 项` : '已关闭';
  }

  function beginRecordingForAction(id) {
    if (recordingId === id || !HOTKEY_ACTION_DEFS.some((d) => d.id === id)) return;
    recordingId = id;
    announce(true);
    showHint(`正在录制「${labelOf(id)}」：请按下组合键（需含 Ctrl/⌘ 或 Alt/⌥），Esc 取消。`);
    renderHotkeysUI();
  }

  function stopHotkeyRecording(clearHint = true) {
    if (recordingId === null) return;
    recordingId = null;
    announce(false);
    if (clearHint) showHint('');
    renderHotkeysUI();
  }

  function onKeyDown(event) {
    if (recordingId === null) return;
    event.preventDefault();
    event.stopPropagation();
    if (event.code === 'Escape' || event.key === 'Escape') {
      stopHotkeyRecording();
      return;
    }
    if (isModifierCode(event.code)) return;
    const combo = comboFromKeyboardEvent(event, isMac);
    if (!combo) {
      showHint(isMac
        ? '快捷键需包含 ⌘ / ⌃ / ⌥ 与主按键（不支持单键或仅 Shift 组合）。'
        : '快捷键需包含 Ctrl 或 Alt 与主按键（不支持 Win 键、单键或仅 Shift 组合）。', true);
      return;
    }
    const id = recordingId;
    const hotkeys = currentMap();
    let cleared = null;
    for (const { id: other, label } of HOTKEY_ACTION_DEFS) {
      if (other !== id && hotkeysEquivalentOnPlatform(hotkeys[other], combo, isMac)) {
        hotkeys[other] = '';
        cleared = cleared ?? label;
      }
    }
    hotkeys[id] = combo;
    stopHotkeyRecording(false);
    push({ hotkeysEnabled: true, hotkeys });
    const display = formatHotkeyDisplay(combo, isMac);
    showHint(cleared
      ? `已设置「${labelOf(id)}」为 ${display}（已自动清空原「${cleared}」冲突绑定）。`
      : `已设置「${labelOf(id)}」为 ${display}。`);
    renderHotkeysUI();
  }

  const view = listEl?.ownerDocument?.defaultView ?? (typeof window === 'undefined' ? null : window);
  on(view, 'keydown', onKeyDown, true);
  on(view, 'blur', () => stopHotkeyRecording());
  on(view?.document, 'visibilitychange', () => {
    if (view.document.visibilityState === 'hidden') stopHotkeyRecording();
  });
  on(view?.document, 'pointerdown', (event) => {
    const target = event.target;
    if (!(target && typeof target.closest === 'function' && target.closest('[data-hotkey-action]'))) stopHotkeyRecording();
  }, true);
  on(enableCheckbox, 'change', () => {
    push({ hotkeysEnabled: Boolean(enableCheckbox.checked) });
    if (!enableCheckbox.checked) stopHotkeyRecording();
    renderHotkeysUI();
  });
  on(resetButton, 'click', () => {
    stopHotkeyRecording();
    push({ hotkeysEnabled: true, hotkeys: { ...DEFAULT_HOTKEYS } });
    showHint(`已恢复全部 ${HOTKEY_ACTION_DEFS.length} 项默认全局快捷键。`);
    renderHotkeysUI();
  });

  function dispose() {
    stopHotkeyRecording();
    while (cleanups.length) cleanups.pop()();
  }

  return {
    isRecording: () => recordingId !== null,
    beginRecordingForAction,
    stopHotkeyRecording,
    renderHotkeysUI,
    dispose,
  };
}

export { createHotkeysController };
