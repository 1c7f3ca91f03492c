// The spider renderer in Chromium with real WebGL: its legs on the gamepad and the tablet (the desk gear swaps
// to them), lifting the keyboard in anger in the board's own frame, and boots turned by the legs' outward
// direction.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startEngineHarness } from './engine_harness.mjs';

let harness;
before(async () => { harness = await startEngineHarness(); });
after(async () => { await harness?.close(); });

// A spider on one clock that only the test's frames move; window.spider = {r, sm, frames, tip(id), dist(a, b)}.
async function openSpider(config = {}) {
  const opened = await harness.open();
  await opened.page.evaluate(async (cfg0) => {
    const { SpiderPetRenderer } = await import('/src/engine/spiderPetRenderer.js?v=1');
    const { PetStateMachine } = await import('/src/engine/stateMachine.js?v=1');
    const host = document.createElement('div');
    host.style.cssText = 'position:relative;width:420px;height:330px';
    document.body.appendChild(host);
    let t = 100000;
    performance.now = () => t;
    const cfg = { skin: 'ink_spider', ...cfg0 };
    const sm = new PetStateMachine(cfg, {}, t);
    sm.species = 'spider';
    const r = new SpiderPetRenderer(host, sm, cfg, {});
    r._frameScheduler.setPaused(true);
    sm.nextAct = Number.MAX_SAFE_INTEGER;
    const frames = (n) => { for (let i = 0; i < n; i += 1) { t += 16; r._animate(t, true); } return t; };
    const leg = (id) => r.legs.find((l) => l.id === id);
    const dist = (a, b) => Math.hypot(a.x - b.x, a.y - b.y, a.z - b.z);
    window.spider = { r, sm, frames, leg, dist, now: () => t, V: () => new THREE.Vector3() };
  }, config);
  return opened;
}

test('spider: at the gamepad the front legs take the pad\'s paw spots and the second legs its sticks; the keyboard steps aside', async () => {
  const { page, errors } = await openSpider();
  const r = await page.evaluate(() => {
    const { r, sm, frames, leg, dist, now, V } = window.spider;
    frames(10);
    sm.setGamepadActive(true, now());
    frames(90);
    const pad = r.deskGamepad;
    const at = (side, name) => pad.getPawTargetWorld(side, name, V());
    const out = {
      blend: +r.A.gpBlend.toFixed(3), shown: pad.group.visible,
      second: [dist(leg('L1').tip, at('L', 'rstick')), dist(leg('R1').tip, at('R', 'lstick'))],
      front: [dist(leg('R0').tip, at('R', 'dpad').setY(at('R', 'dpad').y + 0.045 - 0.025)), dist(leg('L0').tip, at('L', 'rest').setY(at('L', 'rest').y + 0.045 - 0.025))],
      mini: r.mouseGroup.visible, rects: r.getNormalizedHitRects().length,
    };
    // A press of South moves the leg that serves the right-hand buttons there.
    sm.gamepadButtonDown({ button: 'South', label: 'A' }, now());
    frames(6);
    out.south = dist(leg('L0').tip, at('L', 'btn_south'));
    return out;
  });
  assert.ok(r.blend > 0.95 && r.shown, `the gamepad swapped in (${r.blend})`);
  assert.ok(r.second.every((d) => d < 0.03), `second legs on the sticks: ${r.second}`);
  assert.ok(r.front.every((d) => d < 0.03), `front legs on the d-pad and the rest spot, 0.025 low: ${r.front}`);
  assert.ok(r.south < 0.12, `the left front leg presses South: ${r.south}`);
  assert.equal(r.mini, false, 'the tiny spider steps aside with the keyboard');
  assert.deepEqual(errors, []);
});

test('spider: in anger at the gamepad the typing legs take its grips while it lifts', async () => {
  const { page, errors } = await openSpider();
  const r = await page.evaluate(() => {
    const { r, sm, frames, leg, dist, now, V } = window.spider;
    sm.setGamepadActive(true, now());
    frames(90);
    sm.triggerKeyboardFlipDemo(now());
    const rows = [];
    for (let i = 0; i < 30; i += 1) {
      frames(1);
      const stage = r._legCtx.padAngerStage;
      if (stage !== 'lift' && stage !== 'slam') continue;
      // The front legs 0.06 before the grips, the second legs 0.06 behind (the legs trail the shaking pad).
      const L = r.deskGamepad.getGripWorld('L', V());
      const R = r.deskGamepad.getGripWorld('R', V());
      rows.push([stage, dist(leg('L0').tip, V().copy(L).setZ(L.z + 0.06)), dist(leg('R1').tip, V().copy(R).setZ(R.z - 0.06))]);
    }
    return rows;
  });
  const mean = (k) => r.reduce((n, row) => n + row[k], 0) / r.length;
  assert.ok(r.length > 10 && r.some(([s]) => s === 'lift'), `the pad lifted: ${JSON.stringify(r)}`);
  assert.ok(mean(1) < 0.15 && mean(2) < 0.15, `the legs hold the grips: ${mean(1).toFixed(3)}, ${mean(2).toFixed(3)} off on average`);
  assert.deepEqual(errors, []);
});

test('spider: at the tablet the draw side\'s front leg holds the pen at its tip', async () => {
  const { page, errors } = await openSpider();
  const r = await page.evaluate(() => {
    const { r, sm, frames, leg, dist, now, V } = window.spider;
    sm.setTabletActive(true, now());
    sm.tabletPenDown({ nx: -0.4, ny: 0.2, pressure: 0.7 }, now());
    frames(90);
    const tab = r.deskTablet;
    const draw = tab.getDrawSide();
    return {
      blend: +r.A.tbBlend.toFixed(3), draw, pen: dist(leg(`${draw}0`).tip, tab.getSpiderTipWorld(V())),
      rest: [leg(`${draw === 'L' ? 'R' : 'L'}0`).tip, leg('L1').tip].map((p) => [+p.x.toFixed(2), +p.y.toFixed(2), +(p.z - tab.group.position.z).toFixed(2)]),
    };
  });
  assert.ok(r.blend > 0.95, `the tablet swapped in (${r.blend})`);
  assert.ok(r.pen < 0.03, `the ${r.draw} front leg on the pen tip: ${r.pen}`);
  assert.deepEqual(r.rest, [[1.06, 0.09, -0.36], [-1.06, 0.09, -0.36]], 'the other legs rest beside the tablet');
  assert.deepEqual(errors, []);
});

test('spider: lifting the keyboard in anger the typing legs hold its edges in its own frame, jumping there from 100 ms', async () => {
  const { page, errors } = await openSpider();
  const r = await page.evaluate(() => {
    const { r, sm, frames, leg, dist, now, V } = window.spider;
    frames(20);
    sm.triggerAngryDemo(now());
    const rows = [];
    for (let i = 0; i < 40; i += 1) {
      frames(1);
      const c = r._legCtx;
      if (c.angerStage !== 'lift' && c.angerStage !== 'slam') continue;
      const b = c.angerBoard;
      r.board.updateMatrixWorld(true);
      const edge = r.board.localToWorld(V().set(b.cx - (b.hw - 0.015), c.angerStage === 'slam' ? 0.082 : 0.085, b.cz + 0.44 * b.hd));
      rows.push({ stage: c.angerStage, elapsed: c.angerElapsed, off: dist(leg('L0').tip, edge), lifted: edge.y });
    }
    return rows;
  });
  const late = r.filter((x) => x.elapsed >= 100);
  assert.ok(late.length > 5 && late.some((x) => x.lifted > 0.5), `the board was lifted: ${JSON.stringify(r)}`);
  assert.ok(late.every((x) => x.off < 1e-6), `from 100 ms the left front leg is on the board's edge: ${JSON.stringify(late)}`);
  assert.ok(r.filter((x) => x.elapsed < 100).some((x) => x.off > 1e-4), 'before 100 ms it approaches');
  assert.deepEqual(errors, []);
});

test('spider: boots point along each leg and face the leg\'s outward direction', async () => {
  const { page, errors } = await openSpider({ bodyAccessory: 'spider_boots' });
  const r = await page.evaluate(async () => {
    const { r, frames } = window.spider;
    let group = null;
    for (let i = 0; i < 100 && !(group && group.visible); i += 1) {
      frames(2);
      group = r._legDecorGroup;
      await new Promise((res) => setTimeout(res, 10));
    }
    frames(4);
    r.body.updateMatrixWorld(true);
    return r.legs.map((leg, i) => {
      const unit = group.userData.legUnits[i];
      const y = new THREE.Vector3(0, 1, 0).applyQuaternion(unit.quaternion);
      const z = new THREE.Vector3(0, 0, 1).applyQuaternion(unit.quaternion);
      const up = new THREE.Vector3(leg.knee.x - leg.tip.x, leg.knee.y - leg.tip.y, leg.knee.z - leg.tip.z).normalize();
      const out = new THREE.Vector3(leg.outward.x, 0, Math.max(0.18, leg.outward.z + 0.45)).transformDirection(r.body.matrixWorld);
      out.addScaledVector(up, -out.dot(up)).normalize();
      return { id: leg.id, along: y.dot(up), facing: z.dot(out) };
    });
  });
  for (const b of r) assert.ok(b.along > 0.999 && b.facing > 0.999, `${b.id}: along ${b.along}, facing ${b.facing}`);
  assert.deepEqual(errors, []);
});
