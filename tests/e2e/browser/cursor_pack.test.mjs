// The cursor art in Debian's Chromium: a whole pack of 15 roles and 95 PNG frames from the committed
// sprite sheets, its sizes and hot-spots, the missing-sheet failure, and a gallery of every role in
// both styles. Screenshots go to test-output/cursors/.
import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { useFixtureBrowser } from '../lib/fixture-browser.mjs';

const fromRepo = (p) => fileURLToPath(new URL(`../../../${p}`, import.meta.url));
const OUT = fromRepo('test-output/cursors');
const env = useFixtureBrowser();
before(() => mkdirSync(OUT, { recursive: true }));

async function openPage() {
  const page = await env.browser.newPage({ viewport: { width: 1200, height: 900 } });
  await page.goto(`${env.server.url}/snow.html`);  // any page of ours: the modules load from its origin
  return page;
}

// Frames whose motion repeats are drawn once in a pack: each must still be the picture of its own frame.
test('every frame of a pack is the picture of that frame drawn on its own', async () => {
  const page = await openPage();
  const mismatches = await page.evaluate(async () => {
    const roles = await import('/src/engine/cursorRoles.js?v=1');
    const art = await import('/src/engine/cursorArtEngine.js?v=1');
    const profile = roles.buildCursorPetProfile(roles.CURSOR_OFFICIAL_BY_ID.zen_capybara);
    const canvas = document.createElement('canvas');
    canvas.width = 128;
    canvas.height = 128;
    const ctx = canvas.getContext('2d', { willReadFrequently: true });
    const wrong = [];
    for (const styleId of ['meme', 'liquid']) {
      const pack = await art.generateCursorPackPayload(profile, { styleId, sizePx: 64, outlineMode: 'auto' });
      for (const role of pack.roles) {
        role.framesPngB64.forEach((png, i) => {
          art.renderCursorFrame(ctx, role.id, i, profile, { styleId, outlineMode: 'auto' });
          if (canvas.toDataURL('image/png') !== `data:image/png;base64,${png}`) wrong.push(`${styleId}/${role.id}/${i}`);
        });
      }
    }
    return wrong;
  });
  assert.deepEqual(mismatches, []);
});

test('a pack of 15 roles and 95 frames at the size the back end expects', async () => {
  const page = await openPage();
  const summary = await page.evaluate(async () => {
    const roles = await import('/src/engine/cursorRoles.js?v=1');
    const art = await import('/src/engine/cursorArtEngine.js?v=1');
    const profile = roles.buildCursorPetProfile(roles.CURSOR_OFFICIAL_BY_ID.liquid_black);
    const read = async (b64) => {
      const img = new Image();
      img.src = `data:image/png;base64,${b64}`;
      await img.decode();
      return [img.width, img.height];
    };
    const out = {};
    for (const [sizePx, styleId] of [[48, 'meme'], [64, 'liquid']]) {
      const pack = await art.generateCursorPackPayload(profile, { styleId, sizePx, macOffset: 0 });
      out[sizePx] = {
        packName: pack.packName, macOffset: pack.macOffset, macClickBounce: pack.macClickBounce,
        ids: pack.roles.map((r) => r.id), frames: pack.roles.map((r) => r.framesPngB64.length),
        jif: [...new Set(pack.roles.map((r) => r.jif))],
        pointer: [pack.roles[0].hotspotX, pack.roles[0].hotspotY],
        dims: await read(pack.roles[3].framesPngB64[2]),
        distinct: new Set(pack.roles[0].framesPngB64).size,
      };
    }
    return out;
  });
  const ids = ['pointer', 'link', 'text', 'busy', 'work', 'help', 'cross', 'hand', 'unavailable', 'alternate',
    'horz', 'vert', 'dgn1', 'dgn2', 'move'];
  for (const size of ['48', '64']) {
    assert.deepEqual(summary[size].ids, ids);
    assert.equal(summary[size].frames.reduce((a, b) => a + b, 0), 95);
    assert.deepEqual(summary[size].jif, [10]);
    assert.equal(summary[size].packName, '液态黑猫');
    assert.equal(summary[size].macOffset, 14, '0 becomes 14');
    assert.ok(summary[size].distinct > 4, 'the frames are animated');
  }
  assert.deepEqual(summary['48'].pointer, [18, 15]);
  assert.deepEqual(summary['48'].dims, [96, 96]);
  assert.deepEqual(summary['64'].pointer, [20, 12], 'the liquid pointer unscaled at 128 px');
  assert.deepEqual(summary['64'].dims, [128, 128]);
  await page.close();
});

test('a missing sheet fails the pack and previews draw the fur circle', async () => {
  const page = await env.browser.newPage();
  await page.route('**/assets/cursors/meme/cat.png*', (route) => route.fulfill({ status: 404, body: '' }));
  await page.goto(`${env.server.url}/snow.html`);
  const result = await page.evaluate(async () => {
    const roles = await import('/src/engine/cursorRoles.js?v=1');
    const art = await import('/src/engine/cursorArtEngine.js?v=1');
    const profile = roles.buildCursorPetProfile(roles.CURSOR_OFFICIAL_BY_ID.liquid_black);
    const canvas = document.createElement('canvas');
    canvas.width = 128;
    canvas.height = 128;
    const ctx = canvas.getContext('2d');
    art.renderCursorFrame(ctx, 'pointer', 0, profile, {});
    const centre = Array.from(ctx.getImageData(64, 68, 1, 1).data);
    try {
      await art.generateCursorPackPayload(profile, { styleId: 'meme' });
      return { centre, error: null };
    } catch (e) {
      return { centre, error: e.message };
    }
  });
  assert.equal(result.error, 'CURSOR_SPRITE_LOAD_FAILED:meme/cat');
  assert.deepEqual(result.centre, [0x14, 0x14, 0x16, 255], 'the fur-coloured circle');
  await page.close();
});

test('gallery of every role, both styles, with outlines and hot-spots', async () => {
  const page = await openPage();
  await page.evaluate(async () => {
    const roles = await import('/src/engine/cursorRoles.js?v=1');
    const art = await import('/src/engine/cursorArtEngine.js?v=1');
    document.body.innerHTML = '';
    document.body.style.cssText = 'margin:0;background:#d9d2c5 !important';
    const looks = ['liquid_black', 'golden_corgi', 'cloud_sheep', 'ink_spider'];
    for (const [row, [id, style, outline]] of looks.flatMap((l) => [[l, 'meme', 'auto'], [l, 'liquid', 'none']]).entries()) {
      const profile = roles.buildCursorPetProfile(roles.CURSOR_OFFICIAL_BY_ID[id]);
      await art.ensureCursorSpriteReady(profile.species, style);
      roles.CURSOR_ROLES.forEach((role, col) => {
        const canvas = document.createElement('canvas');
        canvas.width = 72;
        canvas.height = 72;
        canvas.style.cssText = `position:absolute;left:${col * 76 + 4}px;top:${row * 76 + 4}px`;
        document.body.append(canvas);
        art.renderCursorFrame(canvas.getContext('2d'), role.id, 1, profile, { styleId: style, outlineMode: outline, showHotspot: true });
      });
    }
  });
  writeFileSync(`${OUT}/cursor-gallery.png`, await page.screenshot({ clip: { x: 0, y: 0, width: 1150, height: 620 } }));
  await page.close();
});
