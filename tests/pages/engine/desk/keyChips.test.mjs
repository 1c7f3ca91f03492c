// Key chips placed over a real desk rig by the shared chip operations: the scale they are drawn at, from the
// setting or the window width, and the stack lift it multiplies.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import * as THREE from 'three';
import { buildDeskKeyboard3D } from '../../../../frontend-dist/src/engine/deskKeyboard3D.js';
import { spawnPetKeyChip, updatePetChipsFrame, clearPetChipsOnly } from '../../../../frontend-dist/src/engine/petInputAndChips.js';

// A renderer with the real keyboard rig, a camera over it and a chip layer whose elements keep their style.
function fakePet(config) {
  const board = new THREE.Group();
  const rig = buildDeskKeyboard3D({ THREE, board });
  const camera = new THREE.PerspectiveCamera(30, 420 / 330, 0.1, 50);
  camera.position.set(0, 3, 5);
  camera.lookAt(0, 0, 0);
  camera.updateMatrixWorld(true);
  board.updateMatrixWorld(true);
  const doc = { createElement: () => ({ style: {}, remove() {} }) };
  return { THREE, config: { ...config }, keyMap: rig.keyMap, uniqueKeys: rig.uniqueKeys, camera, chipLayer: { ownerDocument: doc, appendChild() {} } };
}

// Two presses of KeyA, the second stacked one step (20 px) over the first, placed on a stage `width` wide.
function placed(keyBubbleScale, width) {
  const r = fakePet({ keyBubbleScale });
  spawnPetKeyChip(r, { code: 'KeyA', now: 1000 });
  spawnPetKeyChip(r, { code: 'KeyA', now: 1001 });
  updatePetChipsFrame(r, 1100, width, width * (330 / 420));
  const transforms = r.chips.map((c) => c.el.style.transform);
  clearPetChipsOnly(r);
  return transforms;
}

const scaleOf = (tr) => {
  const m = / scale\(([\d.]+)\)$/.exec(tr);
  return m ? Number(m[1]) : 1;
};
const liftOf = (tr) => Number(/calc\(-100% - ([\d.]+)px\)/.exec(tr)[1]);

test('chips are drawn at the setting when it normalises, else at the width over 420 within 0.55..1.35', () => {
  const rows = [
    // [setting, stage width, scale]
    [1.5, 840, 1.5],
    ['auto', 840, 1.35],
    [null, 840, 1.35],
    [null, 420, 1],
    [null, 300, 0.714],
    [null, 100, 0.55],
    [1.234, 420, 1.23],
    [2, 420, 1.5],
    [0.2, 840, 0.5],
  ];
  for (const [setting, width, want] of rows) {
    const name = `${JSON.stringify(setting)} at ${width} px`;
    const [first, second] = placed(setting, width);
    assert.equal(scaleOf(first), want, `${name}: ${first}`);
    assert.equal(scaleOf(second), want, `${name}: the stacked chip`);
    assert.equal(first.includes(' scale('), want !== 1, `${name}: scaled only when not 1`);
    assert.equal(liftOf(first), 0, `${name}: the first chip sits on its key`);
    assert.equal(liftOf(second), Number((20 * want).toFixed(1)), `${name}: the stack step times the scale`);
  }
});
