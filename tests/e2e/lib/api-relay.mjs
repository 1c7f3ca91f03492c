// An HTTPS relay in front of the real pawvella-server for end-to-end tests. Every request goes through to
// the server unchanged, and its reply comes back unchanged, unless a test has turned that reply hostile
// with `when(method, path, rewrite)`: `rewrite({ path, query, reply })` gets the server's own reply
// ({ status, body: parsed JSON or null, text }) and answers { status, body } (a value sent as JSON) or
// { status, text }, or null to pass the reply on. The relay holds the server's certificate, so the app
// trusts it with the same extra CA file; `appEnv()` points the app's two API bases at the relay.
import { readFile } from 'node:fs/promises';
import { createServer, request } from 'node:https';
import { join } from 'node:path';

const PREFIX = '/pv-api';

async function startApiRelay(server) {
  const [cert, key] = await Promise.all([readFile(server.caFile), readFile(join(server.dir, 'test-key.pem'))]);
  const rules = [];
  const seen = [];  // "METHOD /path?query" of every request, prefix dropped
  const seenAt = [];  // when each came, in ms

  const forward = (req, body) => new Promise((resolve, reject) => {
    const headers = { ...req.headers, host: `127.0.0.1:${server.port}` };
    delete headers.connection;
    const out = request({ host: '127.0.0.1', port: server.port, path: req.url, method: req.method, headers, ca: cert, agent: false }, (res) => {
      const chunks = [];
      res.on('data', (c) => chunks.push(c));
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, text: Buffer.concat(chunks).toString('utf8') }));
      res.on('error', reject);
    });
    out.on('error', reject);
    out.end(body);
  });

  const relay = createServer({ cert, key }, (req, res) => {
    const chunks = [];
    req.on('data', (c) => chunks.push(c));
    req.on('end', async () => {
      const url = new URL(req.url, 'https://relay');
      const path = url.pathname.startsWith(`${PREFIX}/`) ? url.pathname.slice(PREFIX.length) : url.pathname;
      seen.push(`${req.method} ${path}${url.search}`);
      seenAt.push(Date.now());
      try {
        const reply = await forward(req, Buffer.concat(chunks));
        const rule = rules.find((r) => r.method === req.method && (typeof r.path === 'string' ? r.path === path : r.path.test(path)));
        let parsed = null;
        if (rule) {
          try { parsed = JSON.parse(reply.text); } catch { parsed = null; }
        }
        const changed = rule ? await rule.rewrite({ path, query: url.searchParams, reply: { status: reply.status, body: parsed, text: reply.text } }) : null;
        if (!changed) {
          const headers = { 'content-type': reply.headers['content-type'] ?? 'application/json' };
          if (reply.headers['retry-after']) headers['retry-after'] = reply.headers['retry-after'];
          res.writeHead(reply.status, headers).end(reply.text);
          return;
        }
        const text = changed.text ?? JSON.stringify(changed.body);
        res.writeHead(changed.status ?? 200, { 'content-type': 'application/json', 'content-length': Buffer.byteLength(text) }).end(text);
      } catch (error) {
        res.writeHead(502, { 'content-type': 'application/json' }).end(JSON.stringify({ ok: false, message: String(error) }));
      }
    });
  });
  await new Promise((resolve, reject) => {
    relay.once('error', reject);
    relay.listen(0, '127.0.0.1', resolve);
  });
  const { port } = relay.address();

  return {
    port,
    seen,
    seenAt,
    appEnv() {
      return {
        PAWVELLA_API_BASE_PRIMARY: `https://127.0.0.1:${port}${PREFIX}`,
        PAWVELLA_API_BASE_SECONDARY: `https://127.0.0.1:${port}`,
        PAWVELLA_API_EXTRA_CA_FILE: server.caFile,
      };
    },
    // `path` is the path without the route prefix and without the query: a text, or a RegExp.
    when(method, path, rewrite) {
      const rule = { method, path, rewrite };
      rules.push(rule);
      return () => rules.splice(rules.indexOf(rule), 1);
    },
    clear() { rules.length = 0; },
    stop() {
      return new Promise((resolve) => {
        relay.closeAllConnections?.();
        relay.close(() => resolve());
      });
    },
  };
}

export { startApiRelay };
