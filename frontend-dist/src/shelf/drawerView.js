// The drawer: search and view tools, the group strip with its form, the rows (list or grid) with
// multi-select, reordering and drag-out, folder browsing with breadcrumbs, the preview pane and the
// footer of bulk actions.
import { h } from '../ui/domBuild.js?v=1';
import {
  formatShelfBatchCopyText, isShelfSnippet, MAX_GROUP_NAME_CHARS, MAX_SHELF_GROUPS, normalizeShelfPathKey, setShelfPreviewOpen,
  setShelfViewMode, shelfPathBaseName,
} from '../engine/fileShelfStore.js';
import {
  applyMultiSelectClick, attachPointerDragSession, buildShelfItemRow, canHaveNativeThumb, createAnimalLayerIcon, renderShelfPreviewStage,
  SHELF_SVG, svgSpan,
} from '../ui/shelfShared.js';
import { computeReorderIndex, filterShelfItems, isPresentFile } from './shelfRules.js';

const DRAG_TYPE = 'application/x-pavo-shelf-item';
const keyOf = (path) => normalizeShelfPathKey(path);

function createDrawerView(root, page) {
  const doc = root.ownerDocument;
  const win = doc.defaultView;
  let state = null;
  let focusedPath = '';
  const selection = new Set();
  let lastKey = '';
  let search = '';
  const folders = []; // [{ path, name }]
  let listing = null; // { dirPath, entries, totalCount, truncated, loading, error }
  let loadSeq = 0;
  let dragPath = '';
  let form = null; // { mode: 'create' | 'rename', groupId }
  let shownForm = null; // the form the last render drew, whose typed text a re-render keeps
  let previewToken = 0;
  let observer = null;
  let listEl = null;

  const inFolder = () => folders.length > 0;
  const activeGroup = () => state.groups.find((g) => g.id === state.activeGroupId) ?? null;

  function baseItems() {
    if (inFolder()) return listing?.entries ?? [];
    return state.items.filter((item) => !state.activeGroupId || item.groupId === state.activeGroupId);
  }
  const visibleItems = () => filterShelfItems(baseItems(), { search });
  const multi = () => selection.size >= 2;
  const selectedVisible = () => visibleItems().filter((item) => selection.has(keyOf(item.path)));
  const presentFiles = (items) => items.filter(isPresentFile);

  function dragSet() {
    const chosen = presentFiles(selectedVisible());
    return chosen.length >= 2 ? chosen : presentFiles(visibleItems());
  }

  // ---------- folders ----------

  function enterFolder(path, name) {
    folders.push({ path, name: name || shelfPathBaseName(path) || '文件夹' });
    focusedPath = '';
    search = '';
    selection.clear();
    loadFolder({ silent: false });
  }

  function goToLevel(depth) {
    folders.length = Math.max(0, depth);
    focusedPath = '';
    selection.clear();
    if (!folders.length) {
      listing = null;
      loadSeq += 1;
      render(state);
      return;
    }
    loadFolder({ silent: false });
  }

  function loadFolder({ silent }) {
    const dirPath = folders.at(-1).path;
    const seq = ++loadSeq;
    if (!silent || !listing) listing = { dirPath, entries: [], totalCount: 0, truncated: false, loading: true, error: '' };
    render(state);
    Promise.resolve(page.invoke('list_shelf_directory', { dirPath })).then((answer) => {
      if (seq !== loadSeq) return;
      const entries = Array.isArray(answer?.entries) ? answer.entries : [];
      listing = { dirPath, entries, totalCount: Number(answer?.totalCount) || entries.length, truncated: !!answer?.truncated, loading: false, error: '' };
    }).catch((error) => {
      if (seq !== loadSeq) return;
      listing = { dirPath, entries: [], totalCount: 0, truncated: false, loading: false,
        error: typeof error === 'string' && error ? error : '无法读取目录' };
    }).then(() => { if (seq === loadSeq) render(state); });
  }

  function refreshFolder() {
    page.clearPreviews();
    loadFolder({ silent: false });
  }

  // ---------- header, strip, crumbs ----------

  function toolbar() {
    const input = h('input', { class: 'shelf-search', id: 'shelf-search', type: 'search', placeholder: '搜索名称', value: search, 'aria-label': '搜索' });
    input.addEventListener('input', () => {
      search = input.value;
      render(state);
    });
    const viewBtn = (mode, label, markup) => {
      const button = h('button', { class: `shelf-icon-btn${state.viewMode === mode ? ' is-active' : ''}`, type: 'button', title: label,
        'aria-pressed': state.viewMode === mode ? 'true' : 'false', onclick: () => setViewMode(mode) });
      button.append(svgSpan(markup));
      return button;
    };
    const total = state.items.length;
    return h('div', { class: 'shelf-toolbar' },
      h('span', { class: `shelf-count${total ? ' has-items' : ''}`, id: 'shelf-count' }, `${total} 项`),
      input, viewBtn('list', '列表视图', SHELF_SVG.list), viewBtn('grid', '网格视图', SHELF_SVG.grid),
      h('button', { class: `shelf-icon-btn${state.previewOpen !== false ? ' is-active' : ''}`, type: 'button', id: 'shelf-preview-toggle',
        title: state.previewOpen !== false ? '收起预览' : '展开预览', onclick: () => togglePreview() }, '◧'));
  }

  function setViewMode(mode) {
    if (state.viewMode === mode) return;
    state = setShelfViewMode(state, mode).state;
    page.setLocalState(state);
    page.commit({ op: 'set_view_mode', viewMode: mode });
    render(state);
  }

  function togglePreview() {
    const open = state.previewOpen === false;
    state = setShelfPreviewOpen(state, open).state;
    page.setLocalState(state);
    page.reportLayout({ previewOpen: open });
    page.commit({ op: 'set_preview_open', previewOpen: open });
    render(state);
  }

  function dropOnGroup(groupId, label) {
    if (!dragPath) return;
    const key = keyOf(dragPath);
    const paths = multi() && selection.has(key) ? state.items.filter((i) => selection.has(keyOf(i.path))).map((i) => i.path) : [dragPath];
    dragPath = '';
    page.commit({ op: 'move_items_to_group', paths, groupId });
    page.toast(paths.length > 1 ? `已将 ${paths.length} 项归入：${label}` : `已归入：${label}`);
  }

  function tabDropTarget(node, groupId, label) {
    node.addEventListener('dragover', (event) => {
      if (!dragPath) return;
      event.preventDefault();
      node.classList.add('is-drop-target');
    });
    node.addEventListener('dragleave', () => node.classList.remove('is-drop-target'));
    node.addEventListener('drop', (event) => {
      event.preventDefault();
      event.stopPropagation();
      node.classList.remove('is-drop-target');
      dropOnGroup(groupId, label);
    });
  }

  function groupStrip() {
    const all = h('button', { class: `shelf-tab${state.activeGroupId ? '' : ' is-active'}`, type: 'button',
      onclick: () => selectGroup('') }, '全部', h('span', { class: 'shelf-tab-count' }, String(state.items.length)));
    tabDropTarget(all, '', '全部（未分组）');
    const tabs = state.groups.map((group) => {
      const n = state.items.filter((item) => item.groupId === group.id).length;
      const active = state.activeGroupId === group.id;
      const tab = h('button', { class: `shelf-tab${active ? ' is-active' : ''}`, type: 'button', title: `${group.name}（${n} 项 · 双击重命名）`,
        onclick: () => selectGroup(group.id), ondblclick: () => openForm('rename', group.id) },
      createAnimalLayerIcon(group.animal), h('span', { class: 'shelf-tab-name' }, group.name), n ? h('span', { class: 'shelf-tab-count' }, String(n)) : null,
      active ? h('span', { class: 'shelf-tab-x', role: 'button', title: '移除此虚拟分组（保留原文件）',
        onclick: (event) => { event.stopPropagation(); deleteGroup(group); } }, '×') : null);
      tabDropTarget(tab, group.id, group.name);
      return tab;
    });
    const add = state.groups.length < MAX_SHELF_GROUPS ? h('button', { class: 'shelf-tab shelf-tab-add', type: 'button', title: '新建虚拟分组（不搬动原文件）',
      onclick: () => openForm('create') }, '+ 分组') : null;
    return h('div', { class: 'shelf-groups', id: 'shelf-groups' }, all, ...tabs, add);
  }

  function selectGroup(groupId) {
    selection.clear();
    focusedPath = '';
    page.commit({ op: 'set_active_group', groupId });
  }

  function deleteGroup(group) {
    if (form?.groupId === group.id) form = null;
    page.commit({ op: 'delete_group', groupId: group.id });
    page.toast(`已移除分组「${group.name}」，文件已保留在全部`);
  }

  function openForm(mode, groupId = '') {
    form = { mode, groupId };
    render(state);
    const input = root.querySelector('#shelf-group-input');
    input?.focus();
    input?.select();
  }

  function closeForm() {
    form = null;
    render(state);
  }

  function submitForm(input) {
    const name = input.value.trim();
    const taken = (id) => state.groups.some((g) => g.id !== id && g.name.toLowerCase() === name.toLowerCase());
    if (form.mode === 'create') {
      if (!name) return;
      if (taken('')) {
        page.toast('已有同名分组');
        input.select();
        return;
      }
      if (state.groups.length >= MAX_SHELF_GROUPS) {
        closeForm();
        page.toast(`最多创建 ${MAX_SHELF_GROUPS} 个分组`);
        return;
      }
      closeForm();
      page.commit({ op: 'create_group', name });
      return;
    }
    const group = state.groups.find((g) => g.id === form.groupId);
    if (!group || !name || name === group.name) {
      closeForm();
      return;
    }
    if (taken(group.id)) {
      page.toast('已有同名分组');
      input.select();
      return;
    }
    closeForm();
    page.commit({ op: 'rename_group', groupId: group.id, name });
    page.toast(`已重命名为「${name}」`);
  }

  function groupForm(typedName = null) {
    if (!form) return null;
    const creating = form.mode === 'create';
    const current = typedName ?? (creating ? '' : state.groups.find((g) => g.id === form.groupId)?.name ?? '');
    const input = h('input', { class: 'shelf-group-input', id: 'shelf-group-input', type: 'text', maxlength: String(MAX_GROUP_NAME_CHARS),
      placeholder: creating ? '输入分组名（如 发给设计、报销）' : '输入新的分组名', value: current });
    input.addEventListener('keydown', (event) => {
      if (event.isComposing) return;
      if (event.key === 'Enter') {
        event.preventDefault();
        submitForm(input);
      }
    });
    return h('form', { class: 'shelf-group-form', onsubmit: (event) => { event.preventDefault(); submitForm(input); } },
      input, h('button', { class: 'shelf-btn', type: 'submit' }, creating ? '创建' : '保存'),
      h('button', { class: 'shelf-btn is-ghost', type: 'button', onclick: () => closeForm() }, '取消'));
  }

  function crumbs() {
    const back = h('button', { class: 'shelf-icon-btn shelf-back', type: 'button', title: '返回上一级（Backspace）', onclick: () => goToLevel(folders.length - 1) }, '‹');
    const parts = [h('button', { class: 'shelf-crumb', type: 'button', onclick: () => goToLevel(0) }, '暂存袋')];
    folders.forEach((folder, i) => {
      const last = i === folders.length - 1;
      parts.push(h('span', { class: 'shelf-crumb-sep' }, '/'),
        h('button', { class: `shelf-crumb${last ? ' is-current' : ''}`, type: 'button', 'aria-current': last ? 'page' : null,
          onclick: () => goToLevel(i + 1) }, folder.name));
    });
    const out = h('button', { class: 'shelf-btn is-ghost shelf-folder-drag', type: 'button' }, '按住拖出此目录');
    page.attachDragOut(out, () => [folders.at(-1).path]);
    const bar = h('div', { class: 'shelf-folder-bar' },
      h('span', { class: 'shelf-folder-count' }, listing?.loading ? '正在读取目录…' : `共 ${listing?.totalCount ?? 0} 项`), out,
      h('button', { class: 'shelf-icon-btn', type: 'button', title: '刷新', onclick: () => refreshFolder() }, '↻'));
    return h('div', { class: 'shelf-crumbs', id: 'shelf-crumbs' }, back, h('nav', { class: 'shelf-crumb-path' }, ...parts), bar);
  }

  // ---------- rows ----------

  function rowTitle(item) {
    if (isShelfSnippet(item)) {
      return item.snippetType === 'url' ? `单击概览 · 双击打开链接 · ${page.copyKey} 复制：${item.url || item.content}` : '单击概览 · 双击复制文本 · 拖拽排序';
    }
    if (item.missing) return `${item.path}（原文件已移动或删除）`;
    if (item.isDir) return `单击概览 · 双击进入目录 · 按住拖出：${item.path}`;
    return `单击概览 · 空格预览 · 按住拖出：${item.path}`;
  }

  function actionButton(markup, title, onClick, cls = '') {
    const button = h('button', { class: `shelf-icon-btn${cls ? ` ${cls}` : ''}`, type: 'button', title, 'aria-label': title,
      onclick: (event) => { event.stopPropagation(); onClick(); } });
    button.append(svgSpan(markup));
    return button;
  }

  function rowActions(item) {
    const top = !inFolder();
    const list = [];
    if (item.isDir && !item.missing) list.push(actionButton(SHELF_SVG.chevron, '进入目录浏览子文件', () => enterFolder(item.path, item.name)));
    if (!top && !item.missing) {
      list.push(actionButton(SHELF_SVG.promote, '固定到暂存袋顶层', () => {
        page.commit({ op: 'add_paths', paths: [item.path] });
        page.toast(`已将「${item.name}」加入暂存袋顶层`);
      }));
    }
    if (top) {
      list.push(actionButton(SHELF_SVG.pin, item.pinned ? '取消钉住' : '钉住（拖出后保留）', () => page.commit({ op: 'toggle_pin', path: item.path }),
        item.pinned ? 'is-on' : ''));
    }
    if (top && state.viewMode !== 'grid' && state.groups.length) {
      list.push(actionButton(SHELF_SVG.tag, '切换所属虚拟分组', () => {
        const cycle = ['', ...state.groups.map((g) => g.id)];
        const next = cycle[(cycle.indexOf(item.groupId || '') + 1) % cycle.length];
        page.commit({ op: 'assign_group', path: item.path, groupId: next });
        page.toast(`已归入：${next ? state.groups.find((g) => g.id === next).name : '未分组'}`);
      }));
    }
    if (isShelfSnippet(item)) {
      const url = item.snippetType === 'url';
      list.push(actionButton(SHELF_SVG.copy, url ? '复制链接' : '复制文本', () => page.copyText(item.content, url ? '已复制链接' : '已复制文本')));
    }
    if (isPresentFile(item) && page.recycleEnabled()) {
      list.push(actionButton(SHELF_SVG.trash, '喂给桌宠移入系统废纸篓', () => page.recycle([item.path]), 'is-recycle'));
    }
    if (top) list.push(actionButton(SHELF_SVG.remove, '移出暂存袋（不删原文件）', () => page.commit({ op: 'remove', paths: [item.path], respectPinned: false })));
    return h('div', { class: 'shelf-row-actions' }, ...list);
  }

  function row(item, index, visible, reorderable) {
    const key = keyOf(item.path);
    const classes = ['shelf-row'];
    if (item.pinned) classes.push('is-pinned');
    if (item.missing) classes.push('is-missing');
    if (isShelfSnippet(item)) classes.push('is-snippet');
    if (item.path === focusedPath) classes.push('is-selected');
    if (multi() && selection.has(key)) classes.push('is-multi-selected');
    const grid = state.viewMode === 'grid';
    const grip = reorderable && !grid ? h('span', { class: 'shelf-grip', title: '拖动排序或拖到上方分组标签归类', draggable: 'true' }, svgSpan(SHELF_SVG.grip)) : null;
    const chip = !inFolder() && !grid && !state.activeGroupId && item.groupId ? state.groups.find((g) => g.id === item.groupId)?.name : '';
    const px = grid ? 140 : 76;
    const { row: node } = buildShelfItemRow({
      item, rowClass: classes.join(' '), thumbClass: 'shelf-thumb', title: rowTitle(item), leading: grip, trailing: [rowActions(item)],
      groupChip: chip || '', formatter: page.formatBytes,
      onThumbBox: (box) => {
        if (!canHaveNativeThumb(item)) return;
        if (observer) {
          box.dataset.thumbPath = item.path;
          box.dataset.thumbPx = String(px);
          observer.observe(box);
        } else page.requestThumbForBox(box, item.path, px);
      },
    });
    node.dataset.key = key;
    node.tabIndex = 0;
    node.addEventListener('click', (event) => {
      const result = applyMultiSelectClick({ event, item, key, index, visibleItems: visible, selection, focusedPath, lastSelectedKey: lastKey, keyOf });
      lastKey = result.lastSelectedKey;
      focusedPath = result.selectedPath;
      if (result.action === 'rerender') render(state);
      else if (result.action === 'focus_only') {
        for (const other of listEl.querySelectorAll('.shelf-row')) other.classList.toggle('is-selected', other.dataset.key === key);
        renderPreviewPane();
      }
    });
    node.addEventListener('dblclick', () => {
      if (isShelfSnippet(item)) {
        if (item.snippetType === 'url') page.openUrl(item.url || item.content);
        else page.copyText(item.content, '已复制文本内容');
      } else if (item.isDir && !item.missing) enterFolder(item.path, item.name);
    });
    if (isPresentFile(item)) {
      page.attachDragOut(node, () => {
        const chosen = presentFiles(selectedVisible());
        return multi() && selection.has(key) && chosen.length ? chosen.map((i) => i.path) : [item.path];
      }, (event) => !event.target.closest('.shelf-grip'));
    }
    const source = isShelfSnippet(item) ? node : grip;
    if (source && reorderable) {
      source.draggable = true;
      source.addEventListener('dragstart', (event) => {
        dragPath = item.path;
        event.dataTransfer.setData(DRAG_TYPE, item.path);
        if (isShelfSnippet(item)) {
          event.dataTransfer.setData('text/plain', item.content ?? '');
          if (item.snippetType === 'url') event.dataTransfer.setData('text/uri-list', item.url || item.content || '');
          event.dataTransfer.effectAllowed = 'copyMove';
        } else event.dataTransfer.effectAllowed = 'move';
        if (source === grip) event.dataTransfer.setDragImage?.(node, 12, 12);
      });
      source.addEventListener('dragend', () => {
        dragPath = '';
        clearDropMarks();
      });
    }
    if (reorderable) {
      const after = (event) => {
        const r = node.getBoundingClientRect();
        return grid ? event.clientX > r.left + r.width / 2 : event.clientY > r.top + r.height / 2;
      };
      node.addEventListener('dragover', (event) => {
        if (!dragPath) return;
        event.preventDefault();
        const isAfter = after(event);
        node.classList.toggle('is-drop-after', isAfter);
        node.classList.toggle('is-drop-before', !isAfter);
      });
      node.addEventListener('dragleave', () => node.classList.remove('is-drop-before', 'is-drop-after'));
      node.addEventListener('drop', (event) => {
        if (!dragPath) return;
        event.preventDefault();
        event.stopPropagation();
        const from = visible.findIndex((i) => i.path === dragPath);
        const to = from < 0 ? -1 : computeReorderIndex(from, index, after(event), visible.length);
        const path = dragPath;
        dragPath = '';
        clearDropMarks();
        if (to >= 0) page.commit({ op: 'reorder_item', path, toIndex: to, groupId: state.activeGroupId });
      });
    }
    return node;
  }

  function clearDropMarks() {
    for (const node of root.querySelectorAll('.is-drop-before, .is-drop-after, .is-drop-target')) {
      node.classList.remove('is-drop-before', 'is-drop-after', 'is-drop-target');
    }
  }

  function emptyState() {
    const group = activeGroup();
    const blocked = page.dropBlocked();
    const key = page.pasteKey;
    let title;
    let line;
    if (inFolder() && listing?.loading) [title, line] = ['正在读取目录内容…', listing.dirPath];
    else if (inFolder() && listing?.error) [title, line] = ['无法读取该文件夹', listing.error];
    else if (search) [title, line] = ['没有匹配的文件', `筛选条件：“${search}”`];
    else if (inFolder()) [title, line] = ['这是一个空文件夹', '点击左上角返回暂存袋顶层'];
    else if (group) {
      title = `「${group.name}」暂无文件`;
      line = blocked ? `管理员模式已拦截系统拖入，可点下方选文件或按 ${key} 粘贴` : `直接拖入文件、按 ${key} 粘贴或点下方选文件，自动归入此分组`;
    } else if (blocked) [title, line] = ['管理员模式已拦截系统拖入', `可点击下方「+ 选择文件」或按 ${key} 粘贴已复制的文件，也可切回普通模式恢复拖入`];
    else [title, line] = [`拖入文件、${key} 粘贴文件/截图或链接`, '支持目录浏览、文本/URL 轻卡片与原生拖出 · 绝不搬动或删除原文件'];
    return h('div', { class: 'shelf-empty' }, h('div', { class: 'shelf-empty-title' }, title), h('div', { class: 'shelf-empty-hint' }, line),
      !inFolder() && !search ? h('button', { class: 'shelf-btn', id: 'shelf-empty-pick-btn', type: 'button', onclick: () => page.pickFiles() }, '+ 选择文件') : null);
  }

  // While the system blocks drops into an elevated window: why, the way back, and a close button.
  function elevationBar() {
    if (!page.elevationBarShown()) return null;
    return h('div', { class: 'shelf-elevation-bar', id: 'shelf-elevation-bar', role: 'status' },
      h('span', { class: 'shelf-elevation-text' }, `管理员模式已拦截系统拖入，可按 ${page.pasteKey} 粘贴`),
      page.canRestartNormal() ? h('button', { class: 'shelf-btn', id: 'shelf-elevation-restart-btn', type: 'button', onclick: () => page.restartNormal() }, '切普通模式重启') : null,
      h('button', { class: 'shelf-icon-btn', id: 'shelf-elevation-close-btn', type: 'button', title: '关闭提示', onclick: () => page.dismissElevationBar() }, '×'));
  }

  // ---------- preview ----------

  function renderPreviewPane() {
    const pane = root.querySelector('#shelf-preview');
    if (!pane || pane.hidden) return;
    const visible = visibleItems();
    const item = visible.find((i) => i.path === focusedPath) ?? visible[0] ?? null;
    if (!item) return;
    focusedPath = item.path;
    const stage = pane.querySelector('#shelf-preview-stage');
    const name = pane.querySelector('#shelf-preview-name');
    const meta = pane.querySelector('#shelf-preview-meta');
    const actions = pane.querySelector('#shelf-preview-actions');
    const token = ++previewToken;
    const draw = (data) => {
      if (token !== previewToken) return;
      renderShelfPreviewStage({
        stage, name, meta, actions, data, item, formatBytes: page.formatBytes, canRecycle: page.recycleEnabled(),
        allowRemoveMissing: !inFolder(), showUrlCopyBtn: true,
        onOpenUrl: (url) => page.openUrl(url), onCopyText: (text, toast) => page.copyText(text, toast),
        onRemoveMissing: () => {
          page.commit({ op: 'remove', paths: [item.path], respectPinned: false });
          page.toast('已移出失效条目');
        },
        onEnterDir: () => enterFolder(item.path, item.name), onQuickLook: () => page.quickLook(item.path),
        onReveal: () => page.reveal(item.path), onRecycle: () => page.recycle([item.path]),
      });
    };
    const cached = page.getCachedItemPreview(item);
    if (cached) {
      draw(cached);
      return;
    }
    name.textContent = item.name;
    meta.textContent = item.isDir ? '目录' : page.formatBytes(item.sizeBytes ?? 0);
    stage.replaceChildren(h('div', { class: 'shelf-preview-empty' }, '读取预览…'));
    actions.replaceChildren();
    Promise.resolve(page.loadItemPreview(item)).then(draw).catch(() => {});
  }

  // ---------- footer ----------

  function footer() {
    const top = !inFolder();
    const visible = visibleItems();
    const scope = state.items.filter((item) => !state.activeGroupId || item.groupId === state.activeGroupId);
    const selected = selectedVisible();
    const parts = [];
    if (top) {
      const box = h('input', { type: 'checkbox', id: 'shelf-auto-clear', checked: !!state.autoClearOnDrop,
        onchange: () => page.commit({ op: 'set_auto_clear', autoClearOnDrop: box.checked }) });
      parts.push(h('label', { class: 'shelf-auto-clear' }, box, '拖出后移除'));
    } else parts.push(h('span', { class: 'shelf-folder-note' }, '按住任意子文件可单独拖出 · 不影响父目录'));
    parts.push(h('span', { class: 'shelf-footer-gap' }));
    if (top && !multi()) {
      parts.push(h('button', { class: 'shelf-btn is-ghost', type: 'button', disabled: !scope.some((i) => !i.pinned),
        onclick: () => page.commit({ op: 'clear_unpinned', groupId: state.activeGroupId }) }, '清空未钉'));
      const missing = scope.filter((i) => i.missing && !isShelfSnippet(i)).length;
      if (missing) {
        parts.push(h('button', { class: 'shelf-btn is-ghost', type: 'button', onclick: () => {
          page.commit({ op: 'remove_missing', groupId: state.activeGroupId });
          page.toast('已清理失效条目');
        } }, `清理失效 (${missing})`));
      }
    }
    if (multi()) {
      const files = presentFiles(selected);
      if (files.length && page.recycleEnabled()) {
        parts.push(h('button', { class: 'shelf-btn is-ghost is-recycle', type: 'button', onclick: () => {
          page.recycle(files.map((i) => i.path));
          selection.clear();
          render(state);
        } }, `回收 (${files.length})`));
      }
      if (top) {
        parts.push(h('button', { class: 'shelf-btn is-ghost', type: 'button', onclick: () => {
          page.commit({ op: 'remove', paths: selected.map((i) => i.path), respectPinned: false });
          selection.clear();
          page.toast(`已移出 ${selected.length} 项`);
        } }, `移出 (${selected.length})`));
      }
    }
    if (visible.some((i) => !i.missing)) {
      parts.push(h('button', { class: 'shelf-btn is-ghost', type: 'button', onclick: () => copyPaths() }, multi() ? `复制 (${selected.length})` : '复制路径'));
    }
    const set = dragSet();
    if (top && set.length >= 2) {
      const chosen = presentFiles(selected).length >= 2;
      const button = h('button', { class: 'shelf-btn shelf-drag-all', type: 'button' }, chosen ? `拖出所选 (${set.length})` : `拖出全部 (${set.length})`);
      page.attachDragOut(button, () => dragSet().map((i) => i.path));
      parts.push(button);
    }
    return h('footer', { class: 'shelf-footer' }, ...parts);
  }

  function copyPaths() {
    const items = multi() ? selectedVisible() : visibleItems().filter((i) => !i.missing);
    if (!items.length) return;
    page.copyText(formatShelfBatchCopyText(items), `已复制 ${items.length} 项路径/内容`);
  }

  // ---------- render ----------

  function render(next) {
    state = next;
    const visible = visibleItems();
    const keys = new Set(visible.map((i) => keyOf(i.path)));
    for (const key of [...selection]) if (!keys.has(key)) selection.delete(key);
    const scroll = listEl?.scrollTop ?? 0;
    const focusedField = ['shelf-search', 'shelf-group-input'].find((id) => doc.activeElement?.id === id) ?? '';
    const typedGroupName = form && form === shownForm ? root.querySelector('#shelf-group-input')?.value ?? null : null;
    shownForm = form;
    observer?.disconnect();
    const reorderable = !inFolder() && !search;
    listEl = h('div', { class: `shelf-list${state.viewMode === 'grid' ? ' is-grid' : ''}`, id: 'shelf-list', role: 'list' });
    observer = typeof win.IntersectionObserver === 'function' ? new win.IntersectionObserver((entries) => {
      for (const entry of entries) {
        if (!entry.isIntersecting) continue;
        observer.unobserve(entry.target);
        page.requestThumbForBox(entry.target, entry.target.dataset.thumbPath, Number(entry.target.dataset.thumbPx));
      }
    }, { root: listEl, rootMargin: '60px' }) : null;
    if (visible.length) visible.forEach((item, i) => listEl.append(row(item, i, visible, reorderable)));
    else listEl.append(emptyState());
    const showPreview = state.previewOpen !== false && visible.length > 0;
    const pane = h('aside', { class: 'shelf-preview', id: 'shelf-preview', hidden: !showPreview },
      h('div', { class: 'shelf-preview-stage', id: 'shelf-preview-stage' }),
      h('div', { class: 'shelf-preview-name', id: 'shelf-preview-name' }),
      h('div', { class: 'shelf-preview-meta', id: 'shelf-preview-meta' }),
      h('div', { class: 'shelf-preview-actions', id: 'shelf-preview-actions' }));
    root.replaceChildren(toolbar(), elevationBar() ?? '', inFolder() ? crumbs() : groupStrip(), groupForm(typedGroupName) ?? '',
      h('div', { class: 'shelf-body' }, h('div', { class: 'shelf-list-wrap' }, listEl), pane), footer());
    listEl.scrollTop = scroll;
    // A re-render while typing (a sync, or the search itself) keeps the fields, their text and caret.
    const field = focusedField ? root.querySelector(`#${focusedField}`) : null;
    if (field) {
      field.focus();
      field.setSelectionRange(field.value.length, field.value.length);
    }
    renderPreviewPane();
  }

  // ---------- keys ----------

  function focusedItem() {
    if (!state) return null;
    return visibleItems().find((i) => i.path === focusedPath) ?? null;
  }

  function handleSelectAll() {
    for (const item of visibleItems()) selection.add(keyOf(item.path));
    render(state);
    return true;
  }

  function handleCopy() {
    const chosen = selection.size ? selectedVisible() : [focusedItem()].filter(Boolean);
    const items = chosen.filter((i) => !i.missing);
    if (!items.length) return false;
    const toast = items.length > 1 ? `已复制 ${items.length} 项路径/内容` : isShelfSnippet(items[0]) ? '已复制片段内容' : '已复制文件路径';
    page.copyText(formatShelfBatchCopyText(items), toast);
    return true;
  }

  function handleSpace() {
    const item = focusedItem();
    if (!item) return false;
    if (isShelfSnippet(item)) page.copyText(item.content, '已复制片段内容');
    else if (!item.missing) page.quickLook(item.path);
    return true;
  }

  function handleEscape() {
    if (selection.size < 2) return false;
    selection.clear();
    render(state);
    return true;
  }

  function handleBackspace() {
    if (!inFolder()) return false;
    goToLevel(folders.length - 1);
    return true;
  }

  function handleFieldEscape() {
    form = null;
    search = '';
    render(state);
  }

  function onWindowFocus() {
    if (!inFolder()) return;
    page.clearPreviews();
    loadFolder({ silent: true });
  }

  return {
    render,
    enterFolder,
    focusedItem,
    handleSelectAll,
    handleCopy,
    handleSpace,
    handleEscape,
    handleBackspace,
    handleFieldEscape,
    onWindowFocus,
    reloadFolder: () => { if (inFolder()) loadFolder({ silent: true }); },
    isDraggingRow: () => dragPath !== '',
    focusPath: (path) => { focusedPath = path; },
    isInFolder: inFolder,
  };
}

export { createDrawerView, DRAG_TYPE as SHELF_ITEM_DRAG_TYPE };
