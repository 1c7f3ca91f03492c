// The shelf page outside the application: sample data, commits applied to the page's own copy, and a
// "预览模式：" notice wherever a command would need the back end.
import { applyShelfCommitOp } from '../engine/fileShelfStore.js';

// Commands the page calls on its own (layout, thumbnails, status): answered with nothing.
const QUIET = new Set([
  'set_file_shelf_layout_mode', 'set_file_shelf_hit_rects', 'get_shelf_thumbnail', 'preview_shelf_item', 'get_file_recycle_env',
  'get_input_privilege_status', 'read_clipboard_file_paths',
]);
const LABELS = {
  start_file_shelf_drag: '拖出文件', pick_shelf_files_dialog: '选择文件', save_shelf_clipboard_image: '粘贴截图',
  open_shelf_url: '打开链接', reveal_shelf_item: '打开文件位置', quick_look_shelf_item: '系统预览', list_shelf_directory: '浏览目录',
  relaunch_as_normal_user: '普通模式重启', close_file_shelf_window: '关闭窗口',
};
const previewNotice = (what) => `预览模式：${what}需在帕维应用内使用`;

function sampleShelfState(now) {
  const home = '/home/you';
  return {
    version: 1, revision: 1, updatedAt: now, layoutMode: 'drawer', previewOpen: true, activeGroupId: '',
    groups: [{ id: 'preview_g1', name: '发给设计', animal: 'cat' }, { id: 'preview_g2', name: '报销', animal: 'frog' }],
    items: [
      { path: `${home}/文档/季度报告.pdf`, name: '季度报告.pdf', ext: 'pdf', sizeBytes: 482133, groupId: 'preview_g1', pinned: true },
      { path: `${home}/图片/海报初稿.png`, name: '海报初稿.png', ext: 'png', sizeBytes: 1843200, groupId: 'preview_g1' },
      { path: `${home}/下载/发票`, name: '发票', isDir: true, groupId: 'preview_g2' },
      { path: `${home}/代码/notes.md`, name: 'notes.md', ext: 'md', sizeBytes: 2048 },
      { kind: 'snippet', content: 'https://example.com/design-spec' },
      { kind: 'snippet', content: '周五前把海报终稿发给设计' },
    ],
  };
}

// A bridge for createShelfPage: `showToast` shows the notices, `sync` hands the page a new state.
function createShelfPreviewBridge({ now = () => Date.now(), sync, showToast }) {
  let state = null;
  return {
    currentWin: null,
    start() {
      state = sampleShelfState(now());
      sync({ state, fileRecycleEnabled: true, activeSpecies: 'cat' });
    },
    invoke(cmd) {
      if (QUIET.has(cmd)) return Promise.resolve(null);
      return Promise.reject(previewNotice(LABELS[cmd] ?? cmd));
    },
    emit(event, op) {
      if (event !== 'shelf-commit' || !state) return Promise.resolve();
      if (op?.op === 'feed_to_recycle') showToast(previewNotice('喂给桌宠回收'));
      const result = applyShelfCommitOp(state, op, now());
      if (result.changed) {
        state = result.state;
        sync({ state });
      }
      return Promise.resolve();
    },
    listen: () => Promise.resolve(() => {}),
  };
}

export { createShelfPreviewBridge, sampleShelfState };
