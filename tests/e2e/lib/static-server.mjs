// Serves folders read-only on 127.0.0.1 for page tests; a path is looked up in each root in turn.
import { createServer } from 'node:http';
import { createReadStream } from 'node:fs';
import { realpath, stat } from 'node:fs/promises';
import { extname, join, resolve, sep } from 'node:path';

const CONTENT_TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.json': 'application/json; charset=utf-8',
  '.png': 'image/png',
  '.svg': 'image/svg+xml',
};

// The decoded segments of a request path, or null when the path is malformed or leaves its root.
function pathSegments(rawUrl) {
  const rawPath = rawUrl.split(/[?#]/, 1)[0];
  if (!rawPath.startsWith('/')) return null;
  let decoded;
  try {
    decoded = decodeURIComponent(rawPath);
  } catch {
    return null;
  }
  if (decoded.includes('\0')) return null;
  const segments = decoded.split(/[/\\]/).filter((s) => s !== '' && s !== '.');
  return segments.includes('..') ? null : segments;
}

function isInside(dir, path) {
  return path === dir || path.startsWith(dir + sep);
}

// The real path of a regular file under one of the roots, or null.
async function lookUp(roots, segments) {
  for (const root of roots) {
    let real;
    try {
      real = await realpath(join(root, ...segments));
    } catch {
      continue;
    }
    // A symbolic link out of the root is treated like a path that leaves it.
    if (!isInside(root, real)) continue;
    const info = await stat(real);
    if (info.isFile()) return { path: real, size: info.size };
  }
  return null;
}

function reply(res, status, text) {
  res.writeHead(status, { 'Content-Type': 'text/plain; charset=utf-8', 'Cache-Control': 'no-store' });
  res.end(`${text}\n`);
}

// Starts serving `roots` (one folder or a list); resolves with { url, port, close() }.
async function startStaticServer(roots) {
  const realRoots = await Promise.all([roots].flat().map((r) => realpath(resolve(r))));
  const server = createServer(async (req, res) => {
    try {
      if (req.method !== 'GET' && req.method !== 'HEAD') return reply(res, 405, 'method not allowed');
      const segments = pathSegments(req.url);
      if (segments === null) return reply(res, 403, 'forbidden');
      const file = await lookUp(realRoots, segments);
      if (file === null) return reply(res, 404, 'not found');
      res.writeHead(200, {
        'Content-Type': CONTENT_TYPES[extname(file.path).toLowerCase()] ?? 'application/octet-stream',
        'Content-Length': file.size,
        'Cache-Control': 'no-store',
      });
      if (req.method === 'HEAD') return res.end();
      createReadStream(file.path).on('error', () => res.destroy()).pipe(res);
    } catch (err) {
      if (!res.headersSent) reply(res, 500, String(err));
      else res.destroy();
    }
  });
  await new Promise((resolveListen, reject) => {
    server.once('error', reject);
    server.listen(0, '127.0.0.1', resolveListen);
  });
  const { port } = server.address();
  return {
    port,
    url: `http://127.0.0.1:${port}`,
    close: () => new Promise((done) => { server.closeAllConnections(); server.close(() => done()); }),
  };
}

export { startStaticServer, CONTENT_TYPES };
