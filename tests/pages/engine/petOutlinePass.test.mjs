// Outline colour and radius resolution, and the mesh classes the outline pass relies on.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import * as THREE from 'three';
import {
  resolveOutlineColorHex, resolveOutlineRadiusPx, isSolidDepthOccluderMesh, isFurExtrudedMaterial,
} from '../../../frontend-dist/src/engine/petOutlinePass.js';

test('outline colour: own colour, else the skin halo, else the fall-back', () => {
  const cases = [
    ['six digits lowered', '#AABBCC', '#123456', '#aabbcc'],
    ['three digits expanded', ' #AbC ', null, '#aabbcc'],
    ['auto takes the halo', 'auto', '#ff00ff', '#ff00ff'],
    ['unusable colour takes the halo', 'red', '#ff00ff', '#ff00ff'],
    ['no halo: default', 'auto', '', '#efe9dc'],
    ['halo not a string: default', undefined, 42, '#efe9dc'],
  ];
  for (const [name, own, halo, want] of cases) assert.equal(resolveOutlineColorHex(own, halo), want, name);
  assert.equal(resolveOutlineColorHex('auto', null, '#010203'), '#010203', 'given fall-back');
});

test('outline radius is the CSS radius times the pixel ratio, clamped to 1.35..3.2', () => {
  const cases = [
    [undefined, undefined, 1.85],
    [1.85, 2, 3.2],
    [1, 1, 1.35],
    [2, 1.5, 3],
    [Number.NaN, 1, 1.85],
    [1.85, 0, 1.85],
  ];
  for (const [css, ratio, want] of cases) assert.ok(Math.abs(resolveOutlineRadiusPx(css, ratio) - want) < 1e-9, `${css} x ${ratio} → ${want}`);
});

test('solid depth occluders: opaque, depth-writing, not instanced, not fur', () => {
  const g = new THREE.BoxGeometry(1, 1, 1);
  const fur = new THREE.ShaderMaterial({ uniforms: { uShellLength: { value: 0.1 } } });
  const cases = [
    ['opaque mesh', new THREE.Mesh(g, new THREE.MeshBasicMaterial()), true],
    ['transparent', new THREE.Mesh(g, new THREE.MeshBasicMaterial({ transparent: true })), false],
    ['no depth write', new THREE.Mesh(g, new THREE.MeshBasicMaterial({ depthWrite: false })), false],
    ['fur shell material', new THREE.Mesh(g, fur), false],
    ['one of several materials transparent', new THREE.Mesh(g, [new THREE.MeshBasicMaterial(), new THREE.MeshBasicMaterial({ opacity: 0.5 })]), false],
    ['instanced', new THREE.InstancedMesh(g, new THREE.MeshBasicMaterial(), 2), false],
  ];
  for (const [name, mesh, want] of cases) assert.equal(isSolidDepthOccluderMesh(mesh), want, name);
  assert.equal(isFurExtrudedMaterial(new THREE.MeshBasicMaterial({ userData: { petFur: true } })), true, 'tagged fur');
});

test('a mesh is classified again when its material changes', () => {
  const mesh = new THREE.Mesh(new THREE.BoxGeometry(1, 1, 1), new THREE.MeshBasicMaterial());
  assert.equal(isSolidDepthOccluderMesh(mesh), true);
  mesh.material = new THREE.MeshBasicMaterial({ transparent: true });
  assert.equal(isSolidDepthOccluderMesh(mesh), false, 'after the swap');
});
