#!/usr/bin/env node
// account_get_status in the real app, idle against busy: the second phase holds a password sign-in and
// a profile change in flight at a slow product server (answers held back), as the account commands
// must never block the status while they wait on the network.
// Run: scripts/with-xvfb node bench/app/account_status.bench.mjs [calls per phase, default 300]
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createServer as createHttps } from 'node:https';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { AppSandbox } from '../../tests/e2e/lib/app.mjs';
import { listPages, PageSession } from '../../tests/e2e/lib/cdp.mjs';
import { waitUntil } from '../../tests/e2e/lib/wait.mjs';

const calls = Number(process.argv[2]) > 0 ? Number(process.argv[2]) : 300;
const user = { id: 'u-bench', short_uid: 'PVB', email: 'bench@example.com', display_name: 'Bench', avatar_color: '#c97b3e', has_password: true, created_at: 1 };

function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// Answers the code sign-in at once and holds every other request until the end of the run.
function startSlowServer(dir) {
  execFileSync('openssl', ['req', '-x509', '-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:P-256', '-nodes', '-days', '1',
    '-subj', '/CN=127.0.0.1', '-addext', 'subjectAltName=IP:127.0.0.1', '-addext', 'basicConstraints=critical,CA:TRUE',
    '-keyout', join(dir, 'key.pem'), '-out', join(dir, 'cert.pem')], { stdio: 'ignore' });
  const held = [];
  const server = createHttps({ key: readFileSync(join(dir, 'key.pem')), cert: readFileSync(join(dir, 'cert.pem')) }, (req, res) => {
    req.resume();
    req.on('end', () => {
      if (req.url.endsWith('/v1/auth/verify-code')) {
        res.setHeader('content-type', 'application/json');
        res.end(JSON.stringify({ ok: true, session_token: 'bench-token', user }));
      } else {
        held.push({ path: req.url, res });
      }
    });
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve({ server, held, port: server.address().port, ca: join(dir, 'cert.pem') })));
}

// Median and 95th percentile of `n` status round trips, each timed in the page.
const measure = (page, n) => page.evaluate(async (count) => {
  const shell = window.__PAWVELLA_SHELL__;
  const times = [];
  for (let i = 0; i < count; i += 1) {
    const start = performance.now();
    await shell.invoke('account_get_status');
    times.push(performance.now() - start);
  }
  times.sort((a, b) => a - b);
  return { median: times[Math.floor(count / 2)], p95: times[Math.floor(count * 0.95)] };
}, n);

const dir = mkdtempSync(join(tmpdir(), 'pawvella-status-bench-'));
const slow = await startSlowServer(dir);
const box = new AppSandbox();
const debugPort = await freePort();
writeFileSync(join(box.home, 'machine-id'), `${'b'.repeat(32)}\n`);
Object.assign(box.env, {
  PAWVELLA_API_BASE_PRIMARY: `https://127.0.0.1:${slow.port}`,
  PAWVELLA_API_BASE_SECONDARY: `https://127.0.0.1:${slow.port}`,
  PAWVELLA_API_EXTRA_CA_FILE: slow.ca,
  PAWVELLA_REMOTE_DEBUG_PORT: String(debugPort),
  PAWVELLA_TEST_START_WINDOWS: 'settings',
  PAWVELLA_TEST_MACHINE_ID_FILE: join(box.home, 'machine-id'),
});
const app = box.launch();
try {
  const page = await waitUntil(async () => {
    const target = (await listPages(debugPort)).find((p) => p.url === 'pawvella://localhost/settings.html');
    return target ? PageSession.open(target) : null;
  }, { timeoutMs: 40000, intervalMs: 250, what: 'the settings page', describe: () => app.stderrTail() });
  await waitUntil(() => page.evaluate(() => Boolean(window.__PAWVELLA_SHELL__)).catch(() => false), { timeoutMs: 20000, what: 'the shell' });
  await page.evaluate(() => window.__PAWVELLA_SHELL__.invoke('account_verify_otp', { email: 'bench@example.com', code: '123456' }));
  await measure(page, 50);
  const idle = await measure(page, calls);
  await page.evaluate(() => {
    const shell = window.__PAWVELLA_SHELL__;
    shell.invoke('account_login_password', { email: 'bench@example.com', password: 'correct horse' }).catch(() => {});
    shell.invoke('account_update_profile', { displayName: 'Slow', avatarColor: null }).catch(() => {});
  });
  await waitUntil(() => slow.held.length >= 2, { timeoutMs: 10000, what: 'both requests held at the server' });
  const busy = await measure(page, calls);
  const inFlight = slow.held.map((h) => h.path).join(', ');
  console.log(`account_get_status round trip, ${calls} calls each (ms)`);
  console.log(`  idle:                median ${idle.median.toFixed(3)}  p95 ${idle.p95.toFixed(3)}`);
  console.log(`  sign-in and profile: median ${busy.median.toFixed(3)}  p95 ${busy.p95.toFixed(3)}  (held: ${inFlight})`);
  console.log(`  ratio busy/idle: median ${(busy.median / idle.median).toFixed(2)}x  p95 ${(busy.p95 / idle.p95).toFixed(2)}x  (goal: median <= 1.5x)`);
  page.close();
} finally {
  for (const h of slow.held) h.res.destroy();
  slow.server.close();
  await box.dispose();
  rmSync(dir, { recursive: true, force: true });
}
