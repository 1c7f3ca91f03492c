// When the pet page syncs its cursor skin controller and with what urgency, and the cursor pet actions.
import { resolveCursorSkinTarget } from '../engine/cursorRoles.js?v=1';

// `controller`: the page's cursor skin controller; `findLook` (id): a skin definition.
function createCursorSkinWiring({ controller, findLook }) {
  // After a settings patch: `changed` keys of `before` and `next`, and whether a skin package was replaced.
  function applyConfig(changed, before, next, skinReplaced = false) {
    if (!skinReplaced && !changed.some((k) => k === 'skin' || k.startsWith('cursorSkin'))) return;
    const switchedOff = before.cursorSkinEnabled === true && next.cursorSkinEnabled !== true;
    const immediate = switchedOff || changed.includes('cursorSkinEnabled') || changed.includes('cursorSkinStyle');
    controller.sync({ immediate, forceDisable: switchedOff });
  }

  // Pet actions: a toast text, or undefined for actions that are not the cursor's.
  function runAction(action, config, applyConfigPatch) {
    if (action === 'toggle_cursor_skin') {
      const on = config.cursorSkinEnabled !== true;
      applyConfigPatch({ cursorSkinEnabled: on });
      if (!on) return '🖱 鼠标指针皮肤：已恢复系统默认';
      return resolveCursorSkinTarget({ ...config, cursorSkinEnabled: true }, findLook).supported
        ? '🖱 鼠标指针皮肤：已开启' : '🖱 自定义皮肤暂不支持跟随指针（可在设置改用固定官方形象）';
    }
    if (action === 'restore_system_cursors') {
      applyConfigPatch({ cursorSkinEnabled: false });
      controller.restoreNow();
      return '已恢复系统默认鼠标指针';
    }
    return undefined;
  }

  return { applyConfig, runAction };
}

export { createCursorSkinWiring };
