// The small models of custom keyboards: corner ornaments, artisan key motifs, front trims and particle shapes.
import { mixHexColors } from './colorUtils.js?v=5';
import { basicMat } from './keyboardDecorKit.js?v=1';

function add(THREE, parent, geometry, material, x = 0, y = 0, z = 0) {
  const m = new THREE.Mesh(geometry, material);
  m.position.set(x, y, z);
  parent.add(m);
  return m;
}

function starShape(THREE, points, outer, inner) {
  const s = new THREE.Shape();
  for (let i = 0; i < points * 2; i += 1) {
    const a = (i / (points * 2)) * Math.PI * 2 + Math.PI / 2;
    const r = i % 2 ? inner : outer;
    if (i) s.lineTo(Math.cos(a) * r, Math.sin(a) * r);
    else s.moveTo(Math.cos(a) * r, Math.sin(a) * r);
  }
  s.closePath();
  return s;
}

function heartShape(THREE, k) {
  const s = new THREE.Shape();
  s.moveTo(0, -0.9 * k);
  s.bezierCurveTo(-0.5 * k, -0.4 * k, -1.05 * k, 0, -0.9 * k, 0.45 * k);
  s.bezierCurveTo(-0.75 * k, 0.95 * k, -0.15 * k, 0.95 * k, 0, 0.5 * k);
  s.bezierCurveTo(0.15 * k, 0.95 * k, 0.75 * k, 0.95 * k, 0.9 * k, 0.45 * k);
  s.bezierCurveTo(1.05 * k, 0, 0.5 * k, -0.4 * k, 0, -0.9 * k);
  return s;
}

const extrude = (THREE, shape, depth, bevel = 0) => new THREE.ExtrudeGeometry(shape, {
  depth, bevelEnabled: bevel > 0, bevelThickness: bevel, bevelSize: bevel, bevelSegments: 2, curveSegments: 10,
});

// Corner ornaments stand on the desk at their origin; hooks name the parts that move.
function buildCornerOrnament(THREE, type, color, accent) {
  const g = new THREE.Group();
  const hooks = {};
  const main = basicMat(THREE, color);
  const acc = basicMat(THREE, accent);
  const cream = basicMat(THREE, '#fffdf9');
  const dark = basicMat(THREE, '#2b2623');
  switch (type) {
    case 'mini_plant': {
      add(THREE, g, new THREE.CylinderGeometry(0.07, 0.055, 0.08, 16), acc, 0, 0.04, 0);
      add(THREE, g, new THREE.CylinderGeometry(0.066, 0.066, 0.01, 16), dark, 0, 0.078, 0);
      const leaf = new THREE.SphereGeometry(1, 10, 8);
      for (let i = 0; i < 7; i += 1) {
        const a = (i / 7) * Math.PI * 2;
        const l = add(THREE, g, leaf, main, Math.cos(a) * 0.03, 0.1 + (i % 2) * 0.012, Math.sin(a) * 0.03);
        l.scale.set(0.022, 0.045, 0.022);
        l.rotation.set(Math.sin(a) * 0.6, 0, -Math.cos(a) * 0.6);
      }
      add(THREE, g, leaf, main, 0, 0.125, 0).scale.set(0.02, 0.04, 0.02);
      break;
    }
    case 'coffee_cup': {
      add(THREE, g, new THREE.CylinderGeometry(0.1, 0.1, 0.01, 20), cream, 0, 0.005, 0);
      add(THREE, g, new THREE.CylinderGeometry(0.06, 0.048, 0.1, 18), main, 0, 0.06, 0);
      add(THREE, g, new THREE.CylinderGeometry(0.056, 0.056, 0.004, 18), basicMat(THREE, '#c9986a'), 0, 0.108, 0);
      const handle = add(THREE, g, new THREE.TorusGeometry(0.026, 0.009, 6, 14, Math.PI), main, 0.062, 0.06, 0);
      handle.rotation.z = -Math.PI / 2;
      add(THREE, g, new THREE.SphereGeometry(0.014, 8, 6), cream, 0, 0.112, 0).scale.set(1, 0.3, 1.4);
      hooks.steam = [0, 1, 2].map((i) => {
        const puff = add(THREE, g, new THREE.SphereGeometry(0.018, 8, 6), basicMat(THREE, '#ffffff', 0.7), (i - 1) * 0.022, 0.14 + i * 0.02, 0);
        puff.userData.homeY = puff.position.y;
        puff.userData.phase = i / 3;
        puff.userData.excludeFromPetOutline = true;
        return puff;
      });
      break;
    }
    case 'lucky_cat': {
      const body = add(THREE, g, new THREE.SphereGeometry(0.06, 14, 10), main, 0, 0.06, 0);
      body.scale.set(1, 1.1, 0.9);
      add(THREE, g, new THREE.SphereGeometry(0.05, 14, 10), main, 0, 0.145, 0);
      for (const s of [-1, 1]) add(THREE, g, new THREE.ConeGeometry(0.018, 0.035, 8), main, s * 0.03, 0.195, 0);
      add(THREE, g, new THREE.SphereGeometry(0.022, 10, 8), acc, 0, 0.08, 0.05).scale.set(1, 1, 0.5);
      for (const s of [-1, 1]) add(THREE, g, new THREE.SphereGeometry(0.006, 6, 4), dark, s * 0.018, 0.15, 0.045);
      const arm = new THREE.Group();
      arm.position.set(0.05, 0.1, 0.01);
      g.add(arm);
      add(THREE, arm, new THREE.CylinderGeometry(0.014, 0.014, 0.06, 8), main, 0.005, 0.03, 0);
      add(THREE, arm, new THREE.SphereGeometry(0.017, 8, 6), main, 0.005, 0.062, 0);
      hooks.arm = arm;
      break;
    }
    case 'mini_cake': {
      add(THREE, g, new THREE.CylinderGeometry(0.07, 0.07, 0.06, 20), cream, 0, 0.03, 0);
      add(THREE, g, new THREE.CylinderGeometry(0.072, 0.072, 0.014, 20), main, 0, 0.05, 0);
      add(THREE, g, new THREE.CylinderGeometry(0.066, 0.07, 0.03, 20), cream, 0, 0.073, 0);
      const berry = add(THREE, g, new THREE.SphereGeometry(0.022, 10, 8), basicMat(THREE, '#e8414f'), 0, 0.1, 0);
      berry.scale.set(1, 1.2, 1);
      add(THREE, g, new THREE.ConeGeometry(0.012, 0.012, 6), basicMat(THREE, '#4fae5b'), 0, 0.126, 0);
      for (let i = 0; i < 6; i += 1) {
        const a = (i / 6) * Math.PI * 2;
        add(THREE, g, new THREE.SphereGeometry(0.011, 6, 4), acc, Math.cos(a) * 0.05, 0.09, Math.sin(a) * 0.05);
      }
      break;
    }
    case 'lantern': {
      add(THREE, g, new THREE.BoxGeometry(0.012, 0.2, 0.012), dark, -0.05, 0.1, 0);
      add(THREE, g, new THREE.BoxGeometry(0.07, 0.01, 0.012), dark, -0.018, 0.2, 0);
      const lantern = new THREE.Group();
      lantern.position.set(0.012, 0.195, 0);
      g.add(lantern);
      add(THREE, lantern, new THREE.CylinderGeometry(0.002, 0.002, 0.03, 4), dark, 0, -0.015, 0);
      const paper = add(THREE, lantern, new THREE.SphereGeometry(0.045, 14, 10), main, 0, -0.075, 0);
      paper.scale.set(1, 1.2, 1);
      add(THREE, lantern, new THREE.CylinderGeometry(0.025, 0.025, 0.012, 12), acc, 0, -0.025, 0);
      add(THREE, lantern, new THREE.CylinderGeometry(0.025, 0.025, 0.012, 12), acc, 0, -0.125, 0);
      add(THREE, lantern, new THREE.TorusGeometry(0.046, 0.003, 4, 20), acc, 0, -0.075, 0).rotation.x = Math.PI / 2;
      hooks.lantern = lantern;
      break;
    }
    case 'vinyl_deck': {
      add(THREE, g, new THREE.BoxGeometry(0.2, 0.04, 0.16), main, 0, 0.02, 0);
      const disc = new THREE.Group();
      disc.position.set(-0.02, 0.044, 0);
      g.add(disc);
      add(THREE, disc, new THREE.CylinderGeometry(0.066, 0.066, 0.008, 24), basicMat(THREE, '#141216'), 0, 0, 0);
      add(THREE, disc, new THREE.CylinderGeometry(0.022, 0.022, 0.01, 14), acc, 0, 0.001, 0);
      add(THREE, disc, new THREE.BoxGeometry(0.06, 0.0105, 0.006), cream, 0.03, 0.001, 0);
      add(THREE, g, new THREE.BoxGeometry(0.008, 0.008, 0.09), cream, 0.07, 0.05, 0.01).rotation.y = 0.3;
      hooks.disc = disc;
      break;
    }
    case 'star_cluster': {
      add(THREE, g, new THREE.CylinderGeometry(0.05, 0.06, 0.02, 16), main, 0, 0.01, 0);
      const geo = extrude(THREE, starShape(THREE, 5, 0.045, 0.02), 0.014, 0.003);
      hooks.stars = [[-0.028, 0.12, acc], [0.034, 0.17, main]].map(([x, y, m]) => {
        add(THREE, g, new THREE.CylinderGeometry(0.003, 0.003, y - 0.02, 4), dark, x, (y + 0.02) / 2, 0);
        const holder = new THREE.Group();
        holder.position.set(x, y, 0);
        g.add(holder);
        add(THREE, holder, geo, m, 0, 0, -0.007);
        return holder;
      });
      break;
    }
    case 'ribbon_bow': {
      const loop = new THREE.SphereGeometry(1, 12, 8);
      for (const s of [-1, 1]) {
        const l = add(THREE, g, loop, main, s * 0.055, 0.09, 0);
        l.scale.set(0.055, 0.04, 0.022);
        l.rotation.z = s * 0.35;
        const tail = add(THREE, g, new THREE.BoxGeometry(0.024, 0.08, 0.008), main, s * 0.025, 0.04, 0.004);
        tail.rotation.z = s * 0.4;
      }
      add(THREE, g, new THREE.SphereGeometry(0.022, 10, 8), acc, 0, 0.09, 0.004);
      break;
    }
    case 'speaker': {
      add(THREE, g, new THREE.BoxGeometry(0.13, 0.18, 0.1), main, 0, 0.09, 0);
      const woofer = new THREE.Group();
      woofer.position.set(0, 0.065, 0.051);
      g.add(woofer);
      add(THREE, woofer, new THREE.CylinderGeometry(0.04, 0.04, 0.008, 18), dark, 0, 0, 0).rotation.x = Math.PI / 2;
      add(THREE, woofer, new THREE.CylinderGeometry(0.016, 0.016, 0.01, 12), acc, 0, 0, 0.002).rotation.x = Math.PI / 2;
      add(THREE, g, new THREE.CylinderGeometry(0.018, 0.018, 0.008, 12), dark, 0, 0.14, 0.051).rotation.x = Math.PI / 2;
      hooks.woofer = woofer;
      break;
    }
    case 'crystal_cluster': {
      add(THREE, g, new THREE.CylinderGeometry(0.07, 0.08, 0.02, 8), dark, 0, 0.01, 0);
      [[0, 0.14, 0, 0], [-0.035, 0.1, 0.01, 0.35], [0.036, 0.09, -0.01, -0.3], [0.01, 0.07, 0.035, 0.2]].forEach(([x, h, z, tilt], i) => {
        const c = add(THREE, g, new THREE.OctahedronGeometry(1, 0), i % 2 ? acc : main, x, 0.02 + h / 2, z);
        c.scale.set(0.025, h / 2, 0.025);
        c.rotation.z = tilt;
      });
      break;
    }
    default:
      return null;
  }
  return { group: g, hooks };
}

// An ornament on the top of one key, sized to the cap.
function buildArtisanOrnament(THREE, motif, color, accent, w, d) {
  const s = Math.min(w, d) * 0.5;
  const g = new THREE.Group();
  const main = basicMat(THREE, color);
  const acc = basicMat(THREE, accent);
  const flat = (shape, depth, m) => {
    const geo = extrude(THREE, shape, depth, 0.004);
    geo.rotateX(-Math.PI / 2);
    return add(THREE, g, geo, m, 0, 0, 0);
  };
  switch (motif) {
    case 'cat_ears':
      for (const side of [-1, 1]) {
        add(THREE, g, new THREE.ConeGeometry(0.22 * s * 2 * 0.5, 0.5 * s, 4), main, side * 0.45 * s, 0.25 * s, -0.2 * s).rotation.y = Math.PI / 4;
        add(THREE, g, new THREE.ConeGeometry(0.12 * s, 0.3 * s, 4), acc, side * 0.45 * s, 0.2 * s, -0.12 * s).rotation.y = Math.PI / 4;
      }
      break;
    case 'flower':
      for (let i = 0; i < 5; i += 1) {
        const a = (i / 5) * Math.PI * 2;
        add(THREE, g, new THREE.SphereGeometry(0.3 * s, 8, 6), main, Math.cos(a) * 0.42 * s, 0.08 * s, Math.sin(a) * 0.42 * s).scale.y = 0.4;
      }
      add(THREE, g, new THREE.SphereGeometry(0.26 * s, 8, 6), acc, 0, 0.14 * s, 0).scale.y = 0.6;
      break;
    case 'paw':
      add(THREE, g, new THREE.SphereGeometry(0.42 * s, 10, 8), main, 0, 0.05 * s, 0.12 * s).scale.set(1.1, 0.35, 0.9);
      for (let i = 0; i < 4; i += 1) {
        const a = Math.PI * (1.15 + 0.23 * i);
        add(THREE, g, new THREE.SphereGeometry(0.16 * s, 8, 6), acc, Math.cos(a) * 0.6 * s, 0.05 * s, Math.sin(a) * 0.6 * s + 0.1 * s).scale.y = 0.45;
      }
      break;
    case 'bow':
      for (const side of [-1, 1]) {
        const c = add(THREE, g, new THREE.ConeGeometry(0.3 * s, 0.6 * s, 10), main, side * 0.32 * s, 0.15 * s, 0);
        c.rotation.z = side * Math.PI / 2;
        c.scale.z = 0.5;
      }
      add(THREE, g, new THREE.SphereGeometry(0.17 * s, 8, 6), acc, 0, 0.15 * s, 0);
      break;
    case 'crown':
      add(THREE, g, new THREE.CylinderGeometry(0.5 * s, 0.5 * s, 0.22 * s, 14, 1, true), main, 0, 0.11 * s, 0).material.side = THREE.DoubleSide;
      for (let i = 0; i < 5; i += 1) {
        const a = (i / 5) * Math.PI * 2;
        add(THREE, g, new THREE.ConeGeometry(0.1 * s, 0.26 * s, 6), main, Math.cos(a) * 0.48 * s, 0.34 * s, Math.sin(a) * 0.48 * s);
      }
      add(THREE, g, new THREE.OctahedronGeometry(0.14 * s, 0), acc, 0, 0.16 * s, 0.5 * s);
      break;
    case 'cheese': {
      const wedge = add(THREE, g, new THREE.CylinderGeometry(0.7 * s, 0.7 * s, 0.36 * s, 3, 1, false, 0, Math.PI / 2.2), main, -0.2 * s, 0.18 * s, -0.2 * s);
      wedge.rotation.y = Math.PI / 4;
      for (const [x, z] of [[0.05, 0.1], [0.18, 0.28]]) add(THREE, g, new THREE.SphereGeometry(0.08 * s, 6, 4), acc, x * s, 0.37 * s, z * s);
      break;
    }
    case 'star':
      flat(starShape(THREE, 5, 0.6 * s, 0.26 * s), 0.18 * s, main);
      break;
    case 'heart':
      flat(heartShape(THREE, 0.55 * s), 0.2 * s, main);
      break;
    case 'gem':
      add(THREE, g, new THREE.OctahedronGeometry(0.45 * s, 0), main, 0, 0.36 * s, 0).scale.y = 0.8;
      add(THREE, g, new THREE.OctahedronGeometry(0.16 * s, 0), acc, -0.14 * s, 0.5 * s, 0.16 * s);
      break;
    case 'bar_inlay':
      add(THREE, g, new THREE.BoxGeometry(w * 0.72, 0.012, d * 0.18), main, 0, 0.004, 0);
      add(THREE, g, new THREE.BoxGeometry(w * 0.5, 0.014, d * 0.06), acc, 0, 0.006, 0);
      break;
    default:
      return null;
  }
  return g;
}

// The decoration under the front edge; answers the light parts that the frame animates.
function buildChinDecoration(THREE, type, color, accent, hw) {
  const g = new THREE.Group();
  const lights = [];
  const light = (mesh, mat, hex, phase, kind) => lights.push({ mesh, mat, color: new THREE.Color(hex), phase, kind });
  let barMat = null;
  let colors = null;
  const beadRow = (count, width, geo, kind, pick) => {
    for (let i = 0; i < count; i += 1) {
      const hex = pick(i);
      const mat = basicMat(THREE, hex);
      const m = add(THREE, g, geo, mat, -width / 2 + (i * width) / (count - 1), 0, 0.01);
      light(m, mat, hex, i * 0.7, kind);
    }
  };
  switch (type) {
    case 'led_bar':
      add(THREE, g, new THREE.BoxGeometry(1.48 * hw + 0.04, 0.034, 0.02), basicMat(THREE, '#1b1917'));
      barMat = basicMat(THREE, color);
      add(THREE, g, new THREE.BoxGeometry(1.48 * hw - 0.02, 0.014, 0.012), barMat, 0, 0, 0.008);
      colors = [new THREE.Color(color), new THREE.Color(accent)];
      break;
    case 'rhythm_4seg': {
      const w = (1.66 * hw) / 4;
      for (let i = 0; i < 4; i += 1) {
        const hex = mixHexColors(color, accent, i / 3);
        const mat = basicMat(THREE, hex);
        const m = add(THREE, g, new THREE.BoxGeometry(w - 0.02, 0.02, 0.014), mat, -0.83 * hw + w * (i + 0.5), 0, 0.008);
        light(m, mat, hex, i * 0.9, 'segment');
      }
      break;
    }
    case 'fairy_lights':
      add(THREE, g, new THREE.BoxGeometry(1.7 * hw, 0.004, 0.004), basicMat(THREE, '#3a2e24'), 0, 0.012, 0.008);
      beadRow(hw > 1.7 ? 9 : 7, 1.68 * hw, new THREE.SphereGeometry(0.016, 10, 8), 'bulb', (i) => (i % 2 ? accent : color));
      break;
    case 'nameplate':
      add(THREE, g, new THREE.BoxGeometry(0.56, 0.04, 0.012), basicMat(THREE, color));
      add(THREE, g, new THREE.BoxGeometry(0.42, 0.022, 0.014), basicMat(THREE, accent), 0, 0, 0.002);
      break;
    case 'lace_trim': {
      const bead = new THREE.SphereGeometry(0.034, 10, 6);
      const count = hw > 1.7 ? 15 : 11;
      for (let i = 0; i < count; i += 1) {
        const m = add(THREE, g, bead, basicMat(THREE, i % 2 ? accent : color), -0.91 * hw + (i * 1.82 * hw) / (count - 1), -0.01, 0.004);
        m.scale.set(1, 0.6, 0.3);
      }
      break;
    }
    case 'snow_drifts': {
      const drift = new THREE.SphereGeometry(1, 12, 8);
      const snow = basicMat(THREE, '#fffbf4');
      for (let i = 0; i < 5; i += 1) {
        const m = add(THREE, g, drift, snow, -0.8 * hw + i * 0.4 * hw, 0.05, -0.004);
        m.scale.set(0.12 + 0.03 * (i % 2), 0.03, 0.04);
      }
      break;
    }
    default:
      return null;
  }
  return { group: g, barMat, colors, lights };
}

function buildParticleShape(THREE, type, color) {
  const opacity = type === 'bubbles' ? 0.56 : 0.86;
  const mat = basicMat(THREE, color, opacity, { side: THREE.DoubleSide });
  let geo;
  switch (type) {
    case 'sparkles': geo = new THREE.OctahedronGeometry(0.026, 0); geo.scale(0.5, 1.4, 0.5); break;
    case 'snow': geo = new THREE.ShapeGeometry(starShape(THREE, 6, 0.024, 0.009)); break;
    case 'bubbles': geo = new THREE.SphereGeometry(0.022, 10, 8); break;
    case 'petals': geo = new THREE.CircleGeometry(0.02, 12); geo.scale(0.6, 1, 1); break;
    case 'hearts': geo = new THREE.PlaneGeometry(0.03, 0.03); geo.rotateZ(Math.PI / 4); break;
    case 'notes': {
      const s = new THREE.Shape();
      s.absellipse(0, 0, 0.014, 0.01, 0, Math.PI * 2, false, 0.3);
      geo = new THREE.ShapeGeometry(s);
      const stem = new THREE.PlaneGeometry(0.004, 0.04);
      stem.translate(0.012, 0.02, 0);
      const m = new THREE.Mesh(geo, mat);
      m.add(new THREE.Mesh(stem, mat));
      return { mesh: m, mat };
    }
    default: return null;
  }
  return { mesh: new THREE.Mesh(geo, mat), mat };
}

export { buildCornerOrnament, buildArtisanOrnament, buildChinDecoration, buildParticleShape };
