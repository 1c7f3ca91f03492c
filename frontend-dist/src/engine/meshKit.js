// A maker of unlit meshes that remembers what it created, so that a model can free exactly its own resources.

function createMeshKit(THREE) {
  const geometries = [];
  const materials = [];
  const anchors = {};
  const kit = {
    anchors,
    geo(g) {
      geometries.push(g);
      return g;
    },
    mat(color, extra = {}) {
      const m = new THREE.MeshBasicMaterial({ color, ...extra });
      materials.push(m);
      return m;
    },
    mesh(g, m, parent, x = 0, y = 0, z = 0) {
      const o = new THREE.Mesh(g, m);
      o.position.set(x, y, z);
      parent.add(o);
      return o;
    },
    anchor(name, parent, x, y, z) {
      const o = new THREE.Object3D();
      o.name = name;
      o.position.set(x, y, z);
      parent.add(o);
      anchors[name] = o;
      return o;
    },
    dispose() {
      geometries.forEach((g) => g.dispose());
      materials.forEach((m) => m.dispose());
      geometries.length = 0;
      materials.length = 0;
    },
  };
  return kit;
}

export { createMeshKit };
