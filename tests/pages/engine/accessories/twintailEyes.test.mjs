// The twin-tails' three painted eyes, worn through the accessory handle: they take the spider's blink wave,
// gaze, sleep and moods from the face record of each frame; the still preview blinks them on its own wave.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { A, makeRig } from './accessoryHarness.mjs';

const face = (over = {}) => ({
  gazeX: 0, gazeY: 0, blinkCloses: [0, 0, 0, 0, 0], happy: false, sad: false, shieldClosed: false, angryBlend: 0,
  dizzy: false, dizzySpin: 0, eyeStyle: 'auto', eyeScaleMul: 1, asleep: false, ...over,
});

function wornEyes() {
  const rig = makeRig('spider');
  const g = rig.handle.ensure('spider_twintails');
  g.visible = true;
  const eyes = g.userData.compoundEyes;
  assert.equal(eyes.length, 3);
  let t = 1000;
  const show = (spiderFace, reduce = false) => {
    rig.handle.update((t += 16), reduce, { dt: 0.016, spiderFace });
    return eyes.map((e) => ({
      open: e.open.visible && e.pupilGroup.visible, blink: e.blink.visible, sleep: e.sleep.visible, happy: e.happy.visible, dizzy: e.dizzy.visible,
      squash: Number(e.open.scale.y.toFixed(3)), pupil: [Number(e.pupilGroup.position.x.toFixed(4)), Number(e.pupilGroup.position.y.toFixed(4))],
      tilt: Number(e.tilt.rotation.z.toFixed(3)),
    }));
  };
  return { show, eyes };
}

const only = (row, name) => ['open', 'blink', 'sleep', 'happy', 'dizzy'].filter((k) => row[k]).join() === name;

test('the face record decides each eye: open, blinking in wave order, asleep, happy, dizzy, shielded', () => {
  const { show } = wornEyes();
  const rows = [
    ['open', face(), ['open', 'open', 'open']],
    // Closures 0, 2 and 4 are the item's; 1 and 3 are the spider's own eyes.
    ['the wave at the left eye', face({ blinkCloses: [1, 1, 0, 0, 0] }), ['blink', 'open', 'open']],
    ['the wave at the right eye', face({ blinkCloses: [0, 0, 0, 1, 0.6] }), ['open', 'open', 'blink']],
    ['asleep', face({ asleep: true }), ['sleep', 'sleep', 'sleep']],
    ['happy', face({ happy: true }), ['happy', 'happy', 'happy']],
    ['happy but asleep', face({ happy: true, asleep: true }), ['sleep', 'sleep', 'sleep']],
    ['dizzy', face({ dizzy: true }), ['dizzy', 'dizzy', 'dizzy']],
    ['behind the password shield', face({ shieldClosed: true }), ['blink', 'blink', 'blink']],
  ];
  for (const [name, f, expected] of rows) {
    const got = show(f);
    expected.forEach((want, i) => assert.ok(only(got[i], want), `${name}: eye ${i} ${JSON.stringify(got[i])}`));
  }
});

test('a closing eye narrows before it shuts, and the pupils follow the gaze within the eye', () => {
  const { show } = wornEyes();
  const half = show(face({ blinkCloses: [0.4, 0, 0.2, 0, 0] }));
  assert.deepEqual(half.map((e) => e.open), [true, true, true], 'below the shut line the eyes stay open');
  assert.ok(half[0].squash < half[1].squash && half[1].squash < half[2].squash && half[2].squash === 1,
    `narrower the more closed: ${half.map((e) => e.squash)}`);
  const right = show(face({ gazeX: 1, gazeY: 0 }));
  const up = show(face({ gazeX: 0, gazeY: 1 }));
  const corner = show(face({ gazeX: 1, gazeY: 1 }));
  assert.ok(right.every((e) => e.pupil[0] > 0.01 && e.pupil[1] === 0), JSON.stringify(right.map((e) => e.pupil)));
  assert.ok(up.every((e) => e.pupil[1] > 0.01 && e.pupil[0] === 0), JSON.stringify(up.map((e) => e.pupil)));
  const reach = Math.hypot(...corner[0].pupil);
  assert.ok(reach <= right[0].pupil[0] + 1e-4, `a corner look stays inside the eye (${reach} vs ${right[0].pupil[0]})`);
  const angry = show(face({ angryBlend: 1 }));
  assert.deepEqual(angry.map((e) => Math.sign(e.tilt)), [-1, 0, 1], 'anger tilts the outer eyes inward');
});

test('under reduced motion the eyes still follow the face; the still preview blinks on its own wave', () => {
  const { show } = wornEyes();
  assert.ok(only(show(face({ asleep: true }), true)[1], 'sleep'), 'reduced motion: asleep still closes them');
  const preview = A.buildStandaloneAccessory3D('spider_twintails', 'spider');
  const eyes = [];
  preview.traverse((o) => { if (o.userData && Array.isArray(o.userData.compoundEyes)) eyes.push(...o.userData.compoundEyes); });
  assert.equal(eyes.length, 3, 'the preview has the three eyes');
  const seen = new Set();
  for (let t = 0; t < 3200; t += 20) {
    preview.userData.updateAnim(t, false);
    seen.add(eyes.map((e) => (e.blink.visible ? 'shut' : e.pupilGroup.visible ? (e.open.scale.y < 0.99 ? 'half' : 'open') : '?')).join());
  }
  const states = [...seen].join(' ');
  assert.ok(seen.has('open,open,open'), states);
  assert.ok(/shut/.test(states) && /half/.test(states), `a blink runs through the three eyes within a period: ${states}`);
  assert.ok(!/\?/.test(states), states);
  preview.userData.updateAnim(1500, true);
  assert.deepEqual(eyes.map((e) => e.pupilGroup.visible && e.open.scale.y === 1), [true, true, true], 'reduced motion: open and still');
  preview.userData.dispose();
});
