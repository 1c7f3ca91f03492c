// The drawer: the pockets strip, the item rows (list or grid), the preview pane and the footer.
import { h, clear } from '../ui/domBuild.js';
import { isShelfSnippet, normalizeShelfPathKey } from '../engine/fileShelfStore.js';
import { getPocketAnimalMeta } from '../engine/shelfPocketCatalog.js';
import { canHaveNativeThumb, classifyShelfBadge, formatShelfItemSubText } from '../ui/shelfShared.js';

const THUMB_CACHE_LIMIT = 120;
const THUMB_PARALLEL = 3;

function createDrawerView(root, page) {
  const thumbs = new Map();  // path key -> data URL or null
  const pendingThumbs = [];
  let inFlight = 0;
  let focusedKey = '';
  let previewToken = 0;

  function pumpThumbs() {
    while (inFlight < THUMB_PARALLEL && pendingThumbs.length) {
      const { item, box } = pendingThumbs.shift();
      const key = normalizeShelfPathKey(item.path);
      inFlight += 1;
      Promise.resolve(page.invoke('get_shelf_thumbnail', { path: item.path, maxPx: 76 }))
        .catch(() => null)
        .then((url) => {
          if (thumbs.size >= THUMB_CACHE_LIMIT) thumbs.delete(thumbs.keys().next().value);
          thumbs.set(key, typeof url === 'string' ? url : null);
          if (typeof url === 'string' && box.isConnected) showThumb(box, url);
        })
        .finally(() => {
          inFlight -= 1;
          pumpThumbs();
        });
    }
  }

  function showThumb(box, url) {
    clear(box);
    box.classList.add('has-thumb');
    box.append(h('img', { src: url, alt: '', draggable: 'false' }));
  }

  function thumbBox(item) {
    const badge = classifyShelfBadge(item);
    const box = h('div', { class: `shelf-thumb ${badge.cls}` }, h('span', { class: 'shelf-badge' }, badge.label));
    if (canHaveNativeThumb(item)) {
      const key = normalizeShelfPathKey(item.path);
      if (thumbs.has(key)) {
        if (thumbs.get(key)) showThumb(box, thumbs.get(key));
      } else {
        pendingThumbs.push({ item, box });
      }
    }
    return box;
  }

  function visibleItems(state) {
    const active = state.activeGroupId;
    return state.items.filter((item) => !active || item.groupId === active);
  }

  function groupsStrip(state) {
    const all = h('button', { class: `shelf-tab${state.activeGroupId ? '' : ' is-active'}`, type: 'button',
      onclick: () => page.commit({ op: 'set_active_group', groupId: '' }) }, '全部', h('span', { class: 'shelf-tab-count' }, String(state.items.length)));
    const tabs = state.groups.map((group) => {
      const meta = getPocketAnimalMeta(group.animal);
      const count = state.items.filter((item) => item.groupId === group.id).length;
      return h('button', {
        class: `shelf-tab${state.activeGroupId === group.id ? ' is-active' : ''}`, type: 'button', title: meta.label,
        style: { '--tab-accent': meta.accent }, onclick: () => page.commit({ op: 'set_active_group', groupId: group.id }),
      }, h('span', { class: 'shelf-tab-dot' }), group.name, h('span', { class: 'shelf-tab-count' }, String(count)));
    });
    const add = h('button', { class: 'shelf-tab shelf-tab-add', type: 'button', title: '新建分组',
      onclick: () => page.commit({ op: 'create_group', name: nextGroupName(state) }) }, '+');
    return h('div', { class: 'shelf-groups', id: 'shelf-groups' }, all, ...tabs, state.groups.length < 8 ? add : null);
  }

  function nextGroupName(state) {
    const taken = new Set(state.groups.map((g) => g.name.toLowerCase()));
    for (let n = 1; ; n += 1) if (!taken.has(`分组 ${n}`)) return `分组 ${n}`;
  }

  function row(item, state) {
    const key = normalizeShelfPathKey(item.path);
    const node = h('div', {
      class: `shelf-row${item.pinned ? ' is-pinned' : ''}${item.missing ? ' is-missing' : ''}${key === focusedKey ? ' is-focused' : ''}`,
      tabindex: '0', dataset: { key },
      onclick: () => focus(item, state),
      ondblclick: () => (isShelfSnippet(item) ? page.copyText(item.content, '已复制片段内容') : page.quickLook(item.path)),
    }, thumbBox(item),
    h('div', { class: 'shelf-row-text' },
      h('div', { class: 'shelf-row-name', title: item.name }, item.name),
      h('div', { class: 'shelf-row-sub' }, formatShelfItemSubText(item))),
    h('div', { class: 'shelf-row-actions' },
      h('button', { class: 'shelf-icon-btn', type: 'button', title: item.pinned ? '取消钉住' : '钉住',
        onclick: (e) => { e.stopPropagation(); page.commit({ op: 'toggle_pin', path: item.path }); } }, item.pinned ? '★' : '☆'),
      h('button', { class: 'shelf-icon-btn', type: 'button', title: '移出暂存袋',
        onclick: (e) => { e.stopPropagation(); page.commit({ op: 'remove', paths: [item.path] }); } }, '×')));
    if (!isShelfSnippet(item) && !item.missing) page.attachDragOut(node, () => [item.path]);
    return node;
  }

  function focus(item, state) {
    focusedKey = normalizeShelfPathKey(item.path);
    for (const node of root.querySelectorAll('.shelf-row')) node.classList.toggle('is-focused', node.dataset.key === focusedKey);
    if (state.previewOpen) loadPreview(item);
  }

  function previewPane(state) {
    const pane = h('aside', { class: 'shelf-preview', id: 'shelf-preview' },
      h('div', { class: 'shelf-preview-stage', id: 'shelf-preview-stage' }, h('div', { class: 'shelf-preview-empty' }, '选中一项查看概览')),
      h('div', { class: 'shelf-preview-name', id: 'shelf-preview-name' }),
      h('div', { class: 'shelf-preview-meta', id: 'shelf-preview-meta' }));
    pane.hidden = !state.previewOpen;
    return pane;
  }

  function loadPreview(item) {
    const stage = root.querySelector('#shelf-preview-stage');
    if (!stage) return;
    const token = ++previewToken;
    root.querySelector('#shelf-preview-name').textContent = item.name;
    root.querySelector('#shelf-preview-meta').textContent = formatShelfItemSubText(item);
    if (isShelfSnippet(item)) {
      clear(stage).append(h('pre', { class: 'shelf-preview-text' }, item.content));
      return;
    }
    Promise.resolve(page.invoke('preview_shelf_item', { path: item.path })).catch(() => null).then((preview) => {
      if (token !== previewToken || !preview || typeof preview !== 'object') return;
      clear(stage);
      if (preview.kind === 'text') stage.append(h('pre', { class: 'shelf-preview-text' }, preview.textSnippet ?? ''));
      else if (preview.dataUrl) stage.append(h('img', { class: 'shelf-preview-img', src: preview.dataUrl, alt: '' }));
      else if (preview.kind === 'dir') {
        stage.append(h('div', { class: 'shelf-preview-dir' }, `共 ${preview.dirTotalCount ?? 0} 项`,
          ...(preview.dirPreviewEntries ?? []).map((entry) => h('div', { class: 'shelf-preview-entry' }, entry.name))));
      } else if (preview.kind === 'missing') stage.append(h('div', { class: 'shelf-preview-empty' }, '文件已不存在或已被移动'));
      else stage.append(h('div', { class: 'shelf-preview-empty' }, '无法预览此文件'));
    });
  }

  function emptyState(state) {
    return h('div', { class: 'shelf-empty' },
      h('div', { class: 'shelf-empty-title' }, state.activeGroupId ? '这个分组还是空的' : '暂存袋是空的'),
      h('div', { class: 'shelf-empty-hint' }, `拖文件到这里，或 ${page.pasteKey} 粘贴文件 / 截图 / 链接`),
      h('button', { class: 'shelf-btn', id: 'shelf-empty-pick-btn', type: 'button', onclick: () => page.pickFiles() }, '选择文件'));
  }

  function render(state) {
    pendingThumbs.length = 0;
    const items = visibleItems(state);
    const list = h('div', { class: `shelf-list${state.viewMode === 'grid' ? ' is-grid' : ''}`, id: 'shelf-list' },
      ...(items.length ? items.map((item) => row(item, state)) : [emptyState(state)]));
    const footer = h('footer', { class: 'shelf-footer' },
      h('span', { class: 'shelf-footer-count' }, `${items.length} 项`),
      h('button', { class: 'shelf-btn is-ghost', type: 'button', onclick: () => page.commit({ op: 'set_view_mode', viewMode: state.viewMode === 'grid' ? 'list' : 'grid' }) },
        state.viewMode === 'grid' ? '列表' : '网格'),
      h('button', { class: 'shelf-btn is-ghost', type: 'button', onclick: () => page.commit({ op: 'set_preview_open', previewOpen: !state.previewOpen }) },
        state.previewOpen ? '收起预览' : '展开预览'),
      h('button', { class: 'shelf-btn is-ghost', type: 'button', onclick: () => page.commit({ op: 'clear_unpinned', groupId: state.activeGroupId || undefined }) }, '清空未钉住'));
    clear(root).append(groupsStrip(state), h('div', { class: 'shelf-body' }, list, previewPane(state)), footer);
    pumpThumbs();
    const focused = items.find((item) => normalizeShelfPathKey(item.path) === focusedKey);
    if (focused && state.previewOpen) loadPreview(focused);
  }

  function focusedItem(state) {
    return state.items.find((item) => normalizeShelfPathKey(item.path) === focusedKey) ?? null;
  }

  function clearCaches() {
    thumbs.clear();
  }

  return { render, focusedItem, clearCaches };
}

export { createDrawerView };
