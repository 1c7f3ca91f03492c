// Snow on the pet: when the accessory handle makes the cap, where the lumps lie (on the crown, on a hat, on the
// ears and shoulders), how they grow and melt, what a shed sends to the keyboard, and that disposal frees all.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { THREE, A, ENGINE } from './accessoryHarness.mjs';

const { createHeadSnowCap3D } = await import(`${ENGINE}/headSnow3D.js?v=1`);
const Snow = await import(`${ENGINE}/petSnowHead.js?v=1`);
const { buildDeskKeyboard3D, applyDeskKeyboardLayout3D } = await import(`${ENGINE}/deskKeyboard3D.js?v=1`);

// A small pet behind a real desk keyboard: body, head (cat head radii) with the shop head group, two ears.
function makePet(T = THREE, { ears = true, board = true } = {}) {
  const scene = new T.Scene();
  const body = new T.Mesh(new T.SphereGeometry(0.8, 20, 14), new T.MeshBasicMaterial());
  body.name = 'body';
  body.position.y = 1.1;
  body.scale.set(1, 1.1, 0.8);
  const head = new T.Group();
  head.position.set(0, 2.3, 0.05);
  const headMesh = new T.Mesh(new T.SphereGeometry(1, 24, 16), new T.MeshBasicMaterial());
  headMesh.scale.set(0.88, 0.68, 0.72);
  const headGroup = new T.Group();
  headGroup.name = 'shopHead';
  head.add(headMesh, headGroup);
  const earGroups = [];
  if (ears) {
    for (const s of [-1, 1]) {
      const g = new T.Group();
      g.position.set(0.44 * s, 0.5, -0.04);
      const cone = new T.Mesh(new T.ConeGeometry(0.2, 0.42, 10), new T.MeshBasicMaterial());
      cone.position.y = 0.18;
      g.add(cone);
      head.add(g);
      earGroups.push(g);
    }
  }
  scene.add(body, head);
  let desk = null;
  let kbRig = null;
  if (board) {
    desk = new T.Group();
    kbRig = buildDeskKeyboard3D({ THREE: T, board: desk });
    applyDeskKeyboardLayout3D(kbRig, {});
    scene.add(desk);
  }
  scene.updateMatrixWorld(true);
  return { scene, body, head, headMesh, headGroup, earGroups, board: desk, kbRig };
}

const ZONE_NAMES = ['head', 'earL', 'earR', 'shoulderL', 'shoulderR', 'upperBack'];
const stateOf = (level, extra = {}) => ({
  zones: { head: level, earL: level, earR: level, shoulderL: level, shoulderR: level, upperBack: level, keyboard: 0 },
  level, burstSeq: 0, dragShedSeq: 0, fallingActive: level > 0, snowActive: level > 0, ...extra,
});

function makeCap(pet, extra = {}) {
  const deposits = [];
  let r = 0.41;
  const cap = createHeadSnowCap3D(THREE, {
    species: 'cat', headGroup: pet.headGroup, headphoneModels: {}, earGroups: pet.earGroups, bodyMesh: pet.body, board: pet.board,
    kbRig: pet.kbRig, onKeyboardDeposit: (d) => deposits.push({ ...d }), rng: () => (r = (r * 9301 + 49297) % 233280 / 233280), ...extra,
  });
  let now = 1000;
  const run = (seconds, state, reduce = false) => {
    for (let t = 0; t < seconds; t += 1 / 60) cap.update((now += 1000 / 60), state, reduce);
  };
  return { cap, deposits, run };
}

// World positions of the instances drawn by the cap's parts whose name starts with `prefix`.
function drawnLumps(root, prefix) {
  const out = [];
  const m = new THREE.Matrix4();
  root.updateMatrixWorld(true);
  root.traverse((o) => {
    if (!o.isInstancedMesh || !o.name.startsWith(prefix) || !o.name.endsWith('Body') || !o.visible) return;
    for (let i = 0; i < o.count; i += o.userData.perLump || 1) {
      o.getMatrixAt(i, m);
      out.push(new THREE.Vector3().setFromMatrixPosition(m.premultiply(o.matrixWorld)));
    }
  });
  return out;
}

test('the accessory handle makes the snow only when snow is wanted, each reason alone enough', () => {
  const idle = stateOf(0, { fallingActive: false, snowActive: false });
  const rows = [
    ['nothing', {}, false],
    ...ZONE_NAMES.concat('keyboard').map((zone) => [`zone ${zone}`, { zones: { ...idle.zones, [zone]: 0.002 } }, true]),
    ['a zone at exactly 0.001', { zones: { ...idle.zones, head: 0.001 } }, false],
    ['falling', { fallingActive: true }, true],
    ['active', { snowActive: true }, true],
    ['level', { level: 0.002 }, true],
    ['burst grown', { burstSeq: 4 }, true],
    ['drag shed grown', { dragShedSeq: 2 }, true],
  ];
  for (const [name, patch, made] of rows) {
    const pet = makePet();
    const handle = A.mountShopAccessories('cat', {
      headGroup: pet.headGroup, headphoneModels: {}, bodyMesh: pet.body, earGroups: pet.earGroups, board: pet.board, kbRig: pet.kbRig, lazy: true,
    });
    // The handle first sees sequences 3 and 1: only growth past them counts.
    Snow.publishActiveSnowHead({ ...idle, burstSeq: 3, dragShedSeq: 1 }, null);
    handle.update(1000);
    assert.equal(handle.getSnowDebug().cap, null, `${name}: nothing before`);
    Snow.publishActiveSnowHead({ ...idle, burstSeq: 3, dragShedSeq: 1, ...patch }, null);
    handle.update(1016);
    const dbg = handle.getSnowDebug();
    assert.equal(dbg.cap !== null, made, `${name}: cap`);
    assert.equal(dbg.ridge !== null, made, `${name}: keyboard snow`);
    // Once made it is updated every frame, wanted or not.
    Snow.publishActiveSnowHead({ ...idle, zones: { ...idle.zones, head: 0.5 }, level: 0.5 }, null);
    handle.update(1032);
    if (made) assert.equal(handle.getSnowDebug().cap.levels.head, 0.5, `${name}: updated`);
    handle.dispose();
  }
  const off = makePet();
  const handle = A.mountShopAccessories('cat', { headGroup: off.headGroup, headphoneModels: {}, enableDesktopSnow: false, board: off.board, kbRig: off.kbRig });
  Snow.publishActiveSnowHead(stateOf(1), null);
  handle.update(1000);
  assert.deepEqual(handle.getSnowDebug(), { cap: null, ridge: null, ridgeBounds: null }, 'desktop snow off: nothing');
  const noBoard = makePet(THREE, { board: false });
  const bare = A.mountShopAccessories('cat', { headGroup: noBoard.headGroup, headphoneModels: {} });
  bare.update(1000);
  assert.ok(bare.getSnowDebug().cap && bare.getSnowDebug().ridge === null, 'without a board: the cap, no keyboard snow');
  Snow.publishActiveSnowHead(null, null);
});

test('lumps lie on the crown, on a worn hat rather than in it, on the ears and on the shoulders, growing with the level', () => {
  const pet = makePet();
  const { cap, run } = makeCap(pet);
  run(0.1, stateOf(0.25));
  const light = cap.getDebugState();
  run(0.1, stateOf(1));
  const full = cap.getDebugState();
  for (const zone of ZONE_NAMES) {
    assert.ok(full.lumps[zone] >= 2, `${zone} drawn at full level: ${full.lumps[zone]}`);
    assert.ok(light.lumps[zone] <= full.lumps[zone], `${zone}: no more lumps in light snow`);
  }
  assert.ok(light.lumps.head < full.lumps.head, 'a light crown has fewer lumps');
  const headTop = pet.head.position.y + 0.68;
  const crown = drawnLumps(pet.scene, 'head');
  assert.ok(crown.every((p) => p.y > pet.head.position.y + 0.68 * 0.45 && p.y < headTop + 0.2), `crown lumps on the crown: ${crown.map((p) => p.y.toFixed(2))}`);
  const earTop = pet.head.position.y + 0.5 + 0.18 + 0.21;
  const ears = drawnLumps(pet.scene, 'ear');
  assert.ok(ears.length >= 4 && ears.every((p) => Math.abs(p.y - earTop) < 0.2), `ear lumps at the ear tips: ${ears.map((p) => p.y.toFixed(2))}`);
  const shoulders = drawnLumps(pet.scene, 'body');
  const bodyTop = 1.1 + 0.88;
  assert.ok(shoulders.every((p) => p.y > 1.1 && p.y < bodyTop + 0.15), 'shoulder lumps on the body');
  assert.ok(shoulders.some((p) => p.x < -0.2) && shoulders.some((p) => p.x > 0.2), 'on both shoulders');

  // A hat worn on the head: the crown snow moves onto it once the change settled.
  const hat = new THREE.Mesh(new THREE.CylinderGeometry(0.5, 0.55, 0.4, 16), new THREE.MeshBasicMaterial());
  hat.position.y = 0.82;
  pet.headGroup.add(hat);
  run(1.2, stateOf(1));
  const hatTop = pet.head.position.y + 0.82 + 0.2;
  const onHat = drawnLumps(pet.scene, 'head');
  const over = onHat.filter((p) => Math.hypot(p.x, p.z - 0.05) < 0.45);
  assert.ok(over.length >= 3 && over.every((p) => p.y >= hatTop - 0.02), `on the hat, not in it: ${over.map((p) => p.y.toFixed(2))} vs ${hatTop}`);

  // Melting: the level falls, the lumps shrink away.
  run(0.1, stateOf(0.2));
  assert.ok(cap.getDebugState().lumps.head < full.lumps.head, 'fewer lumps as it melts');
  run(0.1, stateOf(0));
  assert.deepEqual(Object.values(cap.getDebugState().lumps), [0, 0, 0, 0, 0, 0], 'melted away');
  assert.equal(drawnLumps(pet.scene, '').length, 0, 'nothing drawn');
});

test('a species without ears has no ear snow; the place is found again only when what it wears changes', () => {
  const pet = makePet(THREE, { ears: false });
  const { cap, run } = makeCap(pet, { species: 'frog', earGroups: [] });
  run(2, stateOf(1));
  const d = cap.getDebugState();
  assert.equal(d.lumps.earL + d.lumps.earR, 0);
  assert.ok(d.lumps.head > 0 && d.lumps.shoulderL > 0);
  assert.deepEqual(d.parts.map((p) => p.name), ['head', 'body']);
  assert.equal(d.finds, 1, 'steady snow: found once');
  const scarf = new THREE.Mesh(new THREE.TorusGeometry(0.3, 0.1, 8, 16), new THREE.MeshBasicMaterial());
  pet.headGroup.add(scarf);
  run(0.5, stateOf(1));
  assert.equal(cap.getDebugState().finds, 1, 'not while the change settles');
  run(0.6, stateOf(1));
  assert.equal(cap.getDebugState().finds, 2, 'again once settled');
  run(1, stateOf(1, { asleep: true }));
  assert.equal(cap.getDebugState().finds, 3, 'falling asleep moves the snow to the sleeping body');
});

test('the shoulder snow moves onto the body the pet sleeps in in the frame it falls asleep, and back as it wakes', () => {
  const pet = makePet();
  // The body it sleeps in: lower, wider and further back, shown only while asleep.
  const sleepBody = new THREE.Mesh(new THREE.SphereGeometry(0.9, 20, 14), new THREE.MeshBasicMaterial());
  sleepBody.name = 'sleepBody';
  sleepBody.position.set(0.2, 0.7, -0.3);
  sleepBody.scale.set(1.3, 0.6, 1);
  sleepBody.visible = false;
  pet.scene.add(sleepBody);
  pet.scene.updateMatrixWorld(true);
  const { cap, run } = makeCap(pet, { getSleepBodyMesh: () => sleepBody });
  const frame = (asleep) => {
    sleepBody.visible = asleep;
    pet.body.visible = !asleep;
    run(1 / 60, stateOf(1, { asleep }));
    const part = cap.getDebugState().parts.find((p) => p.name === 'body');
    return { on: part.parent, ys: drawnLumps(pet.scene, 'body').map((p) => p.y) };
  };
  run(0.5, stateOf(1));
  // Between the middle and just over the top of each body (the awake one reaches 1.98, the sleeping one 1.24).
  const awake = [1.1, 2.1];
  const sleeping = [0.7, 1.35];
  const lying = (ys, [lo, hi]) => ys.length >= 6 && ys.every((y) => y > lo && y < hi);
  for (let round = 0; round < 2; round += 1) {
    const slept = frame(true);
    assert.equal(slept.on, 'sleepBody', `round ${round}: on the sleeping body at once`);
    assert.ok(lying(slept.ys, sleeping), `round ${round}: lumps on its top: ${slept.ys.map((y) => y.toFixed(2))}`);
    const woke = frame(false);
    assert.equal(woke.on, 'body', `round ${round}: back on the body at once`);
    assert.ok(lying(woke.ys, awake), `round ${round}: lumps on the shoulders: ${woke.ys.map((y) => y.toFixed(2))}`);
  }
});

test('a shed throws the snow off; each clump that lands on the keyboard is reported once, x on the board', () => {
  const pet = makePet();
  const { cap, deposits, run } = makeCap(pet);
  run(0.2, stateOf(1));
  const onPet = Object.values(cap.getDebugState().lumps).reduce((a, b) => a + b, 0);
  run(1 / 60, stateOf(0, { burstSeq: 1, dragShedSeq: 1, lastShakeReason: 'drag_shake' }));
  const flying = cap.getDebugState();
  assert.ok(flying.particles >= 20, `clumps and flakes fly: ${flying.particles}`);
  assert.deepEqual(Object.values(flying.lumps), [0, 0, 0, 0, 0, 0], 'nothing left on the pet');
  assert.equal(deposits.length, 0, 'nothing lands at once');
  run(3, stateOf(0, { burstSeq: 1, dragShedSeq: 1 }));
  assert.equal(cap.getDebugState().particles, 0, 'all landed or gone');
  assert.ok(deposits.length >= 6, `clumps landed on the keyboard: ${deposits.length}`);
  const base = pet.kbRig.boardBase;
  base.geometry.computeBoundingBox();
  const bb = base.geometry.boundingBox.clone().applyMatrix4(base.matrix);
  for (const d of deposits) {
    assert.ok(d.x >= bb.min.x && d.x <= bb.max.x, `x ${d.x} on the board ${bb.min.x}..${bb.max.x}`);
    assert.ok(d.amount > 0 && d.amount <= 0.12);
  }
  assert.ok(deposits.length <= onPet, `each clump reported once at most: ${deposits.length} of ${onPet} lumps`);
  const first = deposits.length;
  run(2, stateOf(0, { burstSeq: 1, dragShedSeq: 1 }));
  assert.equal(deposits.length, first, 'no more without a new shed');
  // A second snowfall and a burst alone (a shake-off without a drag) sheds as well.
  run(0.2, stateOf(0.8, { burstSeq: 1, dragShedSeq: 1 }));
  run(3, stateOf(0, { burstSeq: 2, dragShedSeq: 1 }));
  assert.ok(deposits.length > first, 'the next shed lands too');
  // Snow cleared by the user flies off but leaves the keyboard alone.
  const before = deposits.length;
  run(0.2, stateOf(1, { burstSeq: 2, dragShedSeq: 1 }));
  run(3, stateOf(0, { burstSeq: 3, dragShedSeq: 1, lastShakeReason: 'clear' }));
  assert.equal(deposits.length, before, 'a clear deposits nothing');
});

test('shed while the desk is put away (the pet dragged or asleep), the snow still lands where the keyboard lies', () => {
  for (const hide of [(b) => { b.visible = false; }, (b) => b.scale.setScalar(0), (b) => { b.scale.setScalar(0.3); b.visible = false; }]) {
    const pet = makePet();
    const { deposits, run } = makeCap(pet);
    run(0.2, stateOf(1));
    hide(pet.board);
    pet.scene.updateMatrixWorld(true);
    run(3, stateOf(0, { burstSeq: 1, dragShedSeq: 1, lastShakeReason: 'drag_shake' }));
    assert.ok(deposits.length >= 6, `landed: ${deposits.length}`);
    assert.ok(deposits.every((d) => Number.isFinite(d.x) && d.x > -1.5 && d.x < 2), JSON.stringify(deposits.map((d) => d.x)));
  }
});

test('the keyboard ridge grows where the pet\'s snow fell', () => {
  const pet = makePet();
  const handle = A.mountShopAccessories('cat', {
    headGroup: pet.headGroup, headphoneModels: {}, bodyMesh: pet.body, earGroups: pet.earGroups, board: pet.board, kbRig: pet.kbRig,
  });
  let now = 1000;
  const frames = (seconds, s) => {
    for (let t = 0; t < seconds; t += 1 / 60) {
      Snow.publishActiveSnowHead(s, null);
      handle.update((now += 1000 / 60));
    }
  };
  const on = (level, extra) => stateOf(level, { snowActive: true, fallingActive: true, snowAccumulate: true, ...extra, zones: { ...stateOf(level).zones, keyboard: 0.1 } });
  frames(0.3, on(1));
  frames(1.5, on(1));
  const before = handle.getSnowDebug().ridge;
  frames(3, on(0, { burstSeq: 1, dragShedSeq: 1, lastShakeReason: 'drag_shake' }));
  const after = handle.getSnowDebug().ridge;
  const grew = after.map((h, i) => h - before[i]);
  assert.ok(Math.max(...grew) > 0.15, `columns grew: ${grew.map((g) => g.toFixed(2))}`);
  const n = grew.length;
  const middle = grew.slice(Math.floor(n / 4), Math.ceil((3 * n) / 4)).reduce((a, b) => a + b, 0);
  const ends = grew.reduce((a, b) => a + b, 0) - middle;
  assert.ok(middle > ends, 'mostly under the pet');
  handle.dispose();
  Snow.publishActiveSnowHead(null, null);
});

test('shed snow that misses the keyboard adds nothing to its ridge', () => {
  const rows = [
    ['under the pet', () => {}, false, true],
    ['beside the pet', (desk) => { desk.position.x = 4; }, false, false],
    ['beside the pet on the other side', (desk) => { desk.position.x = -4.5; }, false, false],
    ['behind the pet', (desk) => { desk.position.z = -3; }, false, false],
    ['out of reach in front', (desk) => { desk.position.z = 2.2; }, false, false],
    ['under the pet, reduced motion', () => {}, true, true],
    ['beside the pet, reduced motion', (desk) => { desk.position.x = 4; }, true, false],
  ];
  for (const [name, place, reduce, lands] of rows) {
    const pet = makePet();
    place(pet.board);
    pet.scene.updateMatrixWorld(true);
    const handle = A.mountShopAccessories('cat', {
      headGroup: pet.headGroup, headphoneModels: {}, bodyMesh: pet.body, earGroups: pet.earGroups, board: pet.board, kbRig: pet.kbRig,
    });
    let now = 1000;
    const frames = (seconds, s) => {
      for (let t = 0; t < seconds; t += 1 / 60) {
        Snow.publishActiveSnowHead(s, null);
        handle.update((now += 1000 / 60), reduce);
      }
    };
    const on = (level, extra) => stateOf(level, { snowActive: true, fallingActive: true, snowAccumulate: true, ...extra });
    frames(1, on(1));
    const before = handle.getSnowDebug().ridge;
    frames(3, on(0, { burstSeq: 1, dragShedSeq: 1, lastShakeReason: 'drag_shake' }));
    const grew = handle.getSnowDebug().ridge.map((h, i) => h - before[i]);
    const most = Math.max(...grew);
    if (lands) assert.ok(most > 0.1, `${name}: the ridge grew: ${grew.map((g) => g.toFixed(2))}`);
    else assert.ok(most < 1e-9, `${name}: nothing added: ${grew.map((g) => g.toFixed(3))}`);
    handle.dispose();
  }
  Snow.publishActiveSnowHead(null, null);
});

test('with reduced motion a shed leaves no flying snow; what it carried still reaches the keyboard', () => {
  const pet = makePet();
  const { cap, deposits, run } = makeCap(pet);
  run(0.2, stateOf(1), true);
  assert.ok(cap.getDebugState().lumps.head > 0, 'snow is drawn under reduced motion');
  run(1 / 60, stateOf(0, { burstSeq: 1, lastShakeReason: 'drag' }), true);
  const d = cap.getDebugState();
  assert.equal(d.particles, 0, 'no particles');
  assert.deepEqual(Object.values(d.lumps), [0, 0, 0, 0, 0, 0], 'gone at once');
  assert.ok(deposits.length > 0, 'reported at once');
  assert.equal(drawnLumps(pet.scene, 'flake').length, 0);
  // Flakes in the air when motion is reduced vanish at once.
  const moving = makeCap(makePet());
  moving.run(0.2, stateOf(1));
  moving.run(1 / 60, stateOf(0, { burstSeq: 1 }));
  assert.ok(moving.cap.getDebugState().particles > 0);
  moving.run(1 / 60, stateOf(0, { burstSeq: 1 }), true);
  assert.equal(moving.cap.getDebugState().particles, 0);
});

// three.js whose geometries and materials count what is made and what is disposed.
function countingThree() {
  const made = [];
  const disposed = new Set();
  const wrapped = {};
  const T = new Proxy(THREE, {
    get(target, key) {
      const v = target[key];
      if (typeof key !== 'string' || typeof v !== 'function' || !/(Geometry|Material)$/.test(key) || !v.prototype) return v;
      if (!wrapped[key]) {
        wrapped[key] = class extends v {
          constructor(...args) {
            super(...args);
            made.push(this);
            const free = this.dispose.bind(this);
            this.dispose = () => { disposed.add(this); free(); };
          }
        };
      }
      return wrapped[key];
    },
  });
  return { T, made, disposed };
}

test('dispose frees every geometry and material the snow made, once, and the cap stops', () => {
  const { T, made, disposed } = countingThree();
  const pet = makePet(THREE);
  const cap = createHeadSnowCap3D(T, { species: 'cat', headGroup: pet.headGroup, earGroups: pet.earGroups, bodyMesh: pet.body, board: pet.board, kbRig: pet.kbRig });
  let now = 0;
  for (let i = 0; i < 30; i += 1) cap.update((now += 16), stateOf(1));
  cap.update((now += 16), stateOf(0, { burstSeq: 1 }));
  for (let i = 0; i < 30; i += 1) cap.update((now += 16), stateOf(0.5, { burstSeq: 1 }));
  assert.ok(made.length >= 3, `made: ${made.length}`);
  cap.dispose();
  cap.dispose();
  assert.deepEqual(made.filter((o) => !disposed.has(o)).map((o) => o.type), [], 'all freed');
  let leftover = 0;
  pet.scene.traverse((o) => { if (o.userData.headSnow) leftover += 1; });
  assert.equal(leftover, 0, 'taken off the pet and the desk');
  cap.update((now += 16), stateOf(1));
  // Through the accessory handle: the cap and the keyboard snow both.
  const saved = globalThis.THREE;
  const counted = countingThree();
  globalThis.THREE = counted.T;
  try {
    const p2 = makePet(THREE);
    const handle = A.mountShopAccessories('cat', {
      headGroup: p2.headGroup, headphoneModels: {}, bodyMesh: p2.body, earGroups: p2.earGroups, board: p2.board, kbRig: p2.kbRig, lazy: true,
    });
    Snow.publishActiveSnowHead(stateOf(1), null);
    for (let i = 0; i < 20; i += 1) handle.update(i * 16);
    assert.ok(handle.getSnowDebug().cap && handle.getSnowDebug().ridge);
    handle.dispose();
    assert.deepEqual(counted.made.filter((o) => !counted.disposed.has(o)).map((o) => o.type), [], 'the handle frees all');
  } finally {
    globalThis.THREE = saved;
    Snow.publishActiveSnowHead(null, null);
  }
});
