// Each species keeps its own desk mouse in the real app: the eight species chosen twice round with real
// clicks in the settings console, then the frog and the corgi, each draws its own default mouse and
// settings.json saves it with the skin.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { waitUntil } from '../lib/wait.mjs';
import { DEFAULT_SKINS, dataDirOf, drawnState, clickWindowPoint, launchWithConsole } from '../lib/speciesApp.mjs';
import { DEFAULT_MOUSE_BY_SPECIES } from '../../../frontend-dist/src/engine/shopCatalog.js';
import { ANIMAL_SERIES } from '../../../frontend-dist/src/engine/petSkins.js';

test('every species chosen in the console draws and saves its own desk mouse', { timeout: 420000 }, async (t) => {
  const { box, pet, settings } = await launchWithConsole(t);
  const saved = () => {
    try {
      return JSON.parse(readFileSync(join(dataDirOf(box), 'settings.json'), 'utf8'));
    } catch {
      return null;
    }
  };
  const order = ANIMAL_SERIES.map((s) => s.id);
  assert.equal(order[0], 'cat', 'the console lists the cat first');
  // Twice round from the cat (which the pet starts as), then the frog and the corgi.
  const picks = [...order.slice(1), ...order, 'frog', 'corgi'];
  const seen = [];
  for (const species of picks) {
    const at = await settings.page.evaluate((id) => {
      const btn = document.querySelector(`.series-btn[data-series="${id}"]`);
      btn.scrollIntoView({ block: 'center' });
      const rect = btn.getBoundingClientRect();
      return { x: rect.left + rect.width / 2, y: rect.top + rect.height / 2 };
    }, species);
    await clickWindowPoint(settings.win, at.x, at.y);
    await waitUntil(async () => (await drawnState(pet, species)).ownClass, { timeoutMs: 20000, what: `the ${species} drawn` });
    const want = DEFAULT_MOUSE_BY_SPECIES[species];
    const mouse = () => pet.evaluate(() => {
      const r = window.__zorvDesktop.renderer.active;
      return r.deskMouse ? r.deskMouse.activeId : null;
    });
    await waitUntil(async () => (await mouse()) === want, {
      timeoutMs: 4000, what: `the ${species} drawing its own mouse ${want}`, describe: async () => JSON.stringify({ seen, drawn: await mouse() }),
    });
    // settings.json as saved with this species' skin.
    const file = await waitUntil(() => {
      const s = saved();
      return s && s.skin === DEFAULT_SKINS[species] && s;
    }, { timeoutMs: 5000, what: `settings.json with the ${species}'s skin` });
    seen.push({ species, saved: file.mouseAccessory });
    assert.equal(file.mouseAccessory, want, `settings.json saves the ${species}'s mouse with its skin (${JSON.stringify(seen)})`);
  }
});
