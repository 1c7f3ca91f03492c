// The shared Christmas trims: the red-and-white knit palette, a ribbon bow (knot, loops and tails mirrored in
// x) and a gold jingle bell hung from a pivot the caller may swing.

const XMAS_RED_WHITE_KNIT_PALETTE = Object.freeze({ primaryHex: '#d6383a', stripeHex: '#faf3e6', rimHex: '#7a1e1e' });

function addXmasRibbonBow(h, group, {
  mainMat, shadeMat = mainMat, lightMat = null, rim = null, knotR = 0.04, knotPos = [0, 0, 0], knotRim = 0.012, knotOrder = 8,
  loopPos = [0.06, 0.01, 0], loopRotZ = 0.35, loopR = [0.06, 0.04, 0.03], loopOrder = 7, tailPos = [0.03, -0.07, 0], tailRotZ = 0.28,
  tailR = [0.022, 0.06, 0.015], tailOrder = 7,
} = {}) {
  const parts = { knot: null, loops: [], tails: [] };
  parts.knot = h.outlinedBall(group, mainMat, rim, knotR, knotR, knotR, knotPos[0], knotPos[1], knotPos[2], knotRim, knotOrder);
  for (const side of [-1, 1]) {
    const loop = h.outlinedBall(group, side < 0 ? mainMat : shadeMat, rim, loopR[0], loopR[1], loopR[2], side * loopPos[0], loopPos[1], loopPos[2], knotRim, loopOrder);
    for (const m of [loop.core, loop.rim]) if (m) m.rotation.z = side * loopRotZ;
    parts.loops.push(loop);
    const tail = h.outlinedBall(group, shadeMat, rim, tailR[0], tailR[1], tailR[2], side * tailPos[0], tailPos[1], tailPos[2], knotRim * 0.8, tailOrder);
    for (const m of [tail.core, tail.rim]) if (m) m.rotation.z = side * tailRotZ;
    parts.tails.push(tail);
  }
  if (lightMat) {
    const hi = h.ball(lightMat, knotR * 0.35, knotR * 0.25, knotR * 0.15, knotOrder + 1);
    hi.position.set(knotPos[0] - knotR * 0.3, knotPos[1] + knotR * 0.35, knotPos[2] + knotR * 0.8);
    group.add(hi);
  }
  return parts;
}

function addXmasJingleBellPivot(h, group, {
  goldMat, goldRim = null, posY = 0, posZ = 0, radius = 0.05, dropY = 0.04, bandR = radius * 0.98, bandY = -0.2 * radius, hiR = radius * 0.22,
  hiPos = [-0.35 * radius, 0.2 * radius, 0.85 * radius],
} = {}) {
  const T = h.THREE;
  const pivot = new T.Group();
  pivot.name = 'xmasJingleBellPivot';
  pivot.position.set(0, posY, posZ);
  const bell = new T.Group();
  bell.position.y = -dropY;
  h.outlinedBall(bell, goldMat, goldRim, radius, radius * 0.94, radius, 0, -radius * 0.5, 0, 0.012, 8);
  const band = new T.Mesh(new T.TorusGeometry(bandR, radius * 0.12, 6, 24), new T.MeshBasicMaterial({ color: '#d49a22' }));
  band.rotation.x = Math.PI / 2;
  band.position.y = bandY - radius * 0.5;
  band.renderOrder = 9;
  const hi = h.ball(new T.MeshBasicMaterial({ color: '#fff6cc' }), hiR, hiR * 0.7, hiR * 0.4, 10);
  hi.position.set(hiPos[0], hiPos[1] - radius * 0.5, hiPos[2]);
  bell.add(band, hi);
  pivot.add(bell);
  group.add(pivot);
  return { pivot, bell };
}

export { XMAS_RED_WHITE_KNIT_PALETTE, addXmasRibbonBow, addXmasJingleBellPivot };
