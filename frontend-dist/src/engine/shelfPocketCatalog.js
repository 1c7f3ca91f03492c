// The pocket animals of the file shelf: ids, labels, colours and pocket images, and the name and
// animal chosen for a new pocket.

const POCKET_ROOT = './src/assets/shelf-pockets/';

function entry(id, label, accent, surfaceTint) {
  return Object.freeze({
    id,
    label,
    accent,
    surfaceTint,
    backSrc: `${POCKET_ROOT}${id}/back.png`,
    frontSrc: `${POCKET_ROOT}${id}/front.png`,
  });
}

const POCKET_ANIMAL_SPECIES = Object.freeze([
  entry('cat', '液态黑猫', '#c97a16', '#f2ebe2'),
  entry('spider', '极简黑蜘蛛', '#6d5e7a', '#efedf3'),
  entry('frog', '嫩绿圆蛙', '#4f9141', '#edf5e8'),
  entry('capybara', '佛系卡皮巴拉', '#a87143', '#f6eee4'),
  entry('corgi', '吐司柯基', '#d28436', '#faf0e1'),
  entry('hamster', '黄金小仓鼠', '#d49042', '#fbf3e4'),
  entry('chinchilla', '拿铁龙猫', '#8c7d6e', '#f3efe9'),
  entry('sheep', '云朵小羊', '#c78c9c', '#faf2f4'),
]);

const POCKET_ANIMAL_IDS = Object.freeze(POCKET_ANIMAL_SPECIES.map((s) => s.id));

function knownAnimal(value) {
  if (typeof value !== 'string') return null;
  const id = value.trim().toLowerCase();
  return POCKET_ANIMAL_IDS.includes(id) ? id : null;
}

function normalizePocketAnimalId(value, fallback = 'cat') {
  return knownAnimal(value) ?? knownAnimal(fallback) ?? 'cat';
}

function getPocketAnimalMeta(id) {
  const wanted = normalizePocketAnimalId(id);
  return POCKET_ANIMAL_SPECIES.find((s) => s.id === wanted) ?? POCKET_ANIMAL_SPECIES[0];
}

function pickNextPocketAnimal(groups, preferred = 'cat') {
  const counts = new Map(POCKET_ANIMAL_IDS.map((id) => [id, 0]));
  for (const group of Array.isArray(groups) ? groups : []) {
    const id = knownAnimal(typeof group === 'string' ? group : group?.animal);
    if (id) counts.set(id, counts.get(id) + 1);
  }
  const first = normalizePocketAnimalId(preferred);
  if (counts.get(first) === 0) return first;
  const unused = POCKET_ANIMAL_IDS.find((id) => counts.get(id) === 0);
  if (unused) return unused;
  let best = POCKET_ANIMAL_IDS[0];
  for (const id of POCKET_ANIMAL_IDS) if (counts.get(id) < counts.get(best)) best = id;
  return best;
}

function codePoints(text, count) {
  return Array.from(text).slice(0, count).join('');
}

function stripExtension(name) {
  const dot = name.lastIndexOf('.');
  return dot > 0 && dot < name.length - 1 ? name.slice(0, dot) : name;
}

function deriveBatchPocketName(items, groups) {
  const taken = new Set();
  for (const group of Array.isArray(groups) ? groups : []) {
    const name = typeof group === 'string' ? group : group?.name;
    if (typeof name === 'string') taken.add(name.trim().toLowerCase());
  }
  const list = Array.isArray(items) ? items : [];
  const first = list[0];
  if (first && typeof first.name === 'string') {
    let base = first.name.trim().replace(/\s+/g, ' ');
    if (!first.isDir) base = stripExtension(base);
    base = codePoints(base.trim(), 6);
    if (base) {
      const candidate = codePoints(`${base}等${list.length}项`, 16).trim();
      if (!taken.has(candidate.toLowerCase())) return candidate;
    }
  }
  for (let n = 1; ; n += 1) {
    const name = `批次 ${n}`;
    if (!taken.has(name.toLowerCase())) return name;
  }
}

export {
  POCKET_ANIMAL_IDS,
  POCKET_ANIMAL_SPECIES,
  deriveBatchPocketName,
  getPocketAnimalMeta,
  normalizePocketAnimalId,
  pickNextPocketAnimal,
};
