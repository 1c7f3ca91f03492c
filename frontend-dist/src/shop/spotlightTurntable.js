// The accessory spotlight's turntable: one item turning on a transparent 280 × 240 canvas. The user turns it by
// dragging (with inertia); it turns and bobs by itself unless motion is reduced; a tap plays the model's click.
import { buildAccessoryModel, disposeModel, framedGroup } from './accessoryModels.js?v=1';

const YAW_PER_PX = 0.013;
const PITCH_PER_PX = 0.01;
const PITCH_MIN = -0.65;
const PITCH_MAX = 0.75;
const AUTO_YAW = 0.0065;
const TAP_PX = 6;
const BASE_DISTANCE = 4.2;
const UNITS = Object.freeze({ width: 280, height: 240 });

const clampScale = (v) => (typeof v === 'number' && Number.isFinite(v) ? Math.min(1.3, Math.max(0.7, v)) : 1);

class SpotlightTurntable {
  constructor(canvas, { reducedMotion = false, THREE = globalThis.THREE } = {}) {
    this.canvas = canvas;
    this.THREE = THREE;
    this.reducedMotion = reducedMotion;
    this.item = null;
    this.model = null;
    this.scale = 1;
    this.yaw = -0.4;
    this.pitch = 0.12;
    this.velocity = 0;
    this.running = false;
    this.frame = null;
    this.seq = 0;
    this.drag = null;
    this.time = 0;
    this.listeners = [];
    this.renderer = undefined; // made on the first show: a shop that never opens the spotlight pays nothing
    this.scene = new THREE.Scene();
    this.scene.add(new THREE.AmbientLight(0xffffff, 0.7));
    const key = new THREE.DirectionalLight(0xffffff, 0.65);
    key.position.set(1.5, 2.5, 3);
    this.scene.add(key);
    this.pivot = new THREE.Group();
    this.scene.add(this.pivot);
    this.camera = new THREE.PerspectiveCamera(30, UNITS.width / UNITS.height, 0.1, 40);
    this.placeCamera();
    this.bindPointer();
  }

  get ready() { return !!this.gl(); }

  // The WebGL view, built once; null where WebGL cannot be made.
  gl() {
    if (this.renderer !== undefined) return this.renderer;
    try {
      this.renderer = new this.THREE.WebGLRenderer({ canvas: this.canvas, alpha: true, antialias: true });
      this.renderer.setPixelRatio(Math.min(2, globalThis.devicePixelRatio || 1));
      this.renderer.setSize(UNITS.width, UNITS.height, false);
      this.renderer.setClearColor(0x000000, 0);
    } catch {
      this.renderer = null;
    }
    return this.renderer;
  }

  placeCamera() {
    const back = BASE_DISTANCE + BASE_DISTANCE * 0.35 * Math.max(0, this.scale - 1);
    this.camera.position.set(0, 0.3, back);
    this.camera.lookAt(0, 0, 0);
  }

  on(target, type, fn, opts) {
    target.addEventListener(type, fn, opts);
    this.listeners.push(() => target.removeEventListener(type, fn, opts));
  }

  bindPointer() {
    this.on(this.canvas, 'pointerdown', (e) => {
      this.drag = { id: e.pointerId, x: e.clientX, y: e.clientY, startX: e.clientX, startY: e.clientY, moved: 0 };
      this.velocity = 0;
      try { this.canvas.setPointerCapture(e.pointerId); } catch { /* a synthetic pointer */ }
    });
    this.on(this.canvas, 'pointermove', (e) => {
      const d = this.drag;
      if (!d || d.id !== e.pointerId) return;
      const dx = e.clientX - d.x;
      const dy = e.clientY - d.y;
      d.x = e.clientX;
      d.y = e.clientY;
      d.moved = Math.max(d.moved, Math.hypot(e.clientX - d.startX, e.clientY - d.startY));
      this.yaw += dx * YAW_PER_PX;
      this.pitch = Math.min(PITCH_MAX, Math.max(PITCH_MIN, this.pitch + dy * PITCH_PER_PX));
      this.velocity = dx * YAW_PER_PX;
      this.draw();
    });
    const end = (e) => {
      const d = this.drag;
      if (!d || d.id !== e.pointerId) return;
      this.drag = null;
      if (d.moved < TAP_PX) {
        this.velocity = 0;
        if (this.model && this.model.click) this.model.click();
      }
    };
    this.on(this.canvas, 'pointerup', end);
    this.on(this.canvas, 'pointercancel', end);
  }

  // Shows an item and starts turning; a later call wins over an earlier one still building.
  async show(species, id, color, scale, material) {
    if (!this.gl()) return;
    const seq = ++this.seq;
    this.item = { species, id, color, material };
    this.scale = clampScale(scale);
    const model = await buildAccessoryModel(this.THREE, id, species, { color: color === 'default' ? null : color, scale: this.scale, material });
    if (seq !== this.seq) {
      if (model) disposeModel(model.object);
      return;
    }
    this.replace(model);
    this.shownSeq = seq;
    this.placeCamera();
    this.start();
  }

  replace(model) {
    if (this.model) {
      this.pivot.remove(this.holder);
      disposeModel(this.model.object);
    }
    this.model = model;
    this.holder = model ? framedGroup(this.THREE, model.object, 1) : null;
    if (this.holder) this.pivot.add(this.holder);
    this.draw();
  }

  // A colour changes the model in place where it can, else the model is built again.
  setColor(color) {
    if (!this.item) return;
    this.item.color = color;
    if (this.model && this.model.recolor && this.seq === this.shownSeq) {
      this.model.recolor(color === 'default' ? null : color);
      this.draw();
      return;
    }
    const { species, id, material } = this.item;
    this.show(species, id, color, this.scale, material);
  }

  setScale(scale) {
    this.scale = clampScale(scale);
    if (!this.renderer) return;
    this.placeCamera();
    this.draw();
  }

  // Rebuilds the model in another material, keeping its angle.
  setMaterial(material) {
    if (!this.item) return;
    this.item.material = material;
    const { species, id, color } = this.item;
    this.show(species, id, color, this.scale, material);
  }

  start() {
    if (!this.renderer || this.running) return;
    this.running = true;
    if (this.reducedMotion) {
      this.draw();
      return;
    }
    const loop = () => {
      if (!this.running) return;
      this.step();
      this.frame = requestAnimationFrame(loop);
    };
    this.frame = requestAnimationFrame(loop);
  }

  step() {
    this.time += 1 / 60;
    if (!this.drag) {
      this.yaw += AUTO_YAW + this.velocity;
      this.velocity *= 0.94;
      if (Math.abs(this.velocity) < 1e-4) this.velocity = 0;
    }
    if (this.model && this.model.update) this.model.update(1 / 60);
    this.draw();
  }

  draw() {
    if (!this.renderer) return;
    const s = this.scale;
    this.pivot.rotation.set(this.pitch, this.yaw, 0);
    this.pivot.scale.setScalar(s);
    this.pivot.position.y = this.reducedMotion ? 0 : Math.sin(this.time * 2.2) * 0.04;
    this.renderer.render(this.scene, this.camera);
  }

  pause() {
    this.running = false;
    if (this.frame !== null) cancelAnimationFrame(this.frame);
    this.frame = null;
  }

  dispose() {
    this.pause();
    this.seq += 1;
    for (const off of this.listeners.splice(0)) off();
    if (this.model) disposeModel(this.model.object);
    this.model = null;
    if (this.renderer) this.renderer.dispose();
    this.renderer = null;
  }
}

export { SpotlightTurntable, YAW_PER_PX, PITCH_PER_PX, AUTO_YAW };
