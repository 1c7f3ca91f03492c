// The vendored three.js must be release 128, the one the pet renderer is written against.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, existsSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import vm from 'node:vm';

const vendorFile = fileURLToPath(new URL('../../frontend-dist/vendor/three.min.js', import.meta.url));

function loadThree() {
  assert.ok(existsSync(vendorFile), `${vendorFile} is missing: run scripts/install-deps`);
  const sandbox = {};
  sandbox.self = sandbox;
  sandbox.window = sandbox;
  vm.createContext(sandbox);
  vm.runInContext(readFileSync(vendorFile, 'utf8'), sandbox, { filename: vendorFile });
  assert.equal(typeof sandbox.THREE, 'object', 'three.min.js did not define a global THREE');
  return sandbox.THREE;
}

test('vendored three.js is release 128', () => {
  assert.equal(loadThree().REVISION, '128', 'THREE.REVISION');
});

test('vendored three.js has the classes the pet renderer uses', () => {
  const THREE = loadThree();
  for (const name of ['WebGLRenderer', 'Scene', 'PerspectiveCamera', 'Mesh', 'MeshStandardMaterial', 'BufferGeometry']) {
    assert.equal(typeof THREE[name], 'function', `THREE.${name}`);
  }
  // A scene graph built outside a browser: proves the classes are the real ones, not empty names.
  const scene = new THREE.Scene();
  const mesh = new THREE.Mesh(new THREE.BufferGeometry(), new THREE.MeshStandardMaterial({ color: 0xff0000 }));
  scene.add(mesh);
  assert.equal(mesh.parent, scene, 'Scene.add sets the parent');
  assert.equal(mesh.material.color.getHex(), 0xff0000, 'MeshStandardMaterial colour');
});
