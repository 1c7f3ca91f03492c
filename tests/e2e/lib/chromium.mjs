// Launches Debian's Chromium through playwright-core, headless, with WebGL on SwiftShader.
import { accessSync, constants } from 'node:fs';
import { delimiter, join } from 'node:path';
import { chromium } from 'playwright-core';

// PAWVELLA_CHROMIUM if set, else `chromium` on PATH.
function chromiumExecutable() {
  const fromEnv = process.env.PAWVELLA_CHROMIUM;
  const candidates = fromEnv ? [fromEnv] : (process.env.PATH ?? '').split(delimiter).filter(Boolean).map((dir) => join(dir, 'chromium'));
  for (const path of candidates) {
    try {
      accessSync(path, constants.X_OK);
      return path;
    } catch {
      // not here
    }
  }
  throw new Error(fromEnv
    ? `PAWVELLA_CHROMIUM=${fromEnv} is not an executable`
    : 'chromium is not on PATH: run scripts/install-deps, or set PAWVELLA_CHROMIUM');
}

const CHROMIUM_ARGS = [
  // No GPU here: WebGL runs on SwiftShader, which Chromium only falls back to when allowed.
  '--use-angle=swiftshader',
  '--enable-unsafe-swiftshader',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  '--no-first-run',
];

async function launchChromium(options = {}) {
  return chromium.launch({ executablePath: chromiumExecutable(), headless: true, args: CHROMIUM_ARGS, ...options });
}

export { launchChromium, chromiumExecutable, CHROMIUM_ARGS };
