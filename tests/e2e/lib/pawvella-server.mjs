// Starts the real pawvella-server on a loopback port for end-to-end tests. A temporary folder holds the
// database, the outbox of sign-in mails and a certificate made with openssl at start; clients trust that
// certificate only. `appEnv()` gives the variables that point the app's API client at this server.
import { execFileSync } from 'node:child_process';
import { mkdtemp, readFile, readdir, rm, unlink } from 'node:fs/promises';
import { existsSync } from 'node:fs';
import { request } from 'node:https';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { spawnTracked, stopChild } from './children.mjs';

const ROOT = resolve(dirname(fileURLToPath(import.meta.url)), '../../..');
const PREFIX = '/pv-api';

function defaultBinary() {
  return join(process.env.PAWVELLA_BINARY_DIR ?? join(ROOT, 'build'), 'pawvella-server');
}

function makeCertificate(dir) {
  const certFile = join(dir, 'test-ca.pem');
  const keyFile = join(dir, 'test-key.pem');
  execFileSync('openssl', [
    'req', '-x509', '-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:P-256', '-nodes', '-days', '1',
    '-keyout', keyFile, '-out', certFile, '-subj', '/CN=127.0.0.1',
    '-addext', 'subjectAltName=IP:127.0.0.1,DNS:localhost', '-addext', 'basicConstraints=critical,CA:TRUE',
  ], { stdio: 'ignore' });
  return { certFile, keyFile };
}

async function waitForPort(child, portFile, logs) {
  const deadline = Date.now() + 20000;
  while (Date.now() < deadline) {
    if (child.exitCode !== null) throw new Error(`pawvella-server exited at start: ${logs.join('')}`);
    if (existsSync(portFile)) return Number((await readFile(portFile, 'utf8')).trim());
    await new Promise((r) => setTimeout(r, 20));
  }
  throw new Error('pawvella-server did not start listening');
}

// Options: `args` (extra command-line options), `binary`. Answers a handle; call stop() when done.
async function startPawvellaServer({ args = [], binary = defaultBinary() } = {}) {
  const dir = await mkdtemp(join(tmpdir(), 'pawvella-server-e2e-'));
  const { certFile, keyFile } = makeCertificate(dir);
  const outbox = join(dir, 'outbox');
  const portFile = join(dir, 'port');
  let child = null;
  let port = 0;

  const start = async () => {
    await rm(portFile, { force: true });
    const logs = [];
    child = spawnTracked(binary, [
      '--listen-host', '127.0.0.1', '--listen-port', String(port), '--tls-cert', certFile, '--tls-key', keyFile,
      '--database', join(dir, 'server.db'), '--outbox-dir', outbox, '--port-file', portFile,
      '--route-prefix', PREFIX, ...args,
    ], { stdio: ['ignore', 'ignore', 'pipe'] });
    child.stderr.on('data', (chunk) => logs.push(String(chunk)));
    try {
      await child.started;
      port = await waitForPort(child, portFile, logs);
    } catch (error) {
      await stopChild(child);
      throw error;
    }
  };

  const stopServer = async () => {
    if (!child) return;
    if (child.exitCode === null && child.signalCode === null) child.kill('SIGCONT');  // a paused server stops too
    await stopChild(child);
  };

  try {
    await start();
  } catch (error) {
    await rm(dir, { recursive: true, force: true });
    throw error;
  }
  return {
    dir,
    caFile: certFile,
    get port() { return port; },
    get base() { return `https://127.0.0.1:${port}`; },
    // The app reads these; the primary base carries the route prefix, as the product's site does.
    appEnv() {
      return {
        PAWVELLA_API_BASE_PRIMARY: `https://127.0.0.1:${port}${PREFIX}`,
        PAWVELLA_API_BASE_SECONDARY: `https://127.0.0.1:${port}`,
        PAWVELLA_API_EXTRA_CA_FILE: certFile,
      };
    },
    // One request; answers { status, body } with the body parsed.
    async request(method, path, body, token) {
      const ca = await readFile(certFile);
      return new Promise((resolveReply, reject) => {
        const headers = { 'content-type': 'application/json' };
        if (token) headers.authorization = `Bearer ${token}`;
        // No kept-alive connection: a stop or restart would wait for it to time out.
        const req = request({ host: '127.0.0.1', port, path, method, ca, headers, agent: false }, (res) => {
          let text = '';
          res.setEncoding('utf8');
          res.on('data', (c) => { text += c; });
          res.on('end', () => resolveReply({ status: res.statusCode, body: JSON.parse(text) }));
        });
        req.on('error', reject);
        req.end(body === undefined ? undefined : JSON.stringify(body));
      });
    },
    // The code of the newest sign-in mail to the address, or null; the mails read are removed.
    async takeMailedCode(email) {
      if (!existsSync(outbox)) return null;
      const names = (await readdir(outbox)).sort();
      let code = null;
      for (const name of names) {
        const text = await readFile(join(outbox, name), 'utf8');
        if (!text.includes(`To: ${email}\r\n`)) continue;
        code = /Pawvella code: (\d{6})/.exec(text)?.[1] ?? code;
        await unlink(join(outbox, name));
      }
      return code;
    },
    // Freezes the server process (SIGSTOP): it keeps its port and connections and answers nothing.
    pause() { child.kill('SIGSTOP'); },
    resume() { if (child.exitCode === null && child.signalCode === null) child.kill('SIGCONT'); },
    async restart() {
      await stopServer();
      await start();
    },
    async stop() {
      await stopServer();
      await rm(dir, { recursive: true, force: true });
    },
  };
}

export { startPawvellaServer };
