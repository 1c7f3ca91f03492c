// Screen measurements of 3D objects reused across frames: unchanged while nothing moved, shifted in screen
// space when the object only slid a little, measured again otherwise.

const EPS = 0.0001;
const SHIFT_WINDOW_MS = 66;
const SHIFT_LIMIT_PX = 24;
const SHAPE_TOLERANCE = 0.08;
const NONE = Object.freeze([]);
const NO_OPTS = Object.freeze({});
const SHAPE_CELLS = Object.freeze([0, 1, 2, 4, 5, 6, 8, 9, 10]);

// A numeric hash of an object tree: ids, geometry ids, child counts, rounded positions and scales, visibility.
// The root's own transform is left out: its world matrix is compared separately, so that a slide can shift.
let _h = 17;
const mixHash = (v) => {
  _h = (_h * 31 + v) % 2147483647;
};
function hashNode(o, root) {
  mixHash(o.id);
  mixHash(o.visible ? 1 : 2);
  mixHash(o.geometry ? o.geometry.id : 0);
  mixHash(o.children.length);
  if (o !== root) {
    mixHash(Math.round(o.position.x * 1000));
    mixHash(Math.round(o.position.y * 1000));
    mixHash(Math.round(o.position.z * 1000));
    mixHash(Math.round(o.scale.x * 1000));
    mixHash(Math.round(o.scale.y * 1000));
    mixHash(Math.round(o.scale.z * 1000));
  }
  if (o.visible) for (let i = 0; i < o.children.length; i += 1) hashNode(o.children[i], root);
}
function hashObjectTree(root) {
  _h = 17;
  hashNode(root, root);
  return _h;
}

const sameArray = (a, b, eps = EPS) => {
  for (let i = 0; i < a.length; i += 1) if (Math.abs(a[i] - b[i]) > eps) return false;
  return true;
};

function createProjectionCache(THREE) {
  const entries = new WeakMap();
  const v = new THREE.Vector3();
  const ndcNow = { x: 0, y: 0 };

  const rootScreen = (object, camera, w, h, out) => {
    object.getWorldPosition(v);
    v.project(camera);
    out.x = ((v.x + 1) / 2) * w;
    out.y = ((1 - v.y) / 2) * h;
    return out;
  };

  // measureFn(object) answers a plain result or null; xKeys and yKeys name its pixel fields.
  function measure(object, camera, w, h, now, measureFn, { xKeys = NONE, yKeys = NONE, userKey = null } = NO_OPTS) {
    if (!object || !camera) return null;
    object.updateWorldMatrix(true, true);
    camera.updateMatrixWorld();
    let e = entries.get(object);
    const sig = hashObjectTree(object);
    const world = object.matrixWorld.elements;
    if (e && e.camera === camera && e.w === w && e.h === h && e.sig === sig && e.userKey === userKey
      && sameArray(e.proj, camera.projectionMatrix.elements) && sameArray(e.cam, camera.matrixWorld.elements)) {
      if (sameArray(e.world, world)) return e.result;
      const recent = now - e.at <= SHIFT_WINDOW_MS;
      let shapeSame = true;
      for (const i of SHAPE_CELLS) if (Math.abs(world[i] - e.world[i]) > SHAPE_TOLERANCE) shapeSame = false;
      if (recent && shapeSame && e.base) {
        rootScreen(object, camera, w, h, ndcNow);
        const dx = ndcNow.x - e.rootX;
        const dy = ndcNow.y - e.rootY;
        if (Math.abs(dx) <= SHIFT_LIMIT_PX && Math.abs(dy) <= SHIFT_LIMIT_PX) {
          Object.assign(e.shifted, e.base);
          for (const k of xKeys) if ((typeof e.base[k] === 'number' && e.base[k] - e.base[k] === 0)) e.shifted[k] = e.base[k] + dx;
          for (const k of yKeys) if ((typeof e.base[k] === 'number' && e.base[k] - e.base[k] === 0)) e.shifted[k] = e.base[k] + dy;
          e.result = e.shifted;
          return e.result;
        }
      }
    }
    const result = measureFn(object);
    if (!e) {
      e = { proj: new Float64Array(16), cam: new Float64Array(16), world: new Float64Array(16), shifted: {} };
      entries.set(object, e);
    }
    e.camera = camera;
    e.w = w;
    e.h = h;
    e.sig = sig;
    e.userKey = userKey;
    e.proj.set(camera.projectionMatrix.elements);
    e.cam.set(camera.matrixWorld.elements);
    e.world.set(world);
    e.at = now;
    e.base = result;
    e.result = result;
    rootScreen(object, camera, w, h, ndcNow);
    e.rootX = ndcNow.x;
    e.rootY = ndcNow.y;
    e.measures = (e.measures || 0) + 1;
    return result;
  }

  return {
    measure,
    invalidate: (object) => entries.delete(object),
    measureCount: (object) => entries.get(object)?.measures || 0,
  };
}

export { hashObjectTree, createProjectionCache };
