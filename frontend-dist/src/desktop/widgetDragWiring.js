// The pet page's draggable widgets: the star, weather and notes badges and the renderer's pomodoro clock,
// where they may be dragged, what a drag stores, and the reset by right click.
import { createWidgetDragController } from '../ui/widgetDragController.js?v=3';
import { widgetRectToNormalizedCenter } from '../engine/hudLayout.js?v=1';

const WIDGET_NAMES = Object.freeze({ star: '星星挂件', weather: '天气挂件', notes: '便签图标', pomo: '番茄钟' });
const BADGE_IDS = Object.freeze({ star: 'desktop-star-badge', weather: 'desktop-weather-badge', notes: 'desktop-notes-badge' });

// `deps`: el(id), win, invoke, inShell(), config(), applyConfigPatch(patch), insets(), toast(text),
// hideLockButton(), blocked() (locked or passthrough), docked(), sm(), now(), wake(), onNotesClick(event).
function createWidgetDragWiring(deps) {
  const d = deps;
  let live = null;   // the pomodoro clock's top-left while it is dragged
  const unbinds = [];
  let unbindPomo = () => {};
  let pomoClock = null;
  const positions = () => (d.config() && d.config().widgetPositions) || {};
  const stage = () => d.el('desktop-stage-wrap');

  const controller = createWidgetDragController({
    win: d.win, now: d.now, boundsEl: d.el('desktop-widget-drag-bounds'),
    getStageSize: () => {
      const r = stage() && stage().getBoundingClientRect ? stage().getBoundingClientRect() : null;
      return r ? { width: r.width, height: r.height } : null;
    },
    getStageOrigin: () => (stage() && stage().getBoundingClientRect ? stage().getBoundingClientRect() : { left: 0, top: 0 }),
    getViewportInsets: () => d.insets(),
    setPointerPressed: (pressed) => { if (d.inShell()) Promise.resolve(d.invoke('set_pointer_pressed', { pressed })).catch(() => {}); },
    onDragStart: () => {
      if (d.inShell()) Promise.resolve(d.invoke('hide_quick_menu')).catch(() => {});
      d.hideLockButton();
    },
    onDragMove: (id, rect) => {
      if (id !== 'pomo') return;
      live = { left: rect.left, top: rect.top };
      d.wake();
    },
    onDragEnd: (id, centre) => {
      live = null;
      d.applyConfigPatch({ widgetPositions: { ...positions(), [id]: id === 'pomo' ? clockCentre() || centre : centre } });
    },
    onDragCancel: () => { live = null; d.wake(); },
    onReset: (id) => {
      const next = { ...positions() };
      delete next[id];
      d.applyConfigPatch({ widgetPositions: next });
      d.toast(`${WIDGET_NAMES[id] || '挂件'}已恢复自动排布`);
    },
  });

  const isCustom = (id) => () => Object.prototype.hasOwnProperty.call(positions(), id);

  // A placed clock may be drawn at another size than when it was grabbed: its centre as drawn at the drop,
  // so that it does not jump when it is placed from the stored centre.
  function clockCentre() {
    const s = stage();
    if (!pomoClock || !s || !s.getBoundingClientRect) return null;
    const st = s.getBoundingClientRect();
    const r = pomoClock.getBoundingClientRect();
    if (!(r.width > 1) || !(st.width > 1)) return null;
    return widgetRectToNormalizedCenter({ left: r.left - st.left, top: r.top - st.top, width: r.width, height: r.height, winW: st.width, winH: st.height });
  }

  function bindBadges() {
    for (const [id, elementId] of Object.entries(BADGE_IDS)) {
      const badge = d.el(elementId);
      unbinds.push(controller.bindWidget(id, badge, {
        anchorMode: 'top-left', isCustom: isCustom(id),
        isInteractive: () => !!badge && badge.classList.contains('is-interactive'),
        shouldIgnoreEvent: id === 'notes' ? (e) => !!(e.target && e.target.closest && e.target.closest('[data-notes-action]')) : undefined,
        onClick: id === 'notes' && d.onNotesClick ? (e) => d.onNotesClick(e) : undefined,
      }));
    }
  }

  // The clock of a species renderer instance (each new instance has its own). The renderer positions its
  // clock by the top-left corner (the live override is a top-left), so the drag places it that way too.
  function bindPomoClock(instance) {
    const clock = instance && instance.pomoLedEl;
    if (!clock) return;
    unbindPomo();
    pomoClock = clock;
    clock.title = '点击暂停 / 继续 · 按住可拖动位置（自定义后右键恢复默认）';
    unbindPomo = controller.bindWidget('pomo', clock, {
      anchorMode: 'top-left', isCustom: isCustom('pomo'),
      isInteractive: () => !clock.hidden && !d.blocked() && !d.docked(),
      onClick: () => {
        const sm = d.sm();
        if (sm && typeof sm.togglePausePomodoro === 'function') sm.togglePausePomodoro(d.now());
        d.wake();
      },
    });
  }

  return {
    controller, bindBadges, bindPomoClock,
    // Renderer handlers: the clock's live place, and its click left to the drag controller.
    rendererHandlers: { getPomoClockLiveOverride: () => live, onPomoClockClick: () => {} },
    cancel: () => controller.cancelActive(),
    isDragging: () => controller.isDragging(),
    dispose: () => { unbindPomo(); while (unbinds.length) unbinds.pop()(); },
  };
}

export { createWidgetDragWiring, WIDGET_NAMES };
