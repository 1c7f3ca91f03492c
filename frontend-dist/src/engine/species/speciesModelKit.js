// Small builders the desk species' models share: flat unlit materials, scaled spheres of the renderer's unit
// sphere, and the headphone materials under the names the models use.
import { createHeadphoneMaterials } from './deskHeadItems.js?v=1';

const flatMaterial = (THREE) => (color, extra) => new THREE.MeshBasicMaterial({ color, ...extra });

// A scaled sphere of `r._unitSphere`, placed and added to `parent` when given.
function sphereMesh(r, mat, sx, sy, sz, x = 0, y = 0, z = 0, parent = null) {
  const m = new r.THREE.Mesh(r._unitSphere, mat);
  m.scale.set(sx, sy, sz);
  m.position.set(x, y, z);
  if (parent) parent.add(m);
  return m;
}

// The headphone materials as hpMain, hpAccent, hpCushion, hpMetal and hpRim, and the record the headphone
// builder takes.
function headphoneMaterialFields(THREE) {
  const m = createHeadphoneMaterials(THREE);
  return { hpMain: m.main, hpAccent: m.accent, hpCushion: m.cushion, hpMetal: m.metal, hpRim: m.rim };
}

const headphoneMaterialsOf = (M) => ({ main: M.hpMain, accent: M.hpAccent, cushion: M.hpCushion, metal: M.hpMetal, rim: M.hpRim });

export { flatMaterial, sphereMesh, headphoneMaterialFields, headphoneMaterialsOf };
