// Sample cards for the quick menu's preview mode (quick-menu.html?preview=1&mode=…), outside the shell.
const BASE = Object.freeze({
  skin: 'british_blue', petScale: 1.15, mode: 'awake', pomoPhase: 'idle', pomoPaused: false, focusRemainingSec: 0,
  pomoFocusMin: 25, keySoundEnabled: true, mouseSoundEnabled: false, pomoSoundEnabled: true, stars: 268,
  gamepadMode: 'auto', gamepadActive: false, gamepadConnected: false, showcaseMode: false, tabletMode: 'auto',
  tabletActive: false, snowMode: 'auto', snowActive: false, cursorSkinEnabled: true, cursorSkinLabel: '英短蓝猫',
  fishingIdleMode: true, todayKeystrokes: 18420, fileShelfCount: 3, fileShelfEnabled: true, fileRecycleEnabled: true,
});

const SUMMARIES = Object.freeze({
  fishingTitle: { id: 'title_starry_shore', label: '星夜守岸', tone: 'rare' },
  restaurant: { text: '已通 7/20 关', pct: 35 },
  rhythm: { text: '3/8曲 · 1全连', pct: 38 },
  notes: { activeCount: 4, dueCount: 1 },
});

const MODES = Object.freeze({
  idle: {},
  focus: { pomoPhase: 'focus', focusRemainingSec: 3725 },
  break: { pomoPhase: 'break', focusRemainingSec: 290, mode: 'break_reminder' },
  paused: { pomoPhase: 'focus', pomoPaused: true, focusRemainingSec: 812 },
  drawer: { skin: 'custom:aurora-fox' },
  quiet: { keySoundEnabled: false, mouseSoundEnabled: false, pomoSoundEnabled: false, snowMode: 'on', snowActive: true, mode: 'sleepy',
    gamepadMode: 'force', gamepadActive: true, cursorSkinLabel: '自定义暂不支持', petScale: 1 },
});

// { payload, summaries, drawerOpen } for a mode name; unknown names give the idle card.
function previewPayload(mode) {
  const name = Object.hasOwn(MODES, mode ?? '') ? mode : 'idle';
  return {
    payload: {
      edgeDocked: name === 'quiet',
      fileShelfOpen: name === 'focus',
      fileShelfCount: 3,
      snapshot: { ...BASE, ...MODES[name] },
      customSkins: [{ id: 'custom:aurora-fox', name: '极光小狐' }, { id: 'custom:mint-bun', name: '薄荷团子' }],
      resetDrawer: true,
    },
    summaries: SUMMARIES,
    drawerOpen: name === 'drawer',
  };
}

export { previewPayload };
