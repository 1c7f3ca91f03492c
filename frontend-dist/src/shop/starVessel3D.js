// The star dock's glass star: a turning star whose golden liquid rises with the star progress. Drawn at
// most `maxFps` frames a second, faster turning while hovered, nothing while paused.
import { afterNextFrame } from './afterFrame.js?v=1';
import { threeOrNull } from './threeLoader.js?v=1';

class StarVessel3D {
  constructor(canvas, { maxFps = 30, size = 62, reducedMotion = false, THREE = null } = {}) {
    this.canvas = canvas;
    this.THREE = THREE;
    this.minFrameMs = 1000 / Math.max(1, maxFps);
    this.reducedMotion = reducedMotion;
    this.progress = 0;
    this.shown = 0;
    this.hovered = false;
    this.paused = false;
    this.frame = null;
    this.last = 0;
    this.angle = 0;
    this.frames = 0;
    this.size = size;
    this.renderer = undefined; // made once the page's first frame is shown and three.js is in; a flat star stands in till drawn
    this.starting = true;
    afterNextFrame(() => {
      const three = this.THREE ? Promise.resolve(this.THREE) : threeOrNull();
      three.then((T) => {
        this.THREE = T;
        this.starting = false;
        this.wake();
      });
    });
  }

  gl() {
    if (this.renderer !== undefined) return this.renderer;
    const THREE = this.THREE;
    try {
      if (!THREE) throw new Error('no three.js');
      this.renderer = new THREE.WebGLRenderer({ canvas: this.canvas, alpha: true, antialias: true });
    } catch {
      this.renderer = null;
      return null;
    }
    this.renderer.setPixelRatio(Math.min(2, globalThis.devicePixelRatio || 1));
    this.renderer.setSize(this.size, this.size, false);
    this.renderer.setClearColor(0x000000, 0);
    this.renderer.localClippingEnabled = true;
    this.scene = new THREE.Scene();
    this.scene.add(new THREE.AmbientLight(0xffffff, 0.75));
    const key = new THREE.DirectionalLight(0xffffff, 0.7);
    key.position.set(1, 2, 3);
    this.scene.add(key);
    this.camera = new THREE.PerspectiveCamera(30, 1, 0.1, 20);
    this.camera.position.set(0, 0, 4.4);
    this.build();
    return this.renderer;
  }

  build() {
    const T = this.THREE;
    const shape = new T.Shape();
    for (let i = 0; i < 10; i += 1) {
      const a = (i / 10) * Math.PI * 2 + Math.PI / 2;
      const r = i % 2 === 0 ? 1 : 0.46;
      if (i === 0) shape.moveTo(Math.cos(a) * r, Math.sin(a) * r);
      else shape.lineTo(Math.cos(a) * r, Math.sin(a) * r);
    }
    shape.closePath();
    const glassGeo = new T.ExtrudeGeometry(shape, { depth: 0.36, bevelEnabled: true, bevelSize: 0.12, bevelThickness: 0.12, bevelSegments: 3 });
    glassGeo.center();
    this.level = new T.Plane(new T.Vector3(0, -1, 0), 0);
    this.group = new T.Group();
    const glass = new T.Mesh(glassGeo, new T.MeshPhongMaterial({ color: 0xfff8e6, transparent: true, opacity: 0.34, shininess: 90, depthWrite: false }));
    const liquid = new T.Mesh(glassGeo, new T.MeshLambertMaterial({ color: 0xf0a020, emissive: 0x6a3a00, clippingPlanes: [this.level] }));
    liquid.scale.setScalar(0.8);
    const rim = new T.LineSegments(new T.EdgesGeometry(glassGeo, 25), new T.LineBasicMaterial({ color: 0xd99a1e, transparent: true, opacity: 0.7 }));
    liquid.renderOrder = 1;
    glass.renderOrder = 2;
    this.group.add(liquid, glass, rim);
    this.scene.add(this.group);
  }

  setProgress(p) {
    this.progress = Math.min(1, Math.max(0, Number(p) || 0));
    this.wake();
  }

  setHovered(on) {
    this.hovered = !!on;
    this.wake();
  }

  setPaused(on) {
    this.paused = !!on;
    if (this.paused && this.frame !== null) {
      cancelAnimationFrame(this.frame);
      this.frame = null;
    } else this.wake();
  }

  wake() {
    if (this.starting || this.renderer === null || this.paused || this.frame !== null) return;
    this.frame = requestAnimationFrame((t) => {
      this.frame = null;
      if (!this.gl() || this.paused) return;
      if (this.reducedMotion) {
        this.shown = this.progress;
        this.draw();
        return;
      }
      this.tick(t);
    });
  }

  tick(t) {
    this.frame = null;
    if (this.paused) return;
    const dt = t - this.last;
    if (dt >= this.minFrameMs - 0.5) {
      const step = Math.min(0.1, dt / 1000 || 0);
      this.last = t;
      this.angle += step * (this.hovered ? 2.6 : 0.7);
      this.shown += (this.progress - this.shown) * Math.min(1, step * 6);
      this.draw();
    }
    this.frame = requestAnimationFrame((x) => this.tick(x));
  }

  draw() {
    if (!this.gl()) return;
    this.frames += 1;
    // The star sways about its upright axis, so its face always shows.
    this.group.rotation.set(0.12, Math.sin(this.angle) * 0.75, Math.sin(this.angle * 0.7) * 0.06);
    // The liquid fills from the bottom (-0.8) to the top (0.8) of the star.
    this.level.constant = -0.8 + 1.6 * this.shown;
    this.renderer.render(this.scene, this.camera);
    if (this.frames === 1) this.canvas.classList.add('is-drawn');
  }

  dispose() {
    this.setPaused(true);
    if (this.renderer) this.renderer.dispose();
  }
}

export { StarVessel3D };
