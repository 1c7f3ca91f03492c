// The pet page's runtime helpers for the pointer: what a press hits by mode, what a tap does for every
// species' prop, the gesture hold, and the state machine for a skin.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  samplePetStageHits, executePetTapAction, armGestureHoldTimer, loadStateMachineKinds, createStateMachineForSkin, ensureStateMachineForSkin,
  SPECIES_STATE_MACHINES,
} from '../../../frontend-dist/src/ui/petRuntimeShared.js?v=12';
import { createGestureState } from '../../../frontend-dist/src/engine/gestureLogic.js?v=1';
import { FORWARDED_OPERATIONS } from '../../../frontend-dist/src/engine/petRenderer.js?v=1';
import { createFakeLoop } from '../engine/fakeTimers.mjs';

// A renderer whose hit tests answer `hits` (name → value) and which records every poke.
function fakeRenderer(hits = {}) {
  const pokes = [];
  const r = { pokes };
  for (const name of FORWARDED_OPERATIONS) {
    if (name.startsWith('hitTest')) r[name] = () => hits[name] ?? (name === 'hitTestHead' || name === 'hitTestCheeks' ? 0 : false);
    else r[name] = (...args) => { pokes.push(name); return hits[`${name}Answer`] ?? true; };
  }
  return r;
}

function fakeSm(mode = 'awake') {
  const log = [];
  const rec = (name, answer) => (...args) => { log.push([name, ...args.slice(0, -1)]); return answer; };
  return {
    mode, log, wake: rec('wake'), refreshBreakActivity: () => log.push(['refreshBreakActivity']), acknowledgeBreak: () => log.push(['acknowledgeBreak']),
    petHeadTap: (side) => { log.push(['petHeadTap', side]); return { outcome: 'happy' }; }, triggerBellyRub: () => { log.push(['triggerBellyRub']); return true; },
    triggerTailPoke: () => log.push(['triggerTailPoke']), triggerSpeciesAct: (act) => { log.push(['triggerSpeciesAct', act]); return true; },
    keyDown: (code) => log.push(['keyDown', code]), keyUp: (code) => log.push(['keyUp', code]), snatchFireflyNow: () => { log.push(['snatchFireflyNow']); return true; },
  };
}

test('hits are gated by the mode: break props only in the break, the belly group neither asleep nor on break', () => {
  const all = {
    hitTestSleepBody: true, hitTestMouse: true, hitTestCorgiButt: true, hitTestSeedBowl: true, hitTestHamsterWheel: true, hitTestChinchillaBelly: true,
    hitTestSheepWool: true, hitTestCheeks: 1, hitTestHead: -1, hitTestKeyboard: true, hitTestKey: { code: 'KeyA' }, hitTestAnySolid: true,
  };
  const cases = [
    ['awake', { sleepBody: false, corgiButt: false, seedBowl: false, chinchillaBelly: true, sheepWool: true, cheeks: 1, head: -1, key: { code: 'KeyA' } }],
    ['sleepy', { sleepBody: true, corgiButt: false, chinchillaBelly: false, cheeks: 0, key: null }],
    ['break_reminder', { corgiButt: true, seedBowl: true, hamsterWheel: false, chinchillaBelly: false, sheepWool: false, cheeks: 0 }],
  ];
  for (const [mode, want] of cases) {
    const h = samplePetStageHits(fakeRenderer(all), { mode }, 10, 10, 'spider');
    for (const [k, v] of Object.entries(want)) assert.deepEqual(h[k], v, `${mode}: ${k}`);
    assert.equal(h.hasAnyHit, true, mode);
  }
  const tail = samplePetStageHits(fakeRenderer({ hitTestTail: true, hitTestInteractivePart: { act: 'lick' } }), { mode: 'awake' }, 1, 1);
  assert.equal(tail.tail, true);
  assert.equal(tail.part, null, 'no part once the tail is hit');
  const onlyMouse = samplePetStageHits(fakeRenderer({ hitTestMouse: true }), { mode: 'awake' }, 1, 1);
  assert.equal(onlyMouse.hasAnyHit, false, 'the desk mouse alone is no press on the pet');
  const spider = samplePetStageHits(fakeRenderer({ hitTestKeyboard: true }), { mode: 'break_reminder' }, 1, 1, 'spider');
  assert.equal(spider.spiderDeskBreak, true);
  assert.equal(spider.hasAnyHit, false, 'the desk break alone is no press on the pet');
});

test('a tap pokes each species prop through the renderer host, first match wins', () => {
  const rows = [
    ['break_reminder', { seedBowl: true, hamsterWheel: true }, 'pokeSeedBowl', 'refreshBreakActivity'],
    ['break_reminder', { hamsterWheel: true }, 'pokeHamsterWheel', 'refreshBreakActivity'],
    ['break_reminder', { corgiButt: true, rubberDuck: true }, 'pokeCorgiButt', 'refreshBreakActivity'],
    ['break_reminder', { yarnBall: true }, 'pokeYarnBall', 'refreshBreakActivity'],
    ['break_reminder', { rubberDuck: true }, 'pokeRubberDuck', 'refreshBreakActivity'],
    ['break_reminder', { chinchillaUmbrella: true }, 'pokeChinchillaUmbrella', 'refreshBreakActivity'],
    ['break_reminder', { sheepCloud: true }, 'pokeSheepCloud', 'refreshBreakActivity'],
    ['break_reminder', { firefly: true, head: 1 }, null, 'snatchFireflyNow'],
    ['break_reminder', { cornerWeb: true }, 'pokeCornerWeb', null],
    ['break_reminder', { spiderDeskBreak: true }, null, 'acknowledgeBreak'],
    ['awake', { belly: true, head: 1 }, 'triggerPetImpact', 'triggerBellyRub'],
    ['awake', { cheeks: 1, head: 1 }, 'pokeCheeks', null],
    ['awake', { chinchillaBelly: true }, 'pokeChinchillaBelly', null],
    ['awake', { sheepWool: true, head: 1 }, 'pokeSheepWool', null],
    ['awake', { head: 1 }, 'triggerPetImpact', 'petHeadTap'],
    ['awake', { tail: true }, null, 'triggerTailPoke'],
    ['awake', { part: { act: 'lick', meta: { side: 'L' } } }, null, 'triggerSpeciesAct'],
    ['sleepy', { sleepBody: true, head: 1 }, null, 'wake'],
  ];
  for (const [mode, hits, poke, smCall] of rows) {
    const r = fakeRenderer();
    const sm = fakeSm(mode);
    const sounds = [];
    executePetTapAction(hits, {
      stateMachine: sm, renderer: r, species: 'sheep', x: 5, y: 6, now: 100,
      playPetBoop: () => sounds.push('boop'), playWebPluck: () => sounds.push('pluck'), playSpeciesInteractSound: (sp, act) => sounds.push(act),
    });
    const label = `${mode} ${Object.keys(hits).join('+')}`;
    assert.deepEqual(r.pokes, poke ? [poke] : [], `${label}: renderer`);
    assert.deepEqual(sm.log.map((l) => l[0]), smCall ? [smCall] : [], `${label}: state machine`);
    if (poke === 'pokeCornerWeb') assert.deepEqual(sounds, ['pluck'], 'the web plucks when it reacted');
  }
});

test('a chinchilla belly poke that becomes a drum starts the drum act; a desk key is pressed for 105 ms', () => {
  const r = fakeRenderer({ pokeChinchillaBellyAnswer: { handled: true, upgradedToDrum: true } });
  const sm = fakeSm();
  const sounds = [];
  executePetTapAction({ chinchillaBelly: true }, { stateMachine: sm, renderer: r, species: 'chinchilla', now: 0, playSpeciesInteractSound: (sp, act) => sounds.push(`${sp}:${act}`) });
  assert.deepEqual(sm.log, [['triggerSpeciesAct', 'belly_drum']]);
  assert.deepEqual(sounds, ['chinchilla:belly_drum']);

  const loop = createFakeLoop();
  const keys = fakeSm();
  executePetTapAction({ key: { code: 'KeyQ', label: 'Q' } }, { stateMachine: keys, renderer: fakeRenderer(), now: 0, timers: loop });
  loop.advance(104);
  assert.deepEqual(keys.log.map((l) => l.join(':')), ['keyDown:KeyQ']);
  loop.advance(1);
  assert.deepEqual(keys.log.map((l) => l[0]), ['keyDown', 'keyUp']);
});

test('the gesture hold: grab cursor and the key under the press held, unless the gesture moved on or it is a head', () => {
  const loop = createFakeLoop();
  const cursors = [];
  const pressed = [];
  const deps = { timers: loop, holdMs: 110, setCursor: (c) => cursors.push(c), mode: () => 'awake', pressKey: (code) => pressed.push(code) };
  const g = createGestureState(10, 10, 0, { hits: { key: { code: 'KeyJ', label: 'J' } } });
  armGestureHoldTimer(g, { ...deps, isCurrent: (x) => x === g });
  loop.advance(109);
  assert.deepEqual(pressed, []);
  loop.advance(1);
  assert.deepEqual([g.holdReady, g.keyPressedCode, cursors], [true, 'KeyJ', ['grab']]);
  const head = createGestureState(10, 10, 0, { hits: { key: { code: 'KeyJ' }, head: 1 } });
  armGestureHoldTimer(head, { ...deps, isCurrent: () => true });
  const gone = createGestureState(10, 10, 0, { hits: { key: { code: 'KeyK' } } });
  armGestureHoldTimer(gone, { ...deps, isCurrent: () => false });
  loop.advance(200);
  assert.deepEqual(pressed, ['KeyJ'], 'no key for a head press or a gesture that is over');
  assert.equal(gone.holdReady, false);
});

test('the state machine factory: the pet machine for every species without its own; the same machine keeps a skin change', async () => {
  await loadStateMachineKinds();
  const sm = createStateMachineForSkin({ skin: 'ink_spider', species: 'spider', config: {}, callbacks: {}, now: 0 });
  assert.deepEqual([sm.machineKind, sm.constructor.name], ['pet', 'PetStateMachine']);
  const told = [];
  const same = ensureStateMachineForSkin(sm, { skin: 'liquid_black', species: 'cat', onReplaced: () => told.push('replaced') });
  assert.equal(same, sm, 'the same kind keeps its machine');
  assert.deepEqual(told, []);
});

test('the frog gets its own machine; a switch to or from it carries the running state, disposes the old machine and tells the renderer', async () => {
  await loadStateMachineKinds();
  assert.ok(Object.hasOwn(SPECIES_STATE_MACHINES, 'frog'));
  const cat = createStateMachineForSkin({ skin: 'liquid_black', species: 'cat', config: {}, callbacks: {}, now: 0 });
  cat.todayKeystrokes = 321;
  cat.pomoPhase = 'focus';
  let disposed = 0;
  cat.dispose = () => { disposed += 1; };
  const renderer = { machines: [], setStateMachine(m) { this.machines.push(m); } };
  const told = [];
  const frog = ensureStateMachineForSkin(cat, { skin: 'moss_mochi', species: 'frog', config: {}, callbacks: {}, now: 10, renderer, onReplaced: (next, old) => told.push([next, old]) });
  assert.deepEqual([frog.machineKind, frog.constructor.name, typeof frog.strikeTongue], ['frog', 'FrogStateMachine', 'function']);
  assert.deepEqual([frog.todayKeystrokes, frog.pomoPhase, disposed], [321, 'focus', 1], 'state carried over, the old machine disposed');
  assert.deepEqual([renderer.machines, told], [[frog], [[frog, cat]]]);
  const back = ensureStateMachineForSkin(frog, { skin: 'golden_hamster', species: 'hamster', config: {}, callbacks: {}, now: 20, renderer });
  assert.deepEqual([back.machineKind, back.todayKeystrokes, back.tongue], ['pet', 321, undefined]);
});
