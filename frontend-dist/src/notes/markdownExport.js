// The toasts of the notes board's Markdown export and copy.
import { exportNotesToMarkdown } from './notesStore.js';

// The toast of a finished export: the file's name, not its whole path.
function exportedToast(path) {
  const name = typeof path === 'string' ? path.split(/[\\/]/).pop() : '';
  return name ? `已导出至 ${name}` : '已导出 Markdown 备份';
}

// Writes the notes as Markdown to the clipboard and says whether it worked.
function copyNotesMarkdownToClipboard(state, toast, { clipboard = globalThis.navigator?.clipboard, now = Date.now() } = {}) {
  const markdown = exportNotesToMarkdown(state, now);
  return Promise.resolve()
    .then(() => clipboard.writeText(markdown))
    .then(() => toast('已复制 Markdown 备份到剪贴板'), () => toast('复制失败，请使用导出功能'));
}

export { exportedToast, copyNotesMarkdownToClipboard };
