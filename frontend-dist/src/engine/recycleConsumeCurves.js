// The species' ways of eating a file: stage by stage poses of the pet and the prop over the consume phase.

const PI = Math.PI;
const clamp01 = (x) => (x < 0 ? 0 : x > 1 ? 1 : x);
const lerp = (a, b, t) => a + (b - a) * t;
const smoothstep = (a, b, x) => {
  const s = clamp01((x - a) / (b - a));
  return s * s * (3 - 2 * s);
};
const easeOutCubic = (x) => 1 - (1 - clamp01(x)) ** 3;
const easeInCubic = (x) => clamp01(x) ** 3;
const easeInOutCubic = (x) => {
  const v = clamp01(x);
  return v < 0.5 ? 4 * v * v * v : 1 - (-2 * v + 2) ** 3 / 2;
};
const easeOutExpo = (x) => (x >= 1 ? 1 : 1 - 2 ** (-10 * clamp01(x)));
const easeOutBack = (x) => {
  const t = clamp01(x) - 1;
  return 1 + 2.70158 * t * t * t + 1.70158 * t * t;
};
// Progress inside the stage a..b of p, 0..1.
const stage = (p, a, b) => clamp01((p - a) / (b - a));
const hump = (x) => Math.sin(PI * clamp01(x));

function setPaw(paw, x, y, z, curl = 0) {
  paw.active = true;
  paw.x = x;
  paw.y = y;
  paw.z = z;
  paw.curl = curl;
}

function moveProp(prop, x, y, z) {
  prop.x = x;
  prop.y = y;
  prop.z = z;
}

function happyHop(r, h, eyesUntil = true) {
  r.bodyBounceY = Math.max(r.bodyBounceY, 0.12 * h);
  r.tailWag = Math.max(r.tailWag, 0.5 * h);
  if (eyesUntil) r.eyeMood = 'happy';
}

// Each action: (record, context) with context { p, t, sx, sy, sz, cm (confetti factor), enhanced, variant }.
const ACTIONS = {
  cat_push(r, c) {
    const { p, prop } = { p: c.p, prop: r.prop };
    prop.visible = true;
    if (p < 0.2) {
      const s = easeOutCubic(stage(p, 0, 0.2));
      setPaw(r.pawR, lerp(0.5, 0.3, s), lerp(0.7, 0.42, s), lerp(0.7, 1.45, s), 0.2 * s);
      moveProp(prop, lerp(c.sx, 0.24, s), lerp(c.sy, 0.28, s), lerp(c.sz, 1.56, s));
      prop.scale = lerp(1, 0.72, s);
      prop.crumple = 0.92 * s;
      r.torsoFwd = 0.16 * s;
      r.headPitch = -0.2 * s;
      r.eyeMood = 'focused';
    } else if (p < 0.44) {
      const s = stage(p, 0.2, 0.44);
      const roll = Math.sin(2 * PI * s);
      setPaw(r.pawR, 0.3 + 0.08 * roll, 0.42, 1.45, 0.5);
      moveProp(prop, 0.24 + 0.06 * roll, 0.28, 1.56);
      prop.scale = 0.72;
      prop.crumple = lerp(0.92, 1, s);
      prop.rotZ = 3.8 * easeInOutCubic(s);
      r.torsoFwd = 0.16;
      r.headPitch = -0.22;
      r.eyeMood = 'focused';
    } else if (p < 0.78) {
      const s = stage(p, 0.44, 0.78);
      const swing = easeOutCubic(stage(s, 0, 0.3));
      setPaw(r.pawR, lerp(0.3, -0.35, swing), 0.46, 1.4, 0.3);
      const fly = easeInCubic(stage(s, 0.1, 0.93));
      moveProp(prop, lerp(0.24, -2.85, fly), 0.28 + 0.5 * hump(fly), 1.56);
      prop.scale = 0.72;
      prop.crumple = 1;
      prop.rotZ = 3.8 + 14 * fly;
      prop.visible = s < 0.93;
      prop.trailIntensity = s < 0.76 ? 0.58 : 0;
      prop.confettiBurst = c.cm * stage(s, 0.35, 1);
      r.headYaw = -0.3 * swing;
      r.eyeMood = 'wide';
    } else {
      const s = stage(p, 0.78, 1);
      prop.visible = false;
      prop.confettiBurst = c.cm;
      happyHop(r, hump(s));
    }
  },

  cat_bury(r, c) {
    const { p, prop, bury } = { p: c.p, prop: r.prop, bury: r.bury };
    bury.active = true;
    bury.style = 'sand';
    r.deskRetract = smoothstep(0, 0.12, p) * (1 - smoothstep(0.88, 0.99, p));
    bury.pitOpen = smoothstep(0, 0.16, p) * (1 - smoothstep(0.7, 1, p));
    const strokes = c.enhanced ? 4 : 3;
    if (p < 0.16) {
      const s = easeOutCubic(stage(p, 0, 0.16));
      prop.visible = true;
      moveProp(prop, lerp(c.sx, 0, s), lerp(c.sy, 0.12, s), lerp(c.sz, 1.48, s));
      prop.scale = lerp(1, 0.62, s);
      prop.rotX = -1.2 * s;
      r.torsoFwd = 0.22 * s;
      r.bodySquash = 0.12 * s;
      r.headPitch = -0.3 * s;
      r.eyeMood = 'focused';
    } else if (p < 0.48) {
      const s = stage(p, 0.16, 0.48);
      const stroke = s * strokes;
      const left = Math.floor(stroke) % 2 === 0;
      const dig = hump(stroke % 1);
      setPaw(left ? r.pawL : r.pawR, left ? -0.22 : 0.22, 0.3 + 0.18 * dig, 1.3 - 0.22 * dig, 0.6);
      prop.visible = s < 0.5;
      moveProp(prop, 0, 0.12 - 0.2 * stage(s, 0, 0.5), 1.48);
      prop.scale = 0.62 * (1 - stage(s, 0, 0.5));
      prop.rotX = -1.2;
      bury.moundHeight = 0.96 * easeOutCubic(s);
      bury.moundScale = easeOutCubic(stage(s, 0, 0.6));
      bury.clodPhase = stroke;
      bury.clodIntensity = hump(s);
      r.torsoFwd = 0.26;
      r.bodySquash = 0.12;
      r.headPitch = -0.34;
      r.earDelta = -0.2;
      r.eyeMood = 'focused';
    } else if (p < 0.7) {
      const s = stage(p, 0.48, 0.7);
      const pat = Math.max(0, Math.sin(4 * PI * s));
      setPaw(r.pawR, 0.12, 0.42 - 0.12 * pat, 1.42, 0.2);
      bury.moundHeight = 0.96;
      bury.moundScale = 1;
      bury.patPulse = pat;
      r.torsoFwd = 0.2;
      r.headPitch = -0.26;
      r.eyeMood = 'focused';
    } else {
      const s = stage(p, 0.7, 1);
      bury.moundHeight = 0.96 * (1 - smoothstep(0.3, 1, s));
      bury.moundScale = 1 - smoothstep(0.4, 1, s);
      happyHop(r, hump(s));
    }
  },

  frog_tongue(r, c) {
    const { p, prop, tongue } = { p: c.p, prop: r.prop, tongue: r.tongue };
    const side = Math.floor(Math.abs(c.variant)) % 2 === 0 ? 1 : -1;
    const tx = 0.84 * side;
    const mouth = { x: 0, y: 1.5, z: 1.1 };
    prop.visible = true;
    if (p < 0.22) {
      const s = easeOutCubic(stage(p, 0, 0.22));
      moveProp(prop, lerp(c.sx, tx, s), lerp(c.sy, 2.02, s), 1.58);
      prop.scale = lerp(1, 0.8, s);
      r.bodySquash = 0.14 * s;
      r.mouthOpen = 0.6 * s;
      r.headYaw = 0.3 * side * s;
      r.eyeMood = 'focused';
    } else if (p < 0.44) {
      const s = stage(p, 0.22, 0.44);
      const shot = easeOutExpo(s);
      tongue.active = true;
      tongue.x = lerp(mouth.x, tx, shot);
      tongue.y = lerp(mouth.y, 2.02, shot);
      tongue.z = lerp(mouth.z, 1.58, shot);
      tongue.arch = 0.16 * (1 - shot) + 0.05;
      tongue.squash = hump(stage(s, 0.6, 1));
      moveProp(prop, tx, 2.02, 1.58);
      prop.scale = 0.8;
      prop.scaleY = 1 - 0.35 * tongue.squash;
      prop.scaleX = 1 + 0.2 * tongue.squash;
      r.mouthOpen = 1;
      r.tongueOut = shot;
      r.headYaw = 0.3 * side;
      r.eyeMood = 'wide';
    } else if (p < 0.6) {
      const s = easeInCubic(stage(p, 0.44, 0.6));
      tongue.active = true;
      tongue.x = lerp(tx, mouth.x, s);
      tongue.y = lerp(2.02, mouth.y, s);
      tongue.z = lerp(1.58, mouth.z, s);
      tongue.arch = 0.1;
      moveProp(prop, tongue.x, tongue.y, tongue.z);
      prop.scale = lerp(0.8, 0.24, s);
      prop.crumple = s;
      r.mouthOpen = 1 - 0.3 * s;
      r.tongueOut = 1 - s;
      r.headYaw = 0.3 * side * (1 - s);
      r.eyeMood = 'focused';
    } else if (p < 0.82) {
      const s = stage(p, 0.6, 0.82);
      prop.visible = false;
      r.throatPuff = (c.enhanced ? 1.18 : 1.05) * hump(s);
      r.cheekPuff = 0.6 * hump(s);
      r.mouthOpen = 0;
      r.eyeMood = 'swallow';
      prop.confettiBurst = c.cm * stage(s, 0.3, 1);
    } else {
      const s = stage(p, 0.82, 1);
      prop.visible = false;
      prop.confettiBurst = c.cm;
      happyHop(r, hump(s));
      setPaw(r.pawL, -0.34, 1.2, 0.9);
      setPaw(r.pawR, 0.34, 1.2, 0.9);
    }
  },

  hamster_stuff(r, c) {
    const { p, prop } = { p: c.p, prop: r.prop };
    const cheek = c.enhanced ? 1.15 : 1;
    if (p < 0.32) {
      const s = easeOutCubic(stage(p, 0, 0.32));
      prop.visible = s < 0.98;
      moveProp(prop, lerp(c.sx, 0, s), lerp(c.sy, 1.32, s), lerp(c.sz, 1.2, s));
      prop.scale = lerp(1, 0.1, s);
      prop.crumple = 0.6 * s;
      setPaw(r.pawL, -0.22, 1.2, 1.05, 0.5 * s);
      setPaw(r.pawR, 0.22, 1.2, 1.05, 0.5 * s);
      r.mouthOpen = 0.7 * hump(s);
      r.cheekPuff = cheek * s;
      r.eyeMood = 'focused';
    } else if (p < 0.8) {
      const s = stage(p, 0.32, 0.8);
      const chew = Math.sin((c.enhanced ? 12 : 8.5) * PI * s);
      prop.visible = false;
      r.cheekPuff = lerp(cheek, 0.35, s) + 0.05 * chew;
      r.mouthOpen = 0.12 * Math.max(0, chew);
      r.headRoll = 0.05 * chew;
      r.bodySquash = 0.04 * chew;
      r.eyeMood = 'happy';
      prop.confettiBurst = c.cm * stage(s, 0.5, 1);
    } else {
      const s = stage(p, 0.8, 1);
      prop.visible = false;
      prop.confettiBurst = c.cm;
      r.cheekPuff = 0.35 * (1 - s);
      happyHop(r, hump(s));
    }
  },

  spider_cocoon(r, c) {
    const { p, prop, legs } = { p: c.p, prop: r.prop, legs: r.spiderLegs };
    legs.active = true;
    if (p < 0.48) {
      const s = stage(p, 0, 0.48);
      const bring = easeOutCubic(stage(s, 0, 0.35));
      prop.visible = true;
      moveProp(prop, lerp(c.sx, 0.08, bring), lerp(c.sy, 1.44, bring), lerp(c.sz, 1.56, bring));
      prop.scale = lerp(1, 0.8, bring);
      prop.rotY = 9 * s;
      prop.cocoon = smoothstep(0.2, 1, s);
      prop.silkStrand = hump(s) * 0.9 + 0.1;
      legs.mode = 'weave';
      legs.phase = s * 6;
      legs.targetX = prop.x;
      legs.targetY = prop.y;
      legs.targetZ = prop.z;
      r.eyeMood = 'focused';
    } else if (p < 0.8) {
      const s = stage(p, 0.48, 0.8);
      r.bodySpinY = 2 * PI * easeInOutCubic(stage(s, 0, 0.7));
      const kick = easeOutCubic(stage(s, 0.7, 1));
      prop.visible = true;
      prop.cocoon = 1;
      prop.scale = 0.8;
      moveProp(prop, lerp(0.08, 3.15, kick), 1.44 + 1.1 * hump(kick), 1.56);
      prop.rotZ = -8 * kick;
      prop.trailIntensity = kick > 0 ? 0.7 : 0;
      prop.silkStrand = kick > 0 ? 0 : 0.6;
      legs.mode = kick > 0 ? 'kick' : 'weave';
      legs.phase = s;
      legs.targetX = prop.x;
      legs.targetY = prop.y;
      legs.targetZ = prop.z;
      r.eyeMood = kick > 0 ? 'wide' : 'focused';
    } else {
      const s = stage(p, 0.8, 1);
      prop.visible = false;
      prop.confettiBurst = c.cm * lerp(0.4, 1, s);
      legs.mode = 'idle';
      happyHop(r, hump(s));
    }
  },

  capybara_chew(r, c) {
    const { p, prop } = { p: c.p, prop: r.prop };
    if (p < 0.16) {
      const s = easeOutCubic(stage(p, 0, 0.16));
      prop.visible = true;
      moveProp(prop, lerp(c.sx, 0, s), lerp(c.sy, 1.66, s), lerp(c.sz, 1.34, s));
      prop.scale = 0.98;
      setPaw(r.pawL, -0.2, lerp(0.7, 1.45, s), 1.2);
      setPaw(r.pawR, 0.2, lerp(0.7, 1.45, s), 1.2);
      r.mouthOpen = 0.3 * s;
    } else if (p < 0.72) {
      const s = stage(p, 0.16, 0.72);
      const chew = s * 3;
      const bite = Math.min(2, Math.floor(chew));
      const steps = [0.98, 0.72, 0.44, 0];
      const k = easeOutCubic(stage(chew - bite, 0, 0.35));
      prop.visible = true;
      moveProp(prop, 0, 1.66, 1.34);
      prop.scale = lerp(steps[bite], steps[bite + 1], k);
      prop.visible = prop.scale > 0.01;
      prop.crumple = clamp01(chew / 3);
      setPaw(r.pawL, -0.2, 1.45, 1.2);
      setPaw(r.pawR, 0.2, 1.45, 1.2);
      r.mouthOpen = 0.45 * hump(chew % 1);
      r.headPitch = -0.06 * hump(chew % 1);
      r.eyeMood = 'happy';
      prop.confettiBurst = c.cm * stage(s, 0.6, 1);
    } else {
      const s = stage(p, 0.72, 1);
      prop.visible = false;
      prop.confettiBurst = c.cm;
      prop.bubblePop = s;
      r.mouthOpen = 0.15 * Math.max(0, Math.sin(6 * PI * s));
      r.eyeMood = 'happy';
    }
  },

  corgi_shake_dig(r, c) {
    const { p, prop, bury } = { p: c.p, prop: r.prop, bury: r.bury };
    bury.active = true;
    bury.style = 'dirt';
    r.deskRetract = smoothstep(0.16, 0.25, p) * (1 - smoothstep(0.9, 1, p));
    bury.pitOpen = smoothstep(0.16, 0.25, p) * (1 - smoothstep(0.85, 1, p));
    if (p < 0.22) {
      const s = stage(p, 0, 0.22);
      const grab = easeOutCubic(stage(s, 0, 0.3));
      const shake = Math.sin((c.enhanced ? 3 : 2.5) * 2 * PI * stage(s, 0.3, 1));
      prop.visible = true;
      moveProp(prop, lerp(c.sx, 0.28 * shake * (s > 0.3 ? 1 : 0), grab), lerp(c.sy, 1.5, grab), lerp(c.sz, 1.32, grab));
      prop.scale = 0.8;
      prop.rotZ = 0.6 * shake;
      r.headYaw = 0.4 * shake;
      r.tongueOut = 0.6;
      r.mouthOpen = 0.4;
      r.eyeMood = 'focused';
    } else if (p < 0.42) {
      const s = stage(p, 0.22, 0.42);
      const cycles = (c.enhanced ? 3.5 : 3) * s;
      const dig = Math.sin(2 * PI * cycles);
      setPaw(r.pawL, -0.2, 0.3 + 0.15 * Math.max(0, dig), 1.3, 0.6);
      setPaw(r.pawR, 0.2, 0.3 + 0.15 * Math.max(0, -dig), 1.3, 0.6);
      prop.visible = s < 0.8;
      moveProp(prop, 0, lerp(0.3, -0.1, s), 1.48);
      prop.scale = 0.8 * (1 - s);
      bury.moundHeight = 0.9 * easeOutCubic(s);
      bury.moundScale = easeOutCubic(s);
      bury.clodPhase = cycles;
      bury.clodIntensity = hump(s);
      r.torsoFwd = 0.28;
      r.headPitch = -0.3;
      r.eyeMood = 'focused';
    } else if (p < 0.6) {
      const s = stage(p, 0.42, 0.6);
      const push = hump(stage(s, 0, 0.6) * 2 % 1);
      bury.moundHeight = 0.9 + 0.1 * stage(s, 0, 0.6);
      bury.moundScale = 1;
      bury.patPulse = s > 0.6 ? Math.max(0, Math.sin(4 * PI * stage(s, 0.6, 1))) : 0;
      setPaw(r.pawL, -0.22 + 0.1 * push, 0.34, 1.36, 0.3);
      setPaw(r.pawR, 0.22 - 0.1 * push, 0.34, 1.36, 0.3);
      r.torsoFwd = 0.2;
      r.eyeMood = 'focused';
    } else {
      const s = stage(p, 0.6, 1);
      bury.moundHeight = 1 - smoothstep(0.4, 1, s);
      bury.moundScale = 1 - smoothstep(0.5, 1, s);
      bury.sproutPop = easeOutBack(stage(s, 0, 0.35)) * (1 - smoothstep(0.8, 1, s));
      happyHop(r, Math.abs(Math.sin(2 * PI * s)));
    }
  },

  sheep_cloud_puff(r, c) {
    const { p, prop } = { p: c.p, prop: r.prop };
    if (p < 0.36) {
      const s = stage(p, 0, 0.36);
      const hug = easeOutCubic(stage(s, 0, 0.5));
      prop.visible = true;
      moveProp(prop, lerp(c.sx, 0, hug), lerp(c.sy, 1.3, hug), lerp(c.sz, 1.35, hug));
      prop.scale = lerp(1, 0.8, hug);
      prop.crumple = 0.85 * s;
      prop.rotZ = 4 * s;
      setPaw(r.pawL, -0.22, 1.25, 1.2, 0.5);
      setPaw(r.pawR, 0.22, 1.25, 1.2, 0.5);
      r.eyeMood = 'happy';
    } else if (p < 0.78) {
      const s = stage(p, 0.36, 0.78);
      const rise = easeOutCubic(stage(s, 0, 0.65));
      prop.visible = s < 0.65;
      moveProp(prop, 0, lerp(1.3, 2.4, rise), 1.35);
      prop.scale = 0.8 * (1 - rise);
      prop.crumple = 0.85;
      prop.vortex = 0.7 * hump(s);
      prop.vortexFlash = hump(stage(s, 0.55, 0.95));
      r.bodyBounceY = 0.16 * hump(stage(s, 0, 0.5));
      r.bodySquash = -0.1 * hump(stage(s, 0, 0.5));
      r.eyeMood = 'wide';
    } else {
      const s = stage(p, 0.78, 1);
      prop.visible = false;
      prop.confettiBurst = c.cm * lerp(0.5, 1, s);
      happyHop(r, hump(s));
    }
  },

  chinchilla_vortex(r, c) {
    const { p, prop } = { p: c.p, prop: r.prop };
    if (p < 0.38) {
      const s = stage(p, 0, 0.38);
      const bring = easeOutCubic(stage(s, 0, 0.4));
      prop.visible = true;
      moveProp(prop, lerp(c.sx, 0, bring), lerp(c.sy, 1.2, bring), lerp(c.sz, 1.3, bring));
      prop.scale = lerp(1, 0.7, bring);
      prop.crumple = s;
      prop.rotZ = 4.5 * 2 * PI * s;
      prop.vortex = 0.88 * smoothstep(0.2, 1, s);
      setPaw(r.pawL, -0.18, 1.18, 1.22, 0.6);
      setPaw(r.pawR, 0.18, 1.18, 1.22, 0.6);
      r.eyeMood = 'focused';
    } else if (p < 0.8) {
      const s = stage(p, 0.38, 0.8);
      const fall = easeInCubic(s);
      const a = 6 * PI * s;
      prop.visible = s < 0.92;
      moveProp(prop, 0.35 * (1 - fall) * Math.cos(a), lerp(1.2, 0.08, fall), 1.06 + 0.3 * (1 - fall) * Math.sin(a));
      prop.scale = 0.7 * (1 - 0.6 * fall);
      prop.scaleY = 1 + 0.9 * fall;
      prop.crumple = 1;
      prop.rotZ = 9 * PI + 10 * s;
      prop.vortex = lerp(0.88, 1.05, smoothstep(0, 0.7, s)) * (1 - smoothstep(0.8, 1, s));
      prop.vortexFlash = hump(stage(s, 0.78, 1));
      r.headPitch = -0.3 * fall;
      r.eyeMood = 'wide';
    } else {
      const s = stage(p, 0.8, 1);
      prop.visible = false;
      prop.vortexFlash = 1 - s;
      happyHop(r, hump(s));
    }
  },
};

function applyConsumeAction(record, action, context) {
  (ACTIONS[action] || ACTIONS.chinchilla_vortex)(record, context);
}

export {
  applyConsumeAction, clamp01, lerp, smoothstep, easeOutCubic, easeInCubic, easeInOutCubic, easeOutExpo, easeOutBack, stage, hump,
};
