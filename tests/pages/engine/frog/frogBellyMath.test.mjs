// The frog's body profile, belly masks and puff offsets, and the bag and hood placements built on them.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  sampleFrogBodyProfile, evalFrogBellyMasks, evalFrogBellyPuffAt, computeFrogBellyAccessoryTransform, computeFrogHoodCoopFactors,
  computeFrogCrossbodyBagLayout, FROG_BODY_HEIGHT, FROG_BELLY_CLEAR_COLLAR_Y,
} from '../../../../frontend-dist/src/engine/frogBellyMath.js?v=1';
import { resolveFrogSkin, FROG_SKINS } from '../../../../frontend-dist/src/engine/frogConfig.js?v=1';

const near = (a, b, eps = 1e-9) => Math.abs(a - b) <= eps;

test('the body profile passes through its points, is rounded at the foot and narrows at the top', () => {
  const rows = [[0.14, 0.94, 0.76], [0.44, 1.08, 0.86], [0.85, 1.06, 0.84], [1.26, 0.92, 0.74], [1.64, 0.74 * (1 - 0), 0.6]];
  for (const [h, hw, hd] of rows) {
    const p = sampleFrogBodyProfile(h);
    assert.ok(near(p.halfWidth, hw, 1e-6) && near(p.halfDepth, hd, 1e-6), `h ${h}: ${p.halfWidth} / ${p.halfDepth}`);
    assert.equal(p.centerZ, -0.18);
  }
  assert.equal(sampleFrogBodyProfile(0).halfWidth, 0, 'the rounded foot closes at the desk');
  assert.ok(near(sampleFrogBodyProfile(0.06).halfWidth, 0.86 * Math.sqrt(1 - (1 - 0.06 / 0.14) ** 2), 1e-9), 'eased halfway to 0.94 and rounded');
  assert.ok(near(sampleFrogBodyProfile(FROG_BODY_HEIGHT).halfWidth, 0.36 * 0.48), 'the top narrowed by 52 %');
  assert.ok(near(sampleFrogBodyProfile(5).halfWidth, sampleFrogBodyProfile(FROG_BODY_HEIGHT).halfWidth), 'heights clamped');
});

test('belly masks: a band between 6 % and 63 % of the height, strongest at the front, sides by |cos|', () => {
  const front = Math.PI / 2;
  const m = evalFrogBellyMasks(0.33, front);
  assert.ok(near(m.vBell, 1) && near(m.wFront, 1) && near(m.wSide, 0, 1e-12), JSON.stringify(m));
  assert.deepEqual([evalFrogBellyMasks(0.05, front).vBell, evalFrogBellyMasks(0.63, front).vBell], [0, 0], 'outside the band');
  const back = evalFrogBellyMasks(0.33, -Math.PI / 2);
  assert.deepEqual([back.wFront, back.wSide], [0, 0], 'nothing at the back');
  const side = evalFrogBellyMasks(0.33, 0);
  assert.ok(near(side.wSide, 1 * 1 * (0.5625 * 0.5625 * (3 - 2 * 0.5625))) && side.wFront === 0, JSON.stringify(side));
  const out = { vBell: 0, wFront: 0, wSide: 0, dirX: 0, dirZ: 0 };
  assert.equal(evalFrogBellyMasks(0.3, 1, out), out, 'fills the caller\'s record');
  assert.ok(near(out.dirX, Math.cos(1)) && near(out.dirZ, Math.sin(1)));
});

test('puff offsets: zero for no or negative amounts, the front pushed forward and up, the sides out', () => {
  for (const [f, s] of [[0, 0], [-0.2, -0.1], [0.00001, 0.00001]]) {
    assert.deepEqual(evalFrogBellyPuffAt(0.6, Math.PI / 2, f, s), { dx: 0, dy: 0, dz: 0, radialPush: 0 }, `amounts ${f}, ${s}`);
  }
  const front = evalFrogBellyPuffAt(0.33 * FROG_BODY_HEIGHT, Math.PI / 2, 0.3, 0);
  assert.ok(near(front.dz, 0.3) && near(front.dy, 0.3 * 0.085) && near(front.dx, 0, 1e-12) && near(front.radialPush, 0.3), JSON.stringify(front));
  const side = evalFrogBellyPuffAt(0.33 * FROG_BODY_HEIGHT, 0, 0, 0.2);
  assert.ok(side.dx > 0 && near(side.dy, 0) && near(side.radialPush, side.dx), JSON.stringify(side));
  const negSide = evalFrogBellyPuffAt(0.33 * FROG_BODY_HEIGHT, Math.PI, 0, 0.2);
  assert.ok(near(negSide.dx, -side.dx), 'the left side goes left');
  assert.equal(evalFrogBellyPuffAt(FROG_BELLY_CLEAR_COLLAR_Y, Math.PI / 2, 0.3, 0.26).radialPush, 0, 'nothing moves at the collar');
});

test('bag, hood and accessory placements follow the puffed belly', () => {
  const tr = computeFrogBellyAccessoryTransform(0.2, 0.1);
  for (const [k, v] of [['scaleX', 1.096], ['scaleZ', 1.156], ['lift', 0.009], ['forward', 0.144]]) assert.ok(near(tr[k], v, 1e-12), `${k} ${tr[k]}`);
  assert.deepEqual(computeFrogHoodCoopFactors(true), { cheek: 0.66, throat: 0.78 });
  assert.deepEqual(computeFrogHoodCoopFactors(false), { cheek: 1, throat: 1 });
  const bag = computeFrogCrossbodyBagLayout(1);
  assert.equal(bag.strap.length, 16);
  for (const [x, y, z] of bag.strap) {
    const p = sampleFrogBodyProfile(y);
    const r = Math.hypot(x / (p.halfWidth + 0.105), (z - p.centerZ) / (p.halfDepth + 0.105));
    assert.ok(near(r, 1, 1e-9), 'every strap point 0.105 clear of the body');
  }
  assert.deepEqual(bag.pouch, [1.04, 0.62, 0.28]);
  assert.ok(near(computeFrogCrossbodyBagLayout(1.3).pouch[0], 1.04 + 0.021));
  assert.equal(computeFrogCrossbodyBagLayout(9).pouchScale, 1.3, 'the item scale is clamped');
});

test('skin records: a frog record with a belly lays its hex colours over the built-in entry; others are the built-in frog', () => {
  const first = FROG_SKINS[0];
  assert.equal(resolveFrogSkin({ id: 'liquid_black', species: 'cat' }), first, "another species' record");
  assert.equal(resolveFrogSkin({ id: 'x', species: 'frog' }), first, 'no belly colour');
  assert.equal(resolveFrogSkin('moss_mochi'), first);
  const custom = resolveFrogSkin({ id: 'mint', species: 'frog', belly: '#ffffff', body: '#123456', line: 'red', tongue: '#12345', isCustom: true, deskTheme: { base: '#000000', keyPlain: 'url(x)' }, textures: { body: 'data:image/png;base64,AA==' } });
  assert.deepEqual([custom.id, custom.belly, custom.body, custom.line, custom.tongue], ['mint', '#ffffff', '#123456', first.line, first.tongue]);
  assert.deepEqual([custom.deskTheme.base, custom.deskTheme.keyPlain], ['#000000', first.deskTheme.keyPlain]);
  assert.equal(custom.textures.body, 'data:image/png;base64,AA==');
});
