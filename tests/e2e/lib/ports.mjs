// A free loopback TCP port for a program the test starts (the app's remote debugging, a server).
//
// Under scripts/test-files each running file has a share of the ports of its own (PAWVELLA_TEST_PORTS,
// FROM-TO, below the kernel's ephemeral range): ports are taken from it in turn, so no other file picks the
// same one between this check and the program's own bind, and a port just given up is not handed out
// again at once. Outside the runner the kernel picks one.
import { createServer } from 'node:net';

const share = (() => {
  const range = /^(\d+)-(\d+)$/.exec(process.env.PAWVELLA_TEST_PORTS ?? '');
  if (!range) return null;
  const from = Number(range[1]);
  const to = Number(range[2]);
  return to >= from ? { from, size: to - from + 1 } : null;
})();
let turn = share ? process.pid % share.size : 0;

// Resolves with the port once a listen on it succeeded and was closed again; rejects with the listen error.
function tryPort(port) {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => {
      const { port: bound } = server.address();
      server.close(() => resolve(bound));
    });
  });
}

async function freePort() {
  if (!share) return tryPort(0);
  for (let tries = 0; tries < share.size; tries += 1) {
    const port = share.from + (turn % share.size);
    turn += 1;
    try {
      return await tryPort(port);
    } catch (error) {
      if (error.code !== 'EADDRINUSE') throw error;
    }
  }
  throw new Error(`no free port in PAWVELLA_TEST_PORTS ${process.env.PAWVELLA_TEST_PORTS}`);
}

export { freePort };
