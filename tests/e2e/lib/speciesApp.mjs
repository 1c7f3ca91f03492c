// A species in the real app: settings.json holding the species' default skin as a previous run left it,
// the app started on the real pages, and what the pet page then draws: the renderer class, a frame of its
// canvas against the species' gallery golden, and how much of it the hit rectangles cover.
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { waitForWindow, geometry } from './x11.mjs';
import { launchPetWindow } from './petWindow.mjs';
import { startHelper } from './children.mjs';
import { openConsoleOf } from './settingsApp.mjs';
import { xdotool, sleep } from './pet-app.mjs';
import { waitUntil } from './wait.mjs';
import { decodePng, readGolden, diffImages, ARTIFACT_ROOT } from './golden.mjs';

const REAL_PAGES = { PAWVELLA_TEST_ASSETS: 'real' };
const DEFAULT_SKINS = Object.freeze({
  cat: 'liquid_black', spider: 'ink_spider', frog: 'moss_mochi', capybara: 'zen_capybara', corgi: 'golden_corgi',
  hamster: 'golden_hamster', chinchilla: 'latte_chinchilla', sheep: 'cloud_sheep',
});

const dataDirOf = (box) => join(box.home, '.local', 'share', 'com.pawvella.desktop');

// Writes settings.json (with `settings` over the skin) into the sandbox's data folder before a launch.
function writeSettings(box, settings) {
  const dir = dataDirOf(box);
  mkdirSync(dir, { recursive: true });
  writeFileSync(join(dir, 'settings.json'), JSON.stringify({ updatedAt: 1, ...settings }));
}

// Resolves once the pet page has booted with a renderer drawn and hit rectangles sent.
function petReady(pet, timeoutMs = 30000) {
  return waitUntil(() => pet.evaluate(() => !!(window.__zorvDesktop && window.__zorvDesktop.booted && window.__zorvDesktop.renderer
    && window.__zorvDesktop.renderer.active && window.__zorvDesktop.lastHitRects.length)), { timeoutMs, what: 'the pet page to boot' });
}

// What the pet page draws now: the species the host reports, the class of the renderer against the class
// the loader table gives for `species`, and the skin.
function drawnState(pet, species) {
  return pet.evaluate(async (id) => {
    const { SPECIES_MODULES } = await import('/src/engine/petRenderer.js?v=1');
    const d = window.__zorvDesktop;
    const Ctor = SPECIES_MODULES[id] ? await SPECIES_MODULES[id]() : null;
    return {
      species: d.renderer.species, className: d.renderer.active.constructor.name, ownClass: !!Ctor && d.renderer.active instanceof Ctor,
      skin: d.settings.skin, machine: d.sm.constructor.name,
    };
  }, species);
}

// A PNG of the renderer's canvas drawn in a frame forced now (the page's widgets are not in it).
async function canvasFrame(pet) {
  const url = await pet.evaluate(() => {
    const r = window.__zorvDesktop.renderer.active;
    r._animate(performance.now(), true);
    return r.renderer.domElement.toDataURL('image/png');
  });
  return Buffer.from(url.slice(url.indexOf(',') + 1), 'base64');
}

// Share of the opaque pixels (alpha 40 or more) inside one of the normalised rectangles.
function hitRectCoverage(image, rects) {
  let opaque = 0;
  let inside = 0;
  for (let y = 0; y < image.height; y += 1) {
    for (let x = 0; x < image.width; x += 1) {
      if (image.data[(y * image.width + x) * 4 + 3] < 40) continue;
      opaque += 1;
      const nx = (x + 0.5) / image.width;
      const ny = (y + 0.5) / image.height;
      if (rects.some((r) => nx >= r.x && nx <= r.x + r.w && ny >= r.y && ny <= r.y + r.h)) inside += 1;
    }
  }
  return { opaque, share: opaque ? inside / opaque : 0 };
}

// The gallery's pose of the default skin in the app's default settings.
const goldenOf = (species) => (species === 'cat' ? readGolden('poses', 'app_default') : readGolden(`poses/${species}`, `${species}_app_default`));

// Starts the app on a settings.json with the species' default skin and checks what it draws; answers the
// launch ({box, app, pet}) and the findings. The caller disposes `box`.
async function launchSpecies(species, { settings = {}, env = {} } = {}) {
  const skin = DEFAULT_SKINS[species];
  if (!skin) throw new Error(`no default skin for species ${species}`);
  const launch = await launchPetWindow({ env: { ...REAL_PAGES, ...env }, timeoutMs: 40000, prepare: (box) => writeSettings(box, { skin, ...settings }) });
  try {
    await petReady(launch.pet);
    return launch;
  } catch (err) {
    await launch.box.dispose();
    throw err;
  }
}

// The frame of the running pet against the species' golden: {ratio, coverage, opaque, png}; the frame and
// the diff are kept under build/artifacts/species-app/.
async function compareWithGolden(pet, species) {
  const png = await canvasFrame(pet);
  const dir = join(ARTIFACT_ROOT, 'species-app');
  mkdirSync(dir, { recursive: true });
  writeFileSync(join(dir, `${species}.png`), png);
  const seen = decodePng(png);
  const golden = goldenOf(species);
  if (!golden) throw new Error(`no gallery golden of the ${species}'s default skin`);
  const { ratio, diff } = diffImages(golden, seen, { threshold: 0.1 });
  writeFileSync(join(dir, `${species}.diff.png`), (await import('pngjs')).PNG.sync.write(diff));
  const rects = await pet.evaluate(() => window.__zorvDesktop.renderer.active.getNormalizedHitRects());
  const { opaque, share } = hitRectCoverage(seen, rects);
  return { ratio, coverage: share, opaque, png };
}

// The species the pet page's renderer host can load, asked of the real page.
async function buildSpecies() {
  const { box, pet } = await launchPetWindow({ timeoutMs: 40000 });
  try {
    await pet.navigate('pawvella://localhost/pose-gallery.html', () => Array.isArray(window.POSE_SPECIES));
    return await pet.evaluate(() => window.POSE_SPECIES);
  } finally {
    pet.close();
    await box.dispose();
  }
}

// The pet window's X id (its title is the app's name).
const petWindowId = (app) => waitForWindow({ title: '帕维', pid: app.pid, timeoutMs: 20000, describe: () => app.stderrTail() });

// A real click (xdotool) at the window point (x, y) of the X window `id`, after the pointer rested there.
async function clickWindowPoint(id, x, y) {
  const g = await geometry(id);
  await xdotool('mousemove', Math.round(g.x + x), Math.round(g.y + y));
  await sleep(220);
  await xdotool('click', 1);
  await sleep(200);
}

// A page point of the pet where `test(r, x, y)` (a function source run in the page on the renderer host)
// holds, nearest the middle of all such points; reading only.
function findPagePoint(pet, testSource) {
  return pet.evaluate((src) => {
    const r = window.__zorvDesktop.renderer;
    const test = new Function('r', 'x', 'y', `return (${src})(r, x, y);`);
    const pts = [];
    for (let y = 12; y < innerHeight - 8; y += 5) for (let x = 12; x < innerWidth - 12; x += 5) if (test(r, x, y)) pts.push({ x, y });
    if (!pts.length) return null;
    const cx = pts.reduce((a, p) => a + p.x, 0) / pts.length;
    const cy = pts.reduce((a, p) => a + p.y, 0) / pts.length;
    return pts.reduce((a, p) => (Math.hypot(p.x - cx, p.y - cy) < Math.hypot(a.x - cx, a.y - cy) ? p : a));
  }, String(testSource));
}

// The real pages under a compositor (without one the translucent pet window presents no frames and the
// switch animation stalls) with the settings console opened by a second launch: {box, app, pet, port,
// settings: {win, page}}, each stopped when `t` ends; `prepare(box)` runs before the launch.
async function launchWithConsole(t, { prepare = null } = {}) {
  await startHelper(t, 'picom', ['--backend', 'xrender', '--no-fading-openclose', '--shadow-radius', '0', '--config', '/dev/null']);
  const launch = await launchPetWindow({ env: REAL_PAGES, timeoutMs: 40000, prepare });
  t.after(() => launch.box.dispose());
  t.after(() => launch.pet.close());
  await petReady(launch.pet);
  const settings = await openConsoleOf(launch.box, launch.app, launch.port, { ready: '.series-btn' });
  t.after(() => settings.page.close());
  return { ...launch, settings };
}

export { xdotool, sleep, petWindowId, clickWindowPoint, findPagePoint, launchWithConsole };
export {
  DEFAULT_SKINS, REAL_PAGES, dataDirOf, writeSettings, petReady, drawnState, canvasFrame, hitRectCoverage, launchSpecies, compareWithGolden,
  buildSpecies,
};
