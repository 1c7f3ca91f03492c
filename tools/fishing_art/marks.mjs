// Each species' own marks, painted over its shape's grid (roles as in templates.mjs). Seeded per species.
const MARKS = {
  crucian_carp: ['finTips'], zebra_danio: ['bandsH:3'], clownfish: ['stripes:3:2', 'finTips'], chubby_goldfish: ['tailAccent', 'speckle:4'],
  sakura_shrimp: ['antenna', 'spots:3'], derpy_puffer: ['spots:8'], blue_tang: ['mask', 'tailAccent'], neon_tetra: ['bandsH:1'],
  kohaku_koi: ['patches:4'], glass_jellyfish: ['dots:5'], gliding_flyingfish: ['finTips'], amethyst_betta: ['finTips', 'speckle:5'],
  golden_koi: ['dots:6', 'whiskers'], glow_angler: ['spots:4'], mola_sunfish: ['spots:5'], abyssal_oarfish: ['dorsalAccent'],
  starlight_whale_shark: ['dots:18'], golden_moyu_king: ['finTips', 'bellyLine'], baby_seahorse: ['stripes:4'],
  tangerine_crab: ['legs', 'claws'], pink_axolotl: ['gills'], chubby_turtle: ['shell'], garden_eel: ['spots:6'],
  pearl_clam: ['shellRibs', 'pearl'], smiling_manta: ['smile'], sakura_sea_angel: ['heart'], cute_octopus: ['rings:4'],
  moon_jellyfish: ['rings:3'], pink_dolphin: ['bellyLine'], aurora_whale: ['bandsH:2'], pond_loach: ['spots:5', 'whiskers'],
  mint_guppy: ['tailAccent'], calico_ranchu: ['patches:3', 'cap'], hermit_shell: ['shell', 'legs'], lemon_starfish: ['spots:6'],
  bamboo_tadpole: ['speckle:3'], strawberry_nudibranch: ['dots:7', 'ears'], peach_betta: ['finTips'], lotus_frogfish: ['spots:4', 'finTips'],
  spring_koi_spirit: ['patches:5', 'finTips'], butter_butterflyfish: ['mask', 'dorsalAccent'], cream_sardine: ['bandsH:1', 'spots:3'],
  pastel_boxfish: ['rings:5'], mandarin_dragonet: ['stripes:5', 'spots:4'], bubble_squid: ['spots:4'],
  ribbon_leafy_seadragon: ['finTips', 'spots:3'], coral_lionfish: ['stripes:5'], sunbeam_angel: ['stripes:2', 'finTips'],
  crystal_nautilus: ['shellRibs'], cloud_beluga: ['bellyLine', 'speckle:4'], lantern_squid: ['dots:8'], cobalt_coelacanth: ['dots:7'],
  dumbo_octopus: ['ears'], glass_barreleye: ['cap', 'dots:2'], vampire_cuttlefish: ['spots:3', 'finTips'],
  crimson_king_crab: ['legs', 'claws', 'spots:3'], obsidian_hammerhead: ['hammer'], celestial_narwhal: ['horn', 'dots:5'],
  lunar_sea_dragon: ['dorsalAccent', 'dots:6'], nebula_ray: ['dots:12', 'speckle:6'], amber_crayfish: ['claws'], puff_goby: ['spots:6'],
  caramel_betta: ['tailAccent', 'finTips'], lemon_guppy: ['tailAccent', 'spots:3'], matcha_loach: ['bandsH:1'],
  peach_minnow: ['bandsH:1', 'finTips'], mint_sea_bunny: ['ears', 'dots:6'], cream_garden_eel: ['rings:3'], berry_boxfish: ['dots:8'],
  sunny_cardinal: ['bandsH:1'], cinnamon_cory: ['whiskers', 'spots:5'], pearl_clam_spirit: ['shellRibs', 'pearl'],
  crystal_shrimp_queen: ['stripes:3', 'antenna'], starlight_koi_king: ['dots:9', 'crown'], honey_puffer: ['stripes:2'],
  striped_parrotfish: ['stripes:4', 'tailAccent'], blue_tang_chibi: ['mask'], honey_bannerfish: ['stripes:2', 'dorsalAccent'],
  citrus_lionfish: ['stripes:4', 'finTips'], bubble_seahorse: ['dots:6'], rosy_batfish: ['lips', 'legs'], opal_angelfish: ['speckle:7'],
  strawberry_sunfish: ['spots:9'], prism_jelly_princess: ['bandsH:2', 'crown'], coral_pipefish: ['stripes:7'],
  galaxy_sea_turtle: ['shell', 'dots:6'], aurora_ribbon_eel: ['bandsH:1', 'dorsalAccent'], plum_lantern_minnow: ['dots:3'],
  velvet_catfish: ['whiskers'], moon_sea_angel: ['heart'], frost_comb_jelly: ['bandsH:2', 'dots:4'], indigo_fangtooth: ['fangs'],
  starry_octopus: ['rings:5', 'dots:4'], sapphire_sturgeon: ['dorsalAccent', 'spots:3'], amethyst_manta: ['smile', 'speckle:4'],
  dawn_oarfish: ['dorsalAccent', 'bandsH:1'], velvet_vampire_squid: ['dots:5'], celestial_water_dragon: ['horn', 'dorsalAccent', 'dots:5'],
  twilight_lantern_spirit: ['dots:4'], abyssal_star_whale: ['constellation', 'tailAccent'],
};

const BODY = new Set(['b', 's', 'h']);
const FIN = new Set(['f', 'g']);

function cells(grid, roles) {
  const out = [];
  grid.forEach((row, y) => row.forEach((c, x) => { if (roles.has(c)) out.push([x, y]); }));
  return out;
}

function bounds(list) {
  const xs = list.map((p) => p[0]);
  const ys = list.map((p) => p[1]);
  return { x0: Math.min(...xs), x1: Math.max(...xs), y0: Math.min(...ys), y1: Math.max(...ys) };
}

const at = (g, x, y) => (y >= 0 && y < g.length && x >= 0 && x < g[0].length ? g[y][x] : null);
const put = (g, x, y, role, onlyOn = null) => {
  const c = at(g, x, y);
  if (c === null || (onlyOn && !onlyOn.has(c))) return;
  g[y][x] = role;
};
const pick = (list, rng) => list[Math.floor(rng() * list.length)];
const eyeOf = (g) => cells(g, new Set(['e']))[0] ?? [g[0].length - 4, Math.floor(g.length / 2)];
const topAt = (g, x) => g.findIndex((row) => row[x] !== '.');
const CLEAR = new Set(['.']);

const PAINTERS = {
  finTips(g) {
    const f = cells(g, FIN);
    if (!f.length) return;
    const b = bounds(f);
    for (const [x, y] of f) if (x < b.x0 + 3 || y <= b.y0 + 1 || y >= b.y1 - 1) g[y][x] = 'a';
  },
  tailAccent(g) {
    const f = cells(g, FIN);
    if (!f.length) return;
    const b = bounds(f);
    for (const [x, y] of f) if (x < b.x0 + 4) g[y][x] = 'a';
  },
  dorsalAccent(g) {
    const all = bounds(cells(g, new Set(['o', ...BODY, ...FIN, 'l'])));
    for (const [x, y] of cells(g, FIN)) if (y < all.y0 + (all.y1 - all.y0) / 3) g[y][x] = 'a';
  },
  bellyLine(g) {
    for (const [x, y] of cells(g, new Set(['l']))) if (BODY.has(at(g, x, y - 1))) g[y][x] = 'a';
  },
  stripes(g, rng, n = 3, w = 1) {
    const body = cells(g, BODY);
    const b = bounds(body);
    for (let k = 1; k <= n; k += 1) {
      const cx = Math.round(b.x0 + (k * (b.x1 - b.x0)) / (n + 1));
      for (const [x, y] of body) if (x >= cx && x < cx + Number(w)) g[y][x] = 'a';
    }
  },
  bandsH(g, rng, n = 1) {
    const body = cells(g, BODY);
    const b = bounds(body);
    for (let k = 1; k <= n; k += 1) {
      const cy = Math.round(b.y0 + (k * (b.y1 - b.y0)) / (n + 1));
      for (const [x, y] of body) if (y === cy && x > b.x0) g[y][x] = 'a';
    }
  },
  spots(g, rng, n = 4) { for (let i = 0; i < n; i += 1) { const [x, y] = pick(cells(g, BODY), rng); g[y][x] = 'a'; } },
  dots(g, rng, n = 4) { for (let i = 0; i < n; i += 1) { const [x, y] = pick(cells(g, BODY), rng); g[y][x] = 'w'; } },
  speckle(g, rng, n = 4) { for (let i = 0; i < n; i += 1) { const [x, y] = pick(cells(g, new Set(['b', 's'])), rng); g[y][x] = 'h'; } },
  patches(g, rng, n = 3) {
    for (let i = 0; i < n; i += 1) {
      const [x, y] = pick(cells(g, BODY), rng);
      for (const [dx, dy] of [[0, 0], [1, 0], [2, 0], [0, 1], [1, 1]]) put(g, x + dx, y + dy, 'a', BODY);
    }
  },
  rings(g, rng, n = 3) {
    for (let i = 0; i < n; i += 1) {
      const [x, y] = pick(cells(g, BODY), rng);
      for (const [dx, dy] of [[1, 0], [-1, 0], [0, 1], [0, -1]]) put(g, x + dx, y + dy, 'a', BODY);
    }
  },
  mask(g) {
    const [ex] = eyeOf(g);
    for (const [x, y] of cells(g, BODY)) if (x >= ex - 2 && x <= ex - 1) g[y][x] = 'a';
  },
  whiskers(g) {
    const [ex, ey] = eyeOf(g);
    const y = ey + 2;
    let x = g[0].length - 1;
    while (x > 0 && at(g, x, y) === '.') x -= 1;
    for (let i = 1; i <= 3; i += 1) put(g, x + i, y + i - 1, 'g', CLEAR);
  },
  antenna(g) {
    const [ex, ey] = eyeOf(g);
    for (let i = 1; i <= 5; i += 1) put(g, ex + i, ey - 1 - i, 'o', CLEAR);
    for (let i = 1; i <= 4; i += 1) put(g, ex + i + 1, ey - i, 'g', CLEAR);
  },
  legs(g) {
    const body = cells(g, new Set([...BODY, 'l']));
    const b = bounds(body);
    for (let k = 0; k < 4; k += 1) {
      const x = Math.round(b.x0 + 2 + (k * (b.x1 - b.x0 - 4)) / 3);
      let y = g.length - 1;
      while (y > 0 && at(g, x, y) === '.') y -= 1;
      put(g, x, y + 1, 'g', CLEAR);
      put(g, x + (k < 2 ? -1 : 1), y + 2, 'o', CLEAR);
    }
  },
  claws(g) {
    const [ex, ey] = eyeOf(g);
    for (const [dx, dy, r] of [[3, -3, 'o'], [4, -3, 'o'], [3, -2, 'a'], [4, -2, 'a'], [5, -2, 'o'], [2, -2, 'o'], [3, -1, 'o'], [4, -1, 'o']]) put(g, ex + dx, ey + dy, r, CLEAR);
  },
  shell(g) {
    const body = cells(g, BODY);
    const b = bounds(body);
    for (const [x, y] of body) if (y < (b.y0 + b.y1) / 2 && ((x + 2 * y) % 5 === 0 || y === b.y0 + 1)) g[y][x] = 'a';
  },
  shellRibs(g) { for (const [x, y] of cells(g, BODY)) if (x % 3 === 0) g[y][x] = 's'; },
  pearl(g) {
    const b = bounds(cells(g, BODY));
    const cx = Math.round((b.x0 + b.x1) / 2);
    const cy = Math.round((b.y0 + b.y1) / 2);
    for (const [dx, dy] of [[0, 0], [1, 0], [0, 1], [1, 1]]) put(g, cx + dx, cy + dy, dx + dy === 0 ? 'w' : 'h');
  },
  gills(g) {
    const [ex, ey] = eyeOf(g);
    for (const dx of [-4, -2, 0]) {
      const top = topAt(g, ex + dx);
      for (let i = 1; i <= 2; i += 1) put(g, ex + dx - i + 1, top - i, i === 2 ? 'a' : 'f', CLEAR);
    }
    void ey;
  },
  ears(g) {
    const [ex] = eyeOf(g);
    for (const dx of [-3, 0]) {
      const top = topAt(g, ex + dx);
      put(g, ex + dx, top - 1, 'b', CLEAR);
      put(g, ex + dx, top - 2, 'o', CLEAR);
    }
  },
  heart(g) {
    const b = bounds(cells(g, BODY));
    const cx = Math.round((b.x0 + b.x1) / 2);
    const cy = Math.round((b.y0 + b.y1) / 2) + 1;
    for (const [dx, dy] of [[-1, 0], [1, 0], [-1, 1], [0, 1], [1, 1], [0, 2]]) put(g, cx + dx, cy + dy, 'a', BODY);
  },
  horn(g) {
    const [ex, ey] = eyeOf(g);
    let x = g[0].length - 1;
    while (x > 0 && at(g, x, ey - 1) === '.') x -= 1;
    for (let i = 1; i <= 6; i += 1) put(g, x + i, ey - 1 - Math.floor(i / 2), i % 2 ? 'w' : 'a', CLEAR);
  },
  crown(g) {
    const [ex] = eyeOf(g);
    for (const dx of [-2, -1, 0, 1, 2]) {
      const top = topAt(g, ex + dx);
      put(g, ex + dx, top - 1, 'a', CLEAR);
      if (dx % 2 === 0) put(g, ex + dx, top - 2, 'a', CLEAR);
    }
  },
  cap(g) {
    const [ex, ey] = eyeOf(g);
    for (const [x, y] of cells(g, BODY)) if (x >= ex - 4 && y < ey) g[y][x] = 'f';
  },
  smile(g) {
    const b = bounds(cells(g, new Set(['l'])));
    const cy = b.y0;
    for (let x = b.x1 - 6; x <= b.x1 - 1; x += 1) put(g, x, cy + (x === b.x1 - 6 || x === b.x1 - 1 ? 0 : 1), 'o', new Set(['l']));
  },
  hammer(g) {
    const [ex, ey] = eyeOf(g);
    for (const dy of [-3, -2, 3, 4]) {
      put(g, ex, ey + dy, dy === -3 || dy === 4 ? 'o' : 'b', CLEAR);
      put(g, ex + 1, ey + dy, 'o', CLEAR);
    }
  },
  fangs(g) {
    const [ex, ey] = eyeOf(g);
    for (const dx of [0, 2]) put(g, ex + dx, ey + 3, 'w');
  },
  lips(g) {
    const [, ey] = eyeOf(g);
    for (const y of [ey + 1, ey + 2]) {
      let x = g[0].length - 1;
      while (x > 0 && at(g, x, y) === '.') x -= 1;
      put(g, x - 1, y, 'a');
    }
  },
  constellation(g, rng) {
    const body = cells(g, BODY);
    const b = bounds(body);
    const upper = body.filter(([, y]) => y <= (b.y0 + b.y1) / 2);
    const stars = Array.from({ length: 5 }, () => pick(upper, rng)).sort((p, q) => p[0] - q[0]);
    for (let i = 1; i < stars.length; i += 1) {
      const [x0, y0] = stars[i - 1];
      const [x1, y1] = stars[i];
      const steps = Math.max(Math.abs(x1 - x0), Math.abs(y1 - y0));
      for (let t = 1; t < steps; t += 1) put(g, Math.round(x0 + ((x1 - x0) * t) / steps), Math.round(y0 + ((y1 - y0) * t) / steps), 'h', BODY);
    }
    for (const [x, y] of stars) g[y][x] = 'w';
  },
};

function applyMarks(grid, speciesId, rng) {
  for (const mark of MARKS[speciesId] ?? []) {
    const [name, ...args] = mark.split(':');
    const painter = PAINTERS[name];
    if (!painter) throw new Error(`fishing art: unknown mark ${name} for ${speciesId}`);
    painter(grid, rng, ...args.map(Number));
  }
  return grid;
}

export { MARKS, applyMarks };
