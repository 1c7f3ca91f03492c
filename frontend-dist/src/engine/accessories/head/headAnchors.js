// Where head items sit on each species: the head anchor table (head space), the floral wreath profiles and
// the per-species plush and ear-out hood records.

const deepFreeze = (o) => {
  for (const v of Object.values(o)) if (v && typeof v === 'object' && !Object.isFrozen(v)) deepFreeze(v);
  return Object.freeze(o);
};
const pr = (px, py, pz, rx, ry, rz, s, extra = {}) => ({ p: [px, py, pz], r: [rx, ry, rz], s, ...extra });
const shades = (x, y, z, lensR, yaw, bridgeY, bridgeZ, templeEndZ, templeX) => ({ x, y, z, lensR, yaw, bridgeY, bridgeZ, templeEndZ, templeX });
const halo = (y, radius, tubeR, tiltX) => ({ y, radius, tubeR, tiltX });

const SPECIES_REAL_HEAD_RADII = deepFreeze({
  cat: [0.88, 0.68, 0.72], spider: [0.551, 0.398, 0.439], frog: [0.94, 0.62, 0.76], capybara: [0.88, 0.7, 0.76],
  corgi: [0.94, 0.68, 0.76], hamster: [0.88, 0.68, 0.74], chinchilla: [0.88, 0.72, 0.76], sheep: [0.8, 0.71, 0.72],
});

const PLUSH_HOOD_DEFAULT_CURVE = deepFreeze({ shellMin: 1, shellMid: 1.008, shellMax: 1.018, loftMin: 0.45, loftMid: 1, loftMax: 1.65, featMin: 0.86, featMax: 1.18 });
const PLUSH_HOOD_WIDE_HEAD_CURVE = deepFreeze({ shellMin: 1, shellMid: 1.01, shellMax: 1.022, loftMin: 0.48, loftMid: 1, loftMax: 1.62, featMin: 0.88, featMax: 1.2 });

const hood = (headR, baseWall, loftThickness, hemPad, cheekBulge, foreheadLift, cutRx, cutRyUp, cutRyDown, chinThin, chinTuckY, chinFwdPad,
  chinZRetract, offsetY, offsetZ, earPortalMode, chinFastener, scale, scaleCurve, extra = {}) => ({
  headR, baseWall, loftThickness, hemPad, cheekBulge, foreheadLift, cutRx, cutRyUp, cutRyDown, chinThin, chinTuckY,
  chinFwdPad, chinZRetract, offsetY, offsetZ, earPortalMode, earRecessMode: earPortalMode, chinFastener, scale,
  scaleCurve: scaleCurve === 'wide' ? PLUSH_HOOD_WIDE_HEAD_CURVE : PLUSH_HOOD_DEFAULT_CURVE, chinCutMode: null,
  browArchMode: null, spiderLegCutout: false, ...extra,
});

const PLUSH_HOODS = {
  cat: hood([0.88, 0.68, 0.72], 0.022, 0.064, 0.012, 0, 0.044, 0.76, 0.56, 0.69, 0.46, 0.014, 0.066, null, 0.014, 0, 'cat_upright', 'tab', 1, 'default'),
  spider: hood([0.551, 0.398, 0.439], 0.02, 0.056, 0.011, 0, 0.042, 0.74, 0.64, 0.62, 0.64, 0.014, null, null, 0.014, 0, 'none', 'none', 0.64, 'default', { spiderLegCutout: true }),
  frog: hood([0.942, 0.624, 0.764], 0.022, 0.064, 0.012, 0, 0.048, 0.83, 0.76, 0.62, 0.44, 0.014, 0.1, 0, 0.012, -0.004, 'none', 'none', 1, 'wide', { browArchMode: 'double_eye' }),
  capybara: hood([0.884, 0.704, 0.764], 0.022, 0.064, 0.012, 0.022, 0.044, 0.78, 0.56, 0.76, 0.48, 0.014, 0.064, null, 0.016, 0, 'petite_back', 'tab', 1, 'wide', { chinCutMode: 'u_snout' }),
  corgi: hood([0.946, 0.686, 0.766], 0.024, 0.066, 0.016, 0.02, 0.046, 0.78, 0.55, 0.66, 0.44, 0.012, 0.088, 0, 0.016, 0, 'broad_upright', 'tab', 1, 'wide'),
  hamster: hood([0.884, 0.684, 0.744], 0.022, 0.064, 0.012, 0.052, 0.044, 0.79, 0.55, 0.66, 0.46, 0.014, 0.078, 0, 0.018, 0, 'petite_high', 'none', 0.98, 'wide'),
  chinchilla: hood([0.884, 0.722, 0.764], 0.022, 0.064, 0.012, 0.022, 0.044, 0.78, 0.56, 0.64, 0.46, 0.014, 0.09, 0, 0.02, 0.006, 'tall_round', 'none', 0.99, 'wide'),
  sheep: hood([0.804, 0.712, 0.724], 0.026, 0.098, 0.012, 0.024, 0.058, 0.75, 0.54, 0.7, 0.48, 0.014, 0.048, null, 0.016, 0, 'lop_side', 'tie', 1.02, 'wide'),
};

const EAR_HOOD_OVERRIDES = {
  cat: { cutRyDown: 0.68, chinExtraFwd: 0.074 },
  spider: { earPortalMode: 'none', earRecessMode: 'none', spiderLegCutout: true },
  frog: { headR: [0.942, 0.624, 0.764], foreheadLift: 0.044, chinExtraFwd: 0.105, offsetY: 0.014, earRecessMode: 'none' },
  capybara: { foreheadLift: 0.04, chinExtraFwd: 0.066 },
  corgi: { foreheadLift: 0.042, chinExtraFwd: 0.09 },
  hamster: { foreheadLift: 0.04, chinExtraFwd: 0.08 },
  chinchilla: { loftThickness: 0.062, cheekBulge: 0.02, foreheadLift: 0.04, cutRx: 0.77, chinExtraFwd: 0.108, offsetY: 0.022, offsetZ: 0.008, scale: 0.98 },
  sheep: { baseWall: 0.024, loftThickness: 0.088, cheekBulge: 0.018, foreheadLift: 0.052, cutRx: 0.74, cutRyDown: 0.66, chinExtraFwd: 0.052, offsetY: 0.02, offsetZ: 0.006, scale: 1.01 },
};

const HEAD_ANCHOR_TABLE = deepFreeze({
  cat: {
    starClip: pr(-0.4, 0.62, 0.48, -0.14, -0.36, 0.34, 1), beret: pr(0.06, 0.74, 0.04, 0.1, 0.04, -0.14, 0.96),
    santaHat: pr(0.22, 0.625, 0.03, 0.07, -0.05, -0.32, 0.94), treeHat: pr(0.02, 0.645, 0.04, 0.06, 0, -0.08, 0.96),
    antlerBeanie: pr(0, 0.625, 0.03, 0.06, 0, 0, 1.02), iceCrown: pr(0, 0.665, 0.05, 0.06, 0, 0, 1),
    heartArrow: pr(0, 0.34, -0.02, 0.05, 0, -0.32, 1, { halfSpan: 0.86 }),
    sparklingButterfly: pr(-0.28, 0.59, 0.38, -0.14, -0.24, 0.28, 0.96), mouthRose: pr(0, -0.17, 0.74, 0.05, 0.04, 0.08, 1),
    halo: halo(0.96, 0.36, 0.044, 0.08), shades: shades(0.345, 0.14, 0.76, 0.255, 0.22, 0.165, 0.81, -0.18, 0.84),
  },
  spider: {
    starClip: pr(-0.3, 0.36, 0.28, -0.18, -0.34, 0.36, 0.7), beret: pr(0.05, 0.44, -0.01, 0.05, 0.04, -0.14, 0.68),
    santaHat: pr(0.02, 0.42, 0, 0.04, 0, -0.12, 0.68), treeHat: pr(0.01, 0.415, 0, 0.04, 0, -0.06, 0.68),
    antlerBeanie: pr(0, 0.4, 0, 0.04, 0, 0, 0.68), iceCrown: pr(0, 0.425, 0.01, 0.05, 0, 0, 0.72),
    heartArrow: pr(0, 0.4, 0.03, 0.05, 0, -0.05, 0.68, { halfSpan: 0.24 }),
    sparklingButterfly: pr(-0.19, 0.365, 0.21, -0.12, -0.24, 0.26, 0.7), mouthRose: pr(0, -0.1, 0.45, 0.05, 0.04, 0.08, 0.68),
    halo: halo(0.64, 0.27, 0.032, 0.08), shades: shades(0.178, 0.012, 0.535, 0.182, 0.18, 0.032, 0.565, -0.14, 0.55),
  },
  frog: {
    starClip: pr(0.02, 0.66, 0.48, -0.14, 0, -0.1, 0.96), beret: pr(0.04, 0.7, -0.06, 0.06, 0.05, -0.1, 0.98),
    santaHat: pr(0.02, 0.675, -0.02, 0.05, 0, -0.1, 0.94), treeHat: pr(0.01, 0.68, -0.02, 0.05, 0, -0.06, 0.92),
    antlerBeanie: pr(0, 0.645, -0.02, 0.05, 0, 0, 0.92), iceCrown: pr(0, 0.665, -0.02, 0.05, 0, 0, 0.9),
    heartArrow: pr(0, 0.2, -0.06, 0.04, 0, -0.26, 0.98, { halfSpan: 0.84 }),
    sparklingButterfly: pr(-0.42, 0.675, 0.225, -0.12, -0.22, 0.28, 0.9, { surfaceCenter: [-0.41, 0.41, 0.08], surfaceRadii: [0.308, 0.296, 0.296] }),
    mouthRose: pr(0, 0.08, 0.8, 0.04, 0.04, 0.08, 0.98),
    halo: halo(0.92, 0.38, 0.044, 0.06), shades: shades(0.395, 0.225, 0.775, 0.235, 0.2, 0.245, 0.825, -0.16, 0.9),
  },
  capybara: {
    starClip: pr(-0.4, 0.65, 0.42, -0.16, -0.32, 0.24, 0.94), beret: pr(0.05, 0.76, 0.02, 0.08, 0.04, -0.12, 1.02),
    santaHat: pr(0.22, 0.685, 0.02, 0.06, -0.05, -0.28, 0.94), treeHat: pr(0.02, 0.71, 0.03, 0.05, 0, -0.07, 0.96),
    antlerBeanie: pr(0, 0.695, 0.03, 0.05, 0, 0, 0.96), iceCrown: pr(0, 0.725, 0.04, 0.05, 0, 0, 0.96),
    heartArrow: pr(0, 0.36, -0.02, 0.05, 0, -0.32, 1, { halfSpan: 0.88 }),
    sparklingButterfly: pr(-0.3, 0.605, 0.4, -0.14, -0.24, 0.24, 0.94), mouthRose: pr(0, -0.25, 0.86, 0.04, 0.04, 0.08, 1),
    halo: halo(1, 0.37, 0.044, 0.06), shades: shades(0.415, 0.098, 0.798, 0.225, 0.24, 0.12, 0.855, -0.16, 0.86),
  },
  corgi: {
    starClip: pr(-0.32, 0.64, 0.5, -0.2, -0.26, 0.22, 0.92), beret: pr(0.04, 0.74, 0.04, 0.08, 0.04, -0.12, 0.96),
    santaHat: pr(0.24, 0.655, 0.03, 0.06, -0.05, -0.3, 0.9), treeHat: pr(0.01, 0.68, 0.04, 0.05, 0, -0.07, 0.9),
    antlerBeanie: pr(0, 0.665, 0.04, 0.05, 0, 0, 0.9), iceCrown: pr(0, 0.695, 0.05, 0.06, 0, 0, 0.9),
    heartArrow: pr(0, 0.32, -0.02, 0.05, 0, -0.3, 1.02, { halfSpan: 0.94 }),
    sparklingButterfly: pr(-0.25, 0.58, 0.44, -0.16, -0.22, 0.22, 0.9), mouthRose: pr(0, -0.25, 0.89, 0.05, 0.04, 0.08, 1.02),
    halo: halo(0.96, 0.37, 0.044, 0.08), shades: shades(0.365, 0.062, 0.818, 0.23, 0.2, 0.088, 0.868, -0.16, 0.89),
  },
  hamster: {
    starClip: pr(-0.28, 0.57, 0.42, -0.2, -0.24, 0.22, 0.92), beret: pr(0.04, 0.65, 0.02, 0.08, 0.04, -0.12, 0.94),
    santaHat: pr(0.2, 0.625, 0.02, 0.06, -0.04, -0.29, 0.88), treeHat: pr(0.01, 0.645, 0.03, 0.05, 0, -0.07, 0.88),
    antlerBeanie: pr(0, 0.63, 0.03, 0.05, 0, 0, 0.88), iceCrown: pr(0, 0.66, 0.03, 0.06, 0, 0, 0.88),
    heartArrow: pr(0, 0.3, -0.02, 0.05, 0, -0.32, 0.96, { halfSpan: 0.88 }),
    sparklingButterfly: pr(-0.23, 0.525, 0.38, -0.16, -0.22, 0.22, 0.88), mouthRose: pr(0, -0.16, 0.8, 0.05, 0.04, 0.08, 0.96),
    halo: halo(0.88, 0.35, 0.042, 0.06), shades: shades(0.335, 0.062, 0.795, 0.22, 0.2, 0.085, 0.845, -0.14, 0.85),
  },
  chinchilla: {
    starClip: pr(-0.26, 0.6, 0.48, -0.18, -0.22, 0.2, 0.92), beret: pr(0, 0.715, 0.08, 0.12, 0.03, -0.07, 0.72),
    santaHat: pr(0.22, 0.65, 0.03, 0.06, -0.04, -0.28, 0.8), treeHat: pr(0, 0.665, 0.04, 0.06, 0, -0.05, 0.78),
    antlerBeanie: pr(0, 0.655, 0.04, 0.06, 0, 0, 0.78), iceCrown: pr(0, 0.655, 0.03, 0.05, 0, 0, 0.88),
    heartArrow: pr(0, 0.34, -0.02, 0.05, 0, -0.3, 1, { halfSpan: 0.92 }),
    sparklingButterfly: pr(-0.22, 0.6, 0.41, -0.16, -0.2, 0.2, 0.88), mouthRose: pr(0, -0.18, 0.78, 0.05, 0.04, 0.08, 0.98),
    halo: halo(0.94, 0.34, 0.042, 0.06), shades: shades(0.34, 0.06, 0.79, 0.225, 0.18, 0.085, 0.84, -0.04, 0.82),
  },
  sheep: {
    starClip: pr(-0.42, 0.83, 0.54, -0.2, -0.24, 0.3, 0.94), beret: pr(0.06, 0.95, 0.08, 0.1, 0.04, -0.14, 0.8),
    santaHat: pr(0.18, 0.93, 0.04, 0.06, -0.04, -0.24, 0.84), treeHat: pr(0, 0.89, 0.04, 0.05, 0, -0.04, 0.82),
    antlerBeanie: pr(0, 0.87, 0.04, 0.05, 0, 0, 0.82), iceCrown: pr(0, 0.95, 0.06, 0.05, 0, 0, 0.88),
    heartArrow: pr(0, 0.38, -0.02, 0.05, 0, -0.3, 1, { halfSpan: 0.94 }),
    sparklingButterfly: pr(-0.28, 0.81, 0.44, -0.18, -0.22, 0.26, 0.92), mouthRose: pr(0, -0.208, 0.72, 0.05, 0.04, 0.08, 0.96),
    halo: halo(1.21, 0.36, 0.042, 0.06), shades: shades(0.286, 0.008, 0.76, 0.2, 0.16, 0.028, 0.8, -0.02, 0.88),
  },
});

const FLORAL_WREATH_PROFILES = deepFreeze({
  cat: { headR: [0.88, 0.68, 0.72], yFront: 0.485, ySide: 0.245, yBack: 0.09, pad: 0.072, scale: 1.18, ringExpand: 1.08 },
  spider: { headR: [0.551, 0.398, 0.439], yFront: 0.275, ySide: 0.125, yBack: 0.04, pad: 0.048, scale: 0.78, ringExpand: 1.07 },
  frog: { headR: [0.95, 0.635, 0.775], yFront: 0.46, ySide: 0.165, yBack: 0.06, pad: 0.072, scale: 1.12, ringExpand: 1.07 },
  capybara: { headR: [0.89, 0.705, 0.765], yFront: 0.465, ySide: 0.225, yBack: 0.1, pad: 0.07, scale: 1.16, ringExpand: 1.08 },
  corgi: { headR: [0.96, 0.705, 0.785], yFront: 0.445, ySide: 0.195, yBack: 0.06, pad: 0.072, scale: 1.15, ringExpand: 1.08 },
  hamster: { headR: [0.89, 0.685, 0.75], yFront: 0.435, ySide: 0.205, yBack: 0.08, pad: 0.068, scale: 1.12, ringExpand: 1.07 },
  chinchilla: { headR: [0.88, 0.74, 0.78], yFront: 0.465, ySide: 0.215, yBack: 0.08, pad: 0.068, scale: 1.12, ringExpand: 1.07 },
  sheep: { headR: [0.84, 0.75, 0.75], fleeceR: [1, 0.91, 0.9], yFront: 0.63, ySide: 0.41, yBack: 0.29, pad: 0.08, scale: 1.15, ringExpand: 1.06 },
});

const own = (table, key) => (typeof key === 'string' && Object.prototype.hasOwnProperty.call(table, key) ? table[key] : undefined);

// The species' anchor row, the cat's for a species the table lacks.
function getHeadAnchors(species) {
  return own(HEAD_ANCHOR_TABLE, species) || HEAD_ANCHOR_TABLE.cat;
}

function getFloralWreathProfile(species) {
  return own(FLORAL_WREATH_PROFILES, species) || FLORAL_WREATH_PROFILES.cat;
}

function getHeadRadii(species) {
  return own(SPECIES_REAL_HEAD_RADII, species) || SPECIES_REAL_HEAD_RADII.cat;
}

function getPlushHoodParams(species) {
  return deepFreeze({ species: own(PLUSH_HOODS, species) ? species : 'cat', ...(own(PLUSH_HOODS, species) || PLUSH_HOODS.cat) });
}

// The ear-out hood record: the plush record overlaid with the species' ear-hood overrides.
function getEarHoodParams(species) {
  const key = own(PLUSH_HOODS, species) ? species : 'cat';
  return deepFreeze({ species: key, ...PLUSH_HOODS[key], chinExtraFwd: PLUSH_HOODS[key].chinFwdPad, ...(own(EAR_HOOD_OVERRIDES, key) || {}) });
}

export {
  SPECIES_REAL_HEAD_RADII, HEAD_ANCHOR_TABLE, FLORAL_WREATH_PROFILES, PLUSH_HOOD_DEFAULT_CURVE, PLUSH_HOOD_WIDE_HEAD_CURVE,
  getHeadAnchors, getFloralWreathProfile, getHeadRadii, getPlushHoodParams, getEarHoodParams, own,
};
