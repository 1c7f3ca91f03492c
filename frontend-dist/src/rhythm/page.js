// The rhythm card: runs judged on the synthesiser's song clock, lane presses from keys and pointers, the
// vinyl wall, achievement wall and result sheet, saves, and the stars and rewards handed to the pet window.
import * as Bridge from '../ui/shellBridge.js?v=16';
import { createMinigameScaleController } from '../ui/minigameScaleController.js?v=1';
import * as Engine from '../engine/rhythmEngine.js?v=1';
import {
  RHYTHM_TRACKS, RHYTHM_DIFFICULTIES, RHYTHM_STAGES, RANK_META, getTrackById, getDifficultyById, getStageThemeById, makeChartKey,
} from '../engine/rhythmCatalog.js?v=1';
import {
  RHYTHM_STORAGE_KEY, DEFAULT_KEYBINDS, sanitizeRhythmState, updateRhythmPreferences, reconcileRhythmStates, recordRhythmResult,
  getTrackUnlockMap, getRhythmProgressSummary, getDailyRhythmStarProgress,
} from '../engine/rhythmStore.js?v=1';
import {
  RHYTHM_ACHIEVEMENTS, RHYTHM_SHOP_MILESTONES, evaluateRhythmAchievementsAndMilestones, getRhythmTitleById, computeRhythmMetrics,
} from '../engine/rhythmAchievements.js?v=1';
import {
  RHYTHM_KEYBIND_PRESETS, assignRhythmLaneKey, resolveLaneFromKeyCode, formatRhythmKeyLabel,
} from '../engine/rhythmKeys.js?v=1';
import { RhythmAudioEngine, resolveRhythmMusicVolume } from '../engine/rhythmAudio.js?v=1';
import {
  renderRhythmFrame, getLaneFromCardPoint, preloadRhythmStageAssets, spawnHitSparkles, spawnStageConfettiBurst, SCENE_W, SCENE_H,
} from '../engine/rhythmArtRenderer.js?v=1';
import { resolveAnimalDancerProfile } from '../engine/rhythmDancerSprites.js?v=1';
import { SHOP_STORAGE_KEY, sanitizeShopState, recordRhythmBonus, unlockRhythmMilestones } from '../engine/shopEconomy.js?v=1';
import { buildRhythmLeaderboardPayload, resolveSpeciesFromSkinId } from '../engine/leaderboardProtocol.js?v=1';
import { submitLeaderboard } from '../ui/leaderboardClient.js?v=1';
import { createLeaderboardOverlayController } from '../ui/leaderboardOverlay.js?v=1';
import { createToastController } from '../ui/toast.js?v=1';
import { loadLocalShop, loadLocalRhythm } from '../ui/desktopStoreSync.js?v=1';

const isObject = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
const COUNTDOWN_TICKS = 3;
const COUNTDOWN_TICK_MS = 400;
const CALIBRATION_TAPS = 6;
const MAX_FRAME_MS = 80;
const OFFSET_DEBOUNCE_MS = 200;
const DEFAULT_SCALE = 1.35;
const NOTE_STYLE_NAMES = { auto: '自动适配', bars: '像素光条', arrows: '方向箭头' };
const SPEEDS = [0.8, 1, 1.25, 1.5, 1.75, 2];
const signed = (n) => `${n > 0 ? '+' : ''}${n}`;
// A scroll speed as the chips and the toast show it: at least one decimal ("1.0x", "1.25x").
const speedLabel = (v) => `${Number.isInteger(v * 10) ? v.toFixed(1) : String(v)}x`;

function writeJson(storage, key, value) {
  try {
    storage?.setItem(key, JSON.stringify(value));
  } catch {
    // the page keeps its copy
  }
}

function createRhythmPage({ doc = document, win = window, storage = win.localStorage, params = new URLSearchParams(win.location.search), audio = null } = {}) {
  const inShell = Bridge.isShellDesktop();
  const preview = !inShell || params.has('preview');
  const config = Bridge.loadInitialConfig();
  const $ = (id) => doc.getElementById(id);
  const canvas = $('rhythm-canvas');
  const toaster = createToastController({ el: $('rhythm-toast'), showClass: 'is-show', defaultDurationMs: 2400 });
  const scene = doc.createElement('canvas');
  scene.width = SCENE_W;
  scene.height = SCENE_H;
  const engine = audio || new RhythmAudioEngine();
  // The shell's event listeners (desktop mode), disposed when the page unloads.
  let miniSync = null;
  const state = {
    record: sanitizeRhythmState(loadLocalRhythm({ storage })),
    shop: loadLocalShop({ storage }), shopEventSeen: false,
    dancer: resolveAnimalDancerProfile(params.get('skin') || config.skin, params.get('species'), params.get('fur') || config.customSkinFur || config.furColor),
    run: null, muted: false, autoplay: false, practice: false, recordingLane: -1, calibrating: false, calTaps: [],
    pendingOffset: null, offsetTimer: 0, countdownMs: 0, sources: [new Set(), new Set(), new Set(), new Set()], pointerLane: new Map(),
    booked: false, overlay: null, wallTab: 'tracks', lastFrame: 0, rafId: 0, time: 0, result: null, appliedCalibration: false,
  };
  const now = () => Date.now();

  // --- record ------------------------------------------------------------------------------------------
  function save(record, { offsetOnly = false } = {}) {
    state.record = sanitizeRhythmState(record);
    writeJson(storage, RHYTHM_STORAGE_KEY, state.record);
    if (!inShell) return;
    const saved = state.record;
    Promise.resolve(Bridge.invoke('save_rhythm_state', { payload: JSON.stringify(saved) }))
      .then(() => { if (!offsetOnly) return Bridge.emit('rhythm-state-updated', saved); return undefined; })
      .catch(() => {});
  }

  const setPrefs = (patch, options) => save(updateRhythmPreferences(state.record, patch, now(), options), { offsetOnly: Boolean(options && options.preserveUpdatedAt) });

  function flushOffset() {
    win.clearTimeout(state.offsetTimer);
    if (state.pendingOffset === null) return;
    const value = state.pendingOffset;
    state.pendingOffset = null;
    setPrefs({ audioOffsetMs: value }, { preserveUpdatedAt: true });
  }

  function commitRewards(stars, rewardIds) {
    const n = Math.max(0, Math.floor(Number(stars) || 0));
    const ids = (Array.isArray(rewardIds) ? rewardIds : []).filter((id) => typeof id === 'string' && id);
    if (n === 0 && ids.length === 0) return;
    const t = now();
    state.shop = unlockRhythmMilestones(recordRhythmBonus(state.shop, n, t).state, ids, t).state;
    if (inShell) Promise.resolve(Bridge.emit('rhythm-rewards-commit', { starsEarned: n, rewardIds: ids, now: t })).catch(() => {});
    else writeJson(storage, SHOP_STORAGE_KEY, state.shop);
    refreshBar();
  }

  function checkShopMilestones() {
    const ev = evaluateRhythmAchievementsAndMilestones(state.record, state.shop);
    if (ev.newlyUnlockedShopMilestones.length) commitRewards(0, ev.qualifiedShopRewardIds);
  }

  // --- toasts ------------------------------------------------------------------------------------------
  function toast(text, ms) {
    toaster.show(text, ms);
  }

  // --- runs --------------------------------------------------------------------------------------------
  function applyAudioSettings() {
    engine.setHitSfxEnabled(state.record.hitSfxEnabled);
    engine.setAudioOffsetMs(state.pendingOffset ?? state.record.audioOffsetMs);
    engine.setMuted(state.muted);
  }

  function clearSources() {
    state.sources.forEach((s) => s.clear());
    state.pointerLane.clear();
  }

  function newRun(trackId = state.record.lastTrackId, difficulty = state.record.lastDifficulty, { autoStart = false, keepOverlayOpen = false } = {}) {
    clearSources();
    state.countdownMs = 0;
    engine.stop();
    const unlocked = getTrackUnlockMap(state.record);
    const track = getTrackById(trackId) && unlocked[trackId] ? trackId : RHYTHM_TRACKS[0].id;
    state.run = Engine.createRhythmSession({ trackId: track, difficulty, autoplay: state.autoplay, speedRate: state.practice ? 0.75 : 1 });
    state.booked = false;
    state.result = null;
    if (!keepOverlayOpen) state.overlay = null;
    refreshAll();
    if (autoStart) startOrContinue();
    return state.run;
  }

  function startOrContinue() {
    const run = state.run;
    if (!run || run.phase === 'finished') {
      newRun(run ? run.trackId : undefined, run ? run.difficulty : undefined, { autoStart: true });
      return;
    }
    if (run.phase === 'ready') {
      state.overlay = null;
      engine.stopPreview();
      Engine.startRhythmSession(run);
      applyAudioSettings();
      engine.unlock();
      engine.startTrack(run.trackId, { speedRate: run.speedRate });
      if (preview && params.get('feverDemo') === '1') {
        run.autoplay = true;
        Object.assign(run, { combo: 42, maxCombo: 42, feverGauge: 88, feverActive: true, feverRemainingMs: 9500, score: 18450 });
        engine.setFeverActive(true);
        spawnStageConfettiBurst(24, 40);
      }
      refreshAll();
      return;
    }
    if (run.phase === 'paused' && state.countdownMs <= 0) {
      state.overlay = null;
      state.countdownMs = COUNTDOWN_TICKS * COUNTDOWN_TICK_MS;
      state.countdownShown = COUNTDOWN_TICKS;
      engine.setResumeCountdownActive(true);
      engine.playCountdownTick(COUNTDOWN_TICKS);
      refreshAll();
    }
  }

  function pauseRun() {
    state.countdownMs = 0;
    engine.setResumeCountdownActive(false);
    clearSources();
    if (state.run && state.run.phase === 'playing') {
      Engine.pauseRhythmSession(state.run);
      engine.pause();
      handleEvents(Engine.drainSessionEvents(state.run));
    }
    refreshBar();
  }

  // --- run events and the end ----------------------------------------------------------------------------
  function handleEvents(events) {
    for (const e of events) {
      if (e.type === 'hit') {
        engine.playHitSfx(e.grade, e.lane);
        spawnHitSparkles(e.lane, e.grade, state.run.feverActive, e.combo);
        if (e.grade === 'perfect') Bridge.triggerHaptic('alignment');
      } else if (e.type === 'empty_tap') engine.playEmptyTapSfx(e.lane);
      else if (e.type === 'miss') engine.triggerMissGlitch();
      else if (e.type === 'fever_start') {
        engine.setFeverActive(true);
        engine.playFeverChime();
        spawnStageConfettiBurst(20, 40);
        for (let lane = 0; lane < 4; lane += 1) spawnHitSparkles(lane, 'perfect', true, 0);
      } else if (e.type === 'fever_end') engine.setFeverActive(false);
      else if (e.type === 'finished') finishRun(e.summary);
    }
  }

  const leaderboardPayload = (options = {}) => buildRhythmLeaderboardPayload(state.record, {
    petSpecies: resolveSpeciesFromSkinId(state.dancer.skin, state.dancer.species),
    titleLabel: getRhythmTitleById(state.record.equippedTitleId)?.label ?? '', ...options,
  });
  const board = createLeaderboardOverlayController({
    mountEl: $('rhythm-card'), game: 'rhythm',
    getInitialFilter: () => ({ board: 'chart', track: state.run?.trackId || state.record.lastTrackId,
      difficulty: state.run?.difficulty || state.record.lastDifficulty || 'chill' }),
    getBackfillPayload: () => leaderboardPayload(), onToast: (text) => toast(text),
    onOpenChange: (open) => $('btn-rhythm-leaderboard')?.classList.toggle('is-open', open),
  });

  function openLeaderboard(filter) {
    state.scaleOpen = false;
    if (state.overlay) closeOverlay();
    if (state.run && state.run.phase === 'playing') pauseRun();
    board.open(filter);
  }

  function finishRun(summary) {
    if (state.booked) return;
    state.booked = true;
    engine.stop();
    engine.playResultFanfare(summary.rank);
    const booking = recordRhythmResult(state.record, summary, { species: state.dancer.species, shopState: state.shop, now: now() });
    save(booking.state);
    commitRewards(booking.starsAwarded, booking.qualifiedShopRewardIds);
    if (summary.cleared && !summary.autoplay) {
      submitLeaderboard('rhythm', leaderboardPayload({ includeWeekly: true, runSummary: summary }), { minIntervalMs: 800 }).catch(() => {});
    }
    if (summary.isFullCombo || summary.isAllPerfect) spawnStageConfettiBurst(34, 40);
    state.result = { summary, booking, analysis: Engine.computeRunTimingAnalysis(summary.hitDeltasMs, state.record.audioOffsetMs) };
    state.appliedCalibration = false;
    state.overlay = 'result';
    if (booking.newlyUnlockedShopMilestones.length) toast(`解锁 3D 桌面奖励：${booking.newlyUnlockedShopMilestones.map((m) => m.name).join('、')}！`, 3400);
    else if (booking.newlyUnlockedAchievements.length) {
      const a = booking.newlyUnlockedAchievements[0];
      toast(`成就解锁：${a.name} +${a.stars}✦`, 3000);
    }
    refreshAll();
  }

  // --- lanes -------------------------------------------------------------------------------------------
  const playable = () => state.run && state.run.phase === 'playing' && !state.run.autoplay;

  // A press raises the run's song time to the audio clock first, so it is judged at the press, not the last frame.
  function pressLane(lane, source) {
    if (!playable() || lane < 0 || lane > 3) return;
    const held = state.sources[lane];
    if (held.has(source)) return;
    if (state.run.activeHoldNoteByLane[lane] && held.size > 0) {
      held.add(source);
      return;
    }
    held.add(source);
    if (!state.muted) engine.unlock();
    const t = engine.getSongTimeMs();
    if (t > state.run.songTimeMs) state.run.songTimeMs = t;
    Engine.handleLanePress(state.run, lane);
    handleEvents(Engine.drainSessionEvents(state.run));
  }

  function releaseLane(lane, source) {
    if (lane < 0 || lane > 3) return;
    const held = state.sources[lane];
    held.delete(source);
    if (held.size === 0 && playable()) {
      const t = engine.getSongTimeMs();
      if (t > state.run.songTimeMs) state.run.songTimeMs = t;
      Engine.handleLaneRelease(state.run, lane);
      handleEvents(Engine.drainSessionEvents(state.run));
    }
  }

  // --- calibration ---------------------------------------------------------------------------------------
  function stopCalibration() {
    if (!state.calibrating) return;
    state.calibrating = false;
    engine.stopCalibrationMetronome();
    $('btn-calibrate').textContent = '跟拍测延迟';
  }

  function calibrationTap() {
    const delta = engine.getNearestCalibrationDeltaMs();
    engine.playEmptyTapSfx(1);
    if (delta === null || Math.abs(delta) > 320) return;
    state.calTaps.push(delta);
    $('btn-calibrate').textContent = `跟拍敲空格 (${state.calTaps.length}/${CALIBRATION_TAPS})`;
    if (state.calTaps.length >= CALIBRATION_TAPS) {
      const offset = Engine.computeCalibrationMedianOffsetMs(state.calTaps);
      stopCalibration();
      engine.setAudioOffsetMs(offset);
      setPrefs({ audioOffsetMs: offset }, { preserveUpdatedAt: true });
      toast(`校准完成：延迟已设为 ${signed(offset)}ms`, 2200);
      refreshWall();
    }
  }

  function startCalibration() {
    state.recordingLane = -1;
    stopCalibration();
    engine.stopPreview();
    state.muted = false;
    engine.setMuted(false);
    state.calTaps = [];
    state.calibrating = true;
    engine.unlock();
    engine.startCalibrationMetronome({ bpm: 100, onBeat: () => {
      const dot = $('cal-beat-dot');
      dot.classList.add('is-lit');
      win.setTimeout(() => dot.classList.remove('is-lit'), 110);
    } });
    $('btn-calibrate').textContent = `跟拍敲空格 (0/${CALIBRATION_TAPS})`;
  }

  // --- keys and pointer ----------------------------------------------------------------------------------
  function closeOverlay() {
    const was = state.overlay;
    state.overlay = null;
    engine.stopPreview();
    if (was && state.run && state.run.phase === 'finished') newRun(state.run.trackId, state.run.difficulty);
    refreshAll();
  }

  function openOverlay(name) {
    if (state.run && state.run.phase === 'playing') pauseRun();
    state.overlay = name;
    if (name === 'wall' && state.wallTab === 'tracks' && !state.muted) engine.startPreviewLoop(state.record.lastTrackId);
    refreshAll();
  }

  function onKeyDown(event) {
    const code = event.code;
    if (state.recordingLane >= 0) {
      event.preventDefault();
      if (event.repeat) return;
      if (code === 'Escape') {
        state.recordingLane = -1;
        refreshWall();
        return;
      }
      const lane = state.recordingLane;
      const r = assignRhythmLaneKey(state.record.keybinds, lane, code);
      if (!r.ok) {
        toast(r.reason);
        return;
      }
      state.recordingLane = -1;
      setPrefs({ keybinds: r.keybinds });
      const label = (i) => formatRhythmKeyLabel(r.keybinds[i]);
      toast(r.swappedLane >= 0 ? `已互换轨道 ${lane + 1}（${label(lane)}）↔ 轨道 ${r.swappedLane + 1}（${label(r.swappedLane)}）` : `轨道 ${lane + 1} 已绑定为 ${label(lane)}`);
      refreshWall();
      return;
    }
    if ((event.ctrlKey || event.metaKey) && scale.handleKeydownZoom(event)) return;
    if (code === 'Escape') {
      event.preventDefault();
      if (state.calibrating) stopCalibration();
      else if (state.countdownMs > 0) { state.countdownMs = 0; engine.setResumeCountdownActive(false); }
      else if (state.overlay || state.scaleOpen || board.isOpen()) { state.scaleOpen = false; board.close(); closeOverlay(); }
      else if (state.run && state.run.phase === 'playing') pauseRun();
      refreshAll();
      return;
    }
    if (code === 'Space' && state.calibrating) {
      event.preventDefault();
      if (!event.repeat) calibrationTap();
      return;
    }
    if (code === 'Tab' || code === 'KeyB') {
      event.preventDefault();
      if (state.overlay === 'wall') closeOverlay();
      else openOverlay('wall');
      return;
    }
    const modifier = event.ctrlKey || event.metaKey || event.altKey;
    if (code === 'KeyM' && !modifier) {
      state.muted = !state.muted;
      engine.setMuted(state.muted);
      if (state.muted) engine.stopPreview();
      refreshBar();
      return;
    }
    if (board.isOpen()) return;
    const lane = resolveLaneFromKeyCode(code, state.record.keybinds);
    if (lane < 0 && !modifier && !state.calibrating && !state.overlay) {
      if (code === 'KeyR') { newRun(state.run.trackId, state.run.difficulty, { autoStart: true }); return; }
      if (code === 'KeyP') { if (state.run.phase === 'playing') pauseRun(); else startOrContinue(); return; }
    }
    if (code === 'Space' && !state.overlay) {
      event.preventDefault();
      if (!event.repeat && ['ready', 'paused', 'finished'].includes(state.run.phase)) startOrContinue();
      return;
    }
    if (lane >= 0 && !event.repeat && playable()) {
      event.preventDefault();
      pressLane(lane, `key:${code}`);
    }
  }

  function onKeyUp(event) {
    for (let lane = 0; lane < 4; lane += 1) if (state.sources[lane].has(`key:${event.code}`)) releaseLane(lane, `key:${event.code}`);
  }

  function cardPoint(event) {
    const rect = canvas.getBoundingClientRect();
    return { x: ((event.clientX - rect.left) / rect.width) * 450, y: ((event.clientY - rect.top) / rect.height) * 310 };
  }

  function onPointerDown(event) {
    if (state.overlay) return;
    state.scaleOpen = false;
    if (['ready', 'paused', 'finished'].includes(state.run.phase)) {
      startOrContinue();
      return;
    }
    if (!playable()) return;
    const p = cardPoint(event);
    const lane = getLaneFromCardPoint(p.x, p.y);
    if (lane < 0) return;
    canvas.setPointerCapture?.(event.pointerId);
    state.pointerLane.set(event.pointerId, lane);
    pressLane(lane, `ptr:${event.pointerId}`);
  }

  function onPointerUp(event) {
    const lane = state.pointerLane.get(event.pointerId);
    if (lane === undefined) return;
    state.pointerLane.delete(event.pointerId);
    releaseLane(lane, `ptr:${event.pointerId}`);
  }

  // --- views -------------------------------------------------------------------------------------------
  const setText = (id, text) => {
    const el = $(id);
    if (el) el.textContent = text;
  };
  const toggle = (id, cls, on) => $(id)?.classList.toggle(cls, Boolean(on));
  const el = (tag, cls, text) => {
    const e = doc.createElement(tag);
    if (cls) e.className = cls;
    if (text !== undefined) e.textContent = text;
    return e;
  };

  function refreshBar() {
    setText('rhy-stars', String(state.shop.stars));
    const run = state.run;
    if (run) setText('rhy-track-label', `${run.track.name} · ${run.difficultyMeta.shortLabel}`);
    setText('rhy-ach-count', `${state.record.unlockedAchievements.length}/18`);
    toggle('btn-rhy-mute', 'is-muted', state.muted);
    setText('btn-rhy-pause', run && run.phase === 'playing' ? 'Ⅱ' : '▶');
    const hint = $('rhy-key-hint');
    if (hint) hint.textContent = `按键：${state.record.keybinds.map(formatRhythmKeyLabel).join(' ')} · 空格开始`;
  }

  function refreshWall() {
    toggle('vinyl-wall', 'is-hidden', state.overlay !== 'wall');
    if (state.overlay !== 'wall') return;
    toggle('wall-tab-tracks', 'is-active', state.wallTab === 'tracks');
    toggle('wall-tab-stage', 'is-active', state.wallTab === 'stage');
    toggle('wall-view-tracks', 'is-hidden', state.wallTab !== 'tracks');
    toggle('wall-view-stage', 'is-hidden', state.wallTab !== 'stage');
    const summary = getRhythmProgressSummary(state.record);
    setText('wall-progress', `${summary.clearedTracks}/8 曲 · ${summary.fcCharts} 全连`);
    $('wall-progress-fill').style.width = `${summary.pct}%`;
    setText('wall-daily', `今日 ${getDailyRhythmStarProgress(state.record, now()).earned}/60✦`);
    const diffs = $('wall-difficulties');
    diffs.replaceChildren(...RHYTHM_DIFFICULTIES.map((d) => {
      const b = el('button', 'pill-btn', d.label);
      b.type = 'button';
      b.dataset.difficulty = d.id;
      b.classList.toggle('is-active', d.id === state.record.lastDifficulty);
      return b;
    }));
    const unlocked = getTrackUnlockMap(state.record);
    $('wall-tracks').replaceChildren(...RHYTHM_TRACKS.map((t) => {
      const open = unlocked[t.id];
      const card = el('button', 'track-card');
      card.type = 'button';
      card.dataset.track = t.id;
      card.disabled = !open;
      const disc = el('span', 'disc');
      disc.style.background = open ? t.vinylColor : '#8c8378';
      const name = el('b', '', `${t.order}. ${t.name}`);
      const sub = el('small', '', open ? `${t.genre} · ${t.bpm} BPM` : t.unlock.label);
      card.append(disc, name, sub);
      const rec = state.record.chartRecords[makeChartKey(t.id, state.record.lastDifficulty)];
      if (rec && rec.clears > 0) {
        card.append(el('span', 'rank-tag', rec.bestRank));
        if (rec.ap || rec.fc) card.append(el('span', 'fc-tag', rec.ap ? 'AP' : 'FC'));
      }
      card.classList.toggle('is-active', t.id === state.record.lastTrackId);
      return card;
    }));
    $('wall-stages').replaceChildren(...RHYTHM_STAGES.map((s) => {
      const open = state.record.unlockedStageIds.includes(s.id);
      const b = el('button', 'stage-btn');
      b.type = 'button';
      b.dataset.stage = s.id;
      b.disabled = !open;
      b.append(el('b', '', s.name), el('small', '', open ? s.subtitle : s.unlockHint));
      b.classList.toggle('is-active', s.id === state.record.selectedStageId);
      return b;
    }));
    $('wall-keycaps').replaceChildren(...state.record.keybinds.map((k, lane) => {
      const cap = el('button', 'keycap', state.recordingLane === lane ? '…' : formatRhythmKeyLabel(k));
      cap.type = 'button';
      cap.dataset.lane = String(lane);
      return cap;
    }));
    setText('wall-key-hint', state.recordingLane >= 0 ? '按新键 · Esc取消' : '点键帽改键');
    $('btn-keys-reset').disabled = state.record.keybinds.join() === DEFAULT_KEYBINDS.join();
    $('wall-presets').replaceChildren(...RHYTHM_KEYBIND_PRESETS.map((p) => {
      const b = el('button', 'pill-btn', p.label);
      b.type = 'button';
      b.dataset.preset = p.id;
      b.classList.toggle('is-active', p.keys.join() === state.record.keybinds.join());
      return b;
    }));
    $('wall-note-styles').replaceChildren(...Object.entries(NOTE_STYLE_NAMES).map(([id, name]) => {
      const b = el('button', 'pill-btn', name);
      b.type = 'button';
      b.dataset.noteStyle = id;
      b.classList.toggle('is-active', state.record.noteStyle === id);
      return b;
    }));
    $('wall-speeds').replaceChildren(...SPEEDS.map((v) => {
      const b = el('button', 'pill-btn', speedLabel(v));
      b.type = 'button';
      b.dataset.speed = String(v);
      b.classList.toggle('is-active', state.record.scrollSpeedMult === v);
      return b;
    }));
    const offset = state.pendingOffset ?? state.record.audioOffsetMs;
    $('offset-slider').value = String(offset);
    setText('offset-value', `${signed(offset)}ms`);
    setText('btn-practice', state.practice ? '0.75x 练习' : '1.0x 原速');
    setText('btn-hitsfx', state.record.hitSfxEnabled ? '打击音 开' : '打击音 关');
    setText('btn-autoplay', state.autoplay ? '自动演示 开' : '自动演示');
  }

  function refreshAchievements() {
    toggle('ach-wall', 'is-hidden', state.overlay !== 'ach');
    if (state.overlay !== 'ach') return;
    const m = computeRhythmMetrics(state.record);
    const ev = evaluateRhythmAchievementsAndMilestones(state.record, state.shop);
    setText('ach-summary', `${state.record.unlockedAchievements.length}/18 · 累计 ${state.record.totalStarsFromRhythm}✦`);
    $('ach-progress-fill').style.width = `${(state.record.unlockedAchievements.length / 18) * 100}%`;
    $('ach-milestones').replaceChildren(...RHYTHM_SHOP_MILESTONES.map((ms) => {
      const done = ev.qualifiedShopRewardIds.includes(ms.rewardId) || state.shop.unlockedIds.includes(ms.rewardId);
      const b = el('button', 'milestone-card');
      b.type = 'button';
      b.dataset.reward = ms.rewardId;
      b.disabled = !done;
      b.append(el('b', '', ms.name), el('small', '', ms.shortDesc), el('span', '', done ? '已入商店' : `${ms.progress(m)}/${ms.targetCount}`));
      return b;
    }));
    const titles = RHYTHM_ACHIEVEMENTS.filter((a) => a.title && state.record.unlockedAchievements.includes(a.id)).map((a) => a.title);
    const bar = $('ach-titles');
    if (!titles.length) bar.replaceChildren(el('span', '', '称号：完成成就即可解锁可佩戴舞台称号'));
    else {
      const none = el('button', 'pill-btn', '不佩戴');
      none.type = 'button';
      none.dataset.title = '';
      bar.replaceChildren(none, ...titles.map((t) => {
        const b = el('button', 'pill-btn', `✦ ${t.label}`);
        b.type = 'button';
        b.dataset.title = t.id;
        b.classList.toggle('is-active', state.record.equippedTitleId === t.id);
        return b;
      }));
    }
    $('ach-grid').replaceChildren(...RHYTHM_ACHIEVEMENTS.map((a) => {
      const done = state.record.unlockedAchievements.includes(a.id);
      const card = el('div', `ach-card${done ? ' is-done' : ''}`);
      card.append(el('b', '', a.name), el('em', '', done ? '已达成' : `+${a.stars}✦`),
        el('small', '', `${a.description}${a.title ? ` · 称号「${a.title.label}」` : ''}`));
      return card;
    }));
  }

  function rewardsLine(summary, booking) {
    if (summary.autoplay) return '自动演示仅供赏舞与看谱，关闭后即可计入成绩与星星奖励。';
    if (!summary.cleared) return '准确率未满 50%，再试一次或切到「轻松」难度热身吧！';
    const parts = [];
    if (booking.dailyStarsAwarded) parts.push(`演出 +${booking.dailyStarsAwarded}✦`);
    if (booking.bonusStarsAwarded) parts.push(`首次突破 +${booking.bonusStarsAwarded}✦`);
    if (booking.achievementStarsAwarded) parts.push(`成就 +${booking.achievementStarsAwarded}✦`);
    if (booking.newlyUnlockedStages.length) parts.push(`解锁舞台「${booking.newlyUnlockedStages.map((s) => s.name).join('、')}」`);
    if (booking.newlyUnlockedShopMilestones.length) parts.push(`解锁 3D 奖励「${booking.newlyUnlockedShopMilestones.map((s) => s.name).join('、')}」`);
    return parts.length ? `本局收获：${parts.join(' · ')}` : '今日演出星星已达 60✦ 上限，仍可继续刷 S+/FC/AP 与成就！';
  }

  function refreshResult() {
    toggle('result-sheet', 'is-hidden', state.overlay !== 'result');
    if (state.overlay !== 'result' || !state.result) return;
    const { summary, booking, analysis } = state.result;
    const rank = RANK_META[summary.rank];
    const rankEl = $('res-rank');
    rankEl.textContent = summary.rank;
    rankEl.style.color = rank.color;
    rankEl.style.background = rank.bg;
    setText('res-track', `${getTrackById(summary.trackId).name} · ${getDifficultyById(summary.difficulty).label}`);
    setText('res-line', `得分 ${summary.score} · 准确率 ${summary.accuracy.toFixed(1)}% · 最大连击 ${summary.maxCombo}`);
    const badges = [];
    if (summary.autoplay) badges.push('自动演示模式');
    else {
      if (summary.isAllPerfect) badges.push('ALL PERFECT');
      else if (summary.isFullCombo) badges.push('FULL COMBO');
      if (booking.newBestScore) badges.push('新纪录');
    }
    $('res-badges').replaceChildren(...badges.map((b) => el('span', 'badge', b)));
    setText('res-perfect', String(summary.perfect));
    setText('res-great', String(summary.great));
    setText('res-good', String(summary.good));
    setText('res-miss', String(summary.miss));
    setText('res-timing', summary.autoplay ? '' : `早 ${analysis.fastCount} · 晚 ${analysis.slowCount} · 均值 ${signed(analysis.meanDeltaMs)}ms`);
    setText('res-rewards', rewardsLine(summary, booking));
    const cal = $('btn-res-calibrate');
    cal.classList.toggle('is-hidden', !analysis.shouldSuggestCalibration || summary.autoplay);
    cal.disabled = state.appliedCalibration;
    cal.textContent = state.appliedCalibration ? '已应用校准 ✓' : `一键校准 ${signed(analysis.recommendedOffsetMs)}ms`;
  }

  function refreshAll() {
    refreshBar();
    refreshWall();
    refreshAchievements();
    refreshResult();
    toggle('rhy-scale-popover', 'is-open', Boolean(state.scaleOpen));
  }

  // --- frame loop ----------------------------------------------------------------------------------------
  function frame(ts) {
    state.rafId = 0;
    const dt = state.lastFrame ? Math.min(MAX_FRAME_MS, ts - state.lastFrame) : 16.67;
    state.lastFrame = ts;
    state.time += dt / 1000;
    const run = state.run;
    if (state.countdownMs > 0) {
      state.countdownMs -= dt;
      const digit = Math.max(1, Math.ceil(state.countdownMs / COUNTDOWN_TICK_MS));
      if (state.countdownMs > 0 && digit !== state.countdownShown) {
        state.countdownShown = digit;
        engine.playCountdownTick(digit);
      }
      if (state.countdownMs <= 0) {
        state.countdownMs = 0;
        engine.setResumeCountdownActive(false);
        Engine.resumeRhythmSession(run);
        engine.resume();
        refreshBar();
      }
    }
    if (run && run.phase === 'playing') {
      Engine.stepRhythmSession(run, engine.getSongTimeMs(), dt);
      handleEvents(Engine.drainSessionEvents(run));
    }
    const title = getRhythmTitleById(state.record.equippedTitleId);
    const ctx = canvas.getContext('2d');
    const k = canvas.width / 450;
    ctx.setTransform(k, 0, 0, k, 0, 0);
    renderRhythmFrame(ctx, {
      run: state.run, stageId: state.record.selectedStageId, dancer: state.dancer, keybinds: state.record.keybinds, noteStyle: state.record.noteStyle,
      speedMult: state.record.scrollSpeedMult, countdown: state.countdownMs > 0 ? state.countdownShown : 0, titleLabel: title ? title.label : '',
      time: state.time, dt, beatPhase: (state.time * 1.6) % 1, scene,
    });
    if (doc.visibilityState !== 'hidden') state.rafId = win.requestAnimationFrame(frame);
  }

  function startLoop() {
    if (!state.rafId) {
      state.lastFrame = 0;
      state.rafId = win.requestAnimationFrame(frame);
    }
  }

  // --- scale, configuration, listeners ---------------------------------------------------------------------
  const scale = createMinigameScaleController({
    baseW: 450, baseH: 310, defaultScale: DEFAULT_SCALE, resetScale: DEFAULT_SCALE,
    initialScale: Number(params.get('scale') ?? config.rhythmScale ?? DEFAULT_SCALE) || DEFAULT_SCALE, isPreview: preview,
    configKey: 'rhythmScale', persistLocalInDesktop: true, invokeCommand: 'set_rhythm_scale', emitEvent: 'rhythm-scale-changed',
    buildEmitPayload: (s, { anchorTopLeft }) => ({ rhythmScale: s, source: 'rhythm', anchorTopLeft }), resizeHandleEl: $('rhythm-resize-handle'), win,
    onScaleApplied: ({ targetScale, renderScale }) => {
      $('rhythm-card').style.setProperty('--rhythm-scale', renderScale.toFixed(4));
      const r = Math.min(2, Math.max(1, win.devicePixelRatio || 1));
      canvas.width = Math.round(450 * r * Math.max(1, renderScale));
      canvas.height = Math.round(310 * r * Math.max(1, renderScale));
      setText('btn-rhy-scale', `${Math.round(targetScale * 100)}%`);
      for (const opt of doc.querySelectorAll('.rhy-scale-opt')) opt.classList.toggle('is-active', Math.abs(Number(opt.dataset.scale) - targetScale) < 0.001);
    },
    onDragStart: () => { state.scaleOpen = false; refreshAll(); },
    onDragEnd: (s, size) => toast(`窗口缩放：${Math.round(s * 100)}% (${size.width}×${size.height})`, 1400),
  });

  function applyConfig(payload) {
    if (!isObject(payload)) return;
    const skin = typeof payload.skin === 'string' && payload.skin ? payload.skin : state.dancer.skin;
    const sameSkin = skin === state.dancer.skin;
    const species = typeof payload.species === 'string' ? payload.species : sameSkin ? state.dancer.species : null;
    const fur = 'customSkinFur' in payload || 'furColor' in payload ? payload.customSkinFur || payload.furColor : sameSkin ? state.dancer.fur : null;
    const before = state.dancer.species;
    state.dancer = resolveAnimalDancerProfile(skin, species, fur);
    if (state.dancer.species !== before) preloadRhythmStageAssets(state.record.selectedStageId, state.dancer);
    if (['soundVolume', 'keySoundVolume', 'mouseSoundVolume'].some((key) => typeof payload[key] === 'number')) {
      engine.setVolume(resolveRhythmMusicVolume(payload));
    }
    if (Number.isFinite(payload.rhythmScale)) scale.syncExternalScale(payload.rhythmScale);
  }

  function takeSynced(payload) {
    if (!isObject(payload)) return;
    const stage = state.record.selectedStageId;
    state.record = reconcileRhythmStates(state.record, payload, { preserveLocalAudioOffset: true });
    writeJson(storage, RHYTHM_STORAGE_KEY, state.record);
    checkShopMilestones();
    if (state.record.selectedStageId !== stage) preloadRhythmStageAssets(state.record.selectedStageId, state.dancer);
    const run = state.run;
    if (!run || run.phase === 'ready' || run.phase === 'finished') {
      applyAudioSettings();
      if (run && run.phase === 'ready' && (run.trackId !== state.record.lastTrackId || run.difficulty !== state.record.lastDifficulty)) newRun(undefined, undefined, { keepOverlayOpen: true });
    }
    refreshAll();
  }

  function bindDom() {
    win.addEventListener('keydown', onKeyDown, { capture: true });
    win.addEventListener('keyup', onKeyUp, { capture: true });
    canvas.addEventListener('pointerdown', onPointerDown);
    canvas.addEventListener('pointerup', onPointerUp);
    canvas.addEventListener('pointercancel', onPointerUp);
    const leave = () => {
      state.recordingLane = -1;
      pauseRun();
      engine.stopPreview();
      stopCalibration();
    };
    win.addEventListener('blur', leave);
    doc.addEventListener('visibilitychange', () => {
      if (doc.visibilityState === 'hidden') leave();
      else startLoop();
    });
    win.addEventListener('pagehide', flushOffset);
    win.addEventListener('beforeunload', () => {
      flushOffset();
      engine.dispose();
      miniSync?.dispose();
      win.cancelAnimationFrame(state.rafId);
    });
    const click = (id, fn) => $(id)?.addEventListener('click', fn);
    click('btn-rhy-wall', () => (state.overlay === 'wall' ? closeOverlay() : openOverlay('wall')));
    click('btn-rhy-ach', () => (state.overlay === 'ach' ? closeOverlay() : openOverlay('ach')));
    click('btn-rhy-pause', () => (state.run.phase === 'playing' ? pauseRun() : startOrContinue()));
    click('btn-rhy-restart', () => newRun(state.run.trackId, state.run.difficulty, { autoStart: true }));
    click('btn-rhy-mute', () => { state.muted = !state.muted; engine.setMuted(state.muted); if (state.muted) engine.stopPreview(); refreshBar(); });
    click('btn-rhy-scale', () => { state.scaleOpen = !state.scaleOpen; refreshAll(); });
    click('btn-rhy-close', closeWindow);
    $('rhy-scale-popover').addEventListener('click', (e) => {
      const opt = e.target.closest('.rhy-scale-opt');
      if (opt) scale.setScale(Number(opt.dataset.scale));
      state.scaleOpen = false;
      refreshAll();
    });
    for (const id of ['btn-wall-close', 'btn-ach-close']) click(id, closeOverlay);
    click('wall-tab-tracks', () => { state.wallTab = 'tracks'; if (!state.muted) engine.startPreviewLoop(state.record.lastTrackId); refreshWall(); });
    click('wall-tab-stage', () => { state.wallTab = 'stage'; engine.stopPreview(); refreshWall(); });
    $('wall-difficulties').addEventListener('click', (e) => {
      const b = e.target.closest('[data-difficulty]');
      if (!b) return;
      setPrefs({ lastDifficulty: b.dataset.difficulty });
      newRun(state.record.lastTrackId, state.record.lastDifficulty, { keepOverlayOpen: true });
    });
    $('wall-tracks').addEventListener('click', (e) => {
      const card = e.target.closest('[data-track]');
      if (!card || card.disabled) return;
      const id = card.dataset.track;
      const current = state.run && state.run.trackId === id && state.run.difficulty === state.record.lastDifficulty;
      setPrefs({ lastTrackId: id, lastDifficulty: state.record.lastDifficulty });
      if (current) startOrContinue();
      else {
        newRun(id, state.record.lastDifficulty, { keepOverlayOpen: true });
        if (!state.muted) engine.startPreviewLoop(id);
      }
    });
    $('wall-stages').addEventListener('click', (e) => {
      const b = e.target.closest('[data-stage]');
      if (!b || b.disabled) return;
      setPrefs({ selectedStageId: b.dataset.stage });
      preloadRhythmStageAssets(state.record.selectedStageId, state.dancer);
      toast(`已切换舞台：${getStageThemeById(b.dataset.stage).name}`, 1500);
      refreshWall();
    });
    $('vinyl-wall').addEventListener('pointerdown', (e) => {
      if (state.recordingLane >= 0 && !e.target.closest('#wall-keys')) {
        state.recordingLane = -1;
        refreshWall();
      }
    });
    $('wall-keycaps').addEventListener('click', (e) => {
      const cap = e.target.closest('[data-lane]');
      if (!cap) return;
      const lane = Number(cap.dataset.lane);
      state.recordingLane = state.recordingLane === lane ? -1 : lane;
      refreshWall();
    });
    click('btn-keys-reset', () => {
      setPrefs({ keybinds: [...DEFAULT_KEYBINDS] });
      toast('已恢复默认按键：DFJK（同时兼容 ← ↓ ↑ →）', 1500);
      refreshAll();
    });
    $('wall-presets').addEventListener('click', (e) => {
      const b = e.target.closest('[data-preset]');
      const preset = b && RHYTHM_KEYBIND_PRESETS.find((p) => p.id === b.dataset.preset);
      if (!preset) return;
      setPrefs({ keybinds: [...preset.keys] });
      toast(`已切换键位预设：${preset.label}`, 1400);
      refreshAll();
    });
    $('wall-note-styles').addEventListener('click', (e) => {
      const b = e.target.closest('[data-note-style]');
      if (!b) return;
      setPrefs({ noteStyle: b.dataset.noteStyle });
      toast(`音符样式：${NOTE_STYLE_NAMES[state.record.noteStyle]}`, 1200);
      refreshWall();
    });
    $('wall-speeds').addEventListener('click', (e) => {
      const b = e.target.closest('[data-speed]');
      if (!b) return;
      setPrefs({ scrollSpeedMult: Number(b.dataset.speed) });
      toast(`下落流速：${speedLabel(state.record.scrollSpeedMult)}`, 1200);
      refreshWall();
    });
    const slider = $('offset-slider');
    slider.addEventListener('input', () => {
      const v = engine.setAudioOffsetMs(Number(slider.value));
      state.pendingOffset = v;
      setText('offset-value', `${signed(v)}ms`);
      win.clearTimeout(state.offsetTimer);
      state.offsetTimer = win.setTimeout(flushOffset, OFFSET_DEBOUNCE_MS);
    });
    slider.addEventListener('change', () => {
      if (state.pendingOffset !== null || Number(slider.value) !== state.record.audioOffsetMs) {
        if (state.pendingOffset === null) state.pendingOffset = engine.setAudioOffsetMs(Number(slider.value));
        flushOffset();
      }
    });
    click('btn-calibrate', () => (state.calibrating ? calibrationTap() : startCalibration()));
    const rebuildIdle = () => { if (state.run.phase !== 'playing') newRun(state.run.trackId, state.run.difficulty, { keepOverlayOpen: true }); };
    click('btn-practice', () => { state.practice = !state.practice; rebuildIdle(); refreshWall(); });
    click('btn-autoplay', () => { state.autoplay = !state.autoplay; rebuildIdle(); refreshWall(); });
    click('btn-hitsfx', () => { setPrefs({ hitSfxEnabled: !state.record.hitSfxEnabled }); applyAudioSettings(); refreshWall(); });
    $('ach-titles').addEventListener('click', (e) => {
      const b = e.target.closest('[data-title]');
      if (!b) return;
      const id = b.dataset.title || null;
      setPrefs({ equippedTitleId: id });
      if (id) toast(`已佩戴舞台称号：${getRhythmTitleById(id).label}`, 1600);
      refreshAchievements();
    });
    $('ach-milestones').addEventListener('click', (e) => {
      const b = e.target.closest('[data-reward]');
      if (!b || b.disabled) return;
      if (inShell) Promise.resolve(Bridge.invoke('open_shop_window')).catch(() => {});
      else toast(`「${b.querySelector('b').textContent}」已在装扮商店解锁！`);
    });
    click('btn-rhythm-leaderboard', () => (board.isOpen() ? board.close() : openLeaderboard()));
    click('btn-result-leaderboard', () => {
      const s = state.result?.summary;
      openLeaderboard(s ? { board: 'chart', track: s.trackId, difficulty: s.difficulty } : undefined);
    });
    click('btn-res-retry', () => newRun(state.run.trackId, state.run.difficulty, { autoStart: true }));
    click('btn-res-tracks', () => {
      state.wallTab = 'tracks';
      newRun(state.run.trackId, state.run.difficulty, { keepOverlayOpen: true });
      openOverlay('wall');
    });
    click('btn-res-close', () => newRun(state.run.trackId, state.run.difficulty));
    click('btn-res-calibrate', () => {
      const offset = state.result.analysis.recommendedOffsetMs;
      engine.setAudioOffsetMs(offset);
      setPrefs({ audioOffsetMs: offset }, { preserveUpdatedAt: true });
      state.appliedCalibration = true;
      toast(`音画偏移已调整至 ${signed(offset)}ms`, 1800);
      refreshResult();
    });
  }

  function closeWindow() {
    flushOffset();
    stopCalibration();
    engine.stopPreview();
    engine.stop();
    if (inShell) Promise.resolve(Bridge.invoke('close_rhythm_overlay')).catch(() => {});
    else win.close();
  }

  async function start() {
    const stage = params.get('stage');
    if (stage && RHYTHM_STAGES.some((s) => s.id === stage)) state.record = { ...state.record, selectedStageId: stage };
    applyConfig(config);
    applyAudioSettings();
    preloadRhythmStageAssets(state.record.selectedStageId, state.dancer);
    if (preview) doc.body.classList.add('preview-mode');
    newRun(state.record.lastTrackId, state.record.lastDifficulty);
    scale.syncUi();
    bindDom();
    if (inShell) {
      miniSync = Bridge.createMiniWindowSync({
        listeners: {
          'pet-state': (e) => applyConfig(e && e.payload),
          'config-updated': (e) => applyConfig(e && e.payload),
          'shop-state-updated': (e) => {
            if (!isObject(e && e.payload)) return;
            state.shopEventSeen = true;
            state.shop = sanitizeShopState(e.payload);
            refreshBar();
          },
          'rhythm-state-synced': (e) => takeSynced(e && e.payload),
          'rhythm-scale-changed': (e) => {
            const p = e && e.payload;
            if (isObject(p) && p.source !== 'rhythm' && Number.isFinite(p.rhythmScale)) scale.syncExternalScale(p.rhythmScale);
          },
        },
        dragEl: $('rhy-drag'),
        onAfterListen: async () => {
          try {
            const text = await Bridge.invoke('load_rhythm_state');
            if (typeof text === 'string' && text) {
              state.record = reconcileRhythmStates(state.record, JSON.parse(text));
              writeJson(storage, RHYTHM_STORAGE_KEY, state.record);
              applyAudioSettings();
              preloadRhythmStageAssets(state.record.selectedStageId, state.dancer);
              if (state.run.phase === 'ready' && (state.run.trackId !== state.record.lastTrackId || state.run.difficulty !== state.record.lastDifficulty)) newRun();
            }
          } catch {
            // an unreadable file leaves the record as it is
          }
          try {
            const shopText = await Bridge.invoke('load_shop_state');
            if (!state.shopEventSeen && typeof shopText === 'string' && shopText) state.shop = sanitizeShopState(JSON.parse(shopText));
          } catch {
            // the pet window sends the shop state too
          }
          checkShopMilestones();
          refreshAll();
        },
        onAfterRequest: () => { win.setTimeout(() => scale.reconcileNativeWindowSize(), 120); },
      });
      await miniSync.start();
    } else {
      checkShopMilestones();
      refreshAll();
    }
    startLoop();
  }

  return {
    start,
    get run() { return state.run; },
    get record() { return state.record; },
    get shop() { return state.shop; },
    state, engine, pressLane, releaseLane, newRun, startOrContinue, leaderboard: board,
  };
}

export { createRhythmPage };
