// The cloud server helper that the app's end-to-end tests sign in against.
import { test } from 'node:test';
import assert from 'node:assert/strict';

import { startPawvellaServer } from '../lib/pawvella-server.mjs';

test('the helper serves the account routes over trusted HTTPS and keeps state across a restart', async () => {
  const server = await startPawvellaServer({ args: ['--code-cooldown', '0'] });
  try {
    const sent = await server.request('POST', '/pv-api/v1/auth/send-code', { email: 'e2e@example.com' });
    assert.equal(sent.status, 200, 'send-code answers');
    assert.equal(sent.body.dev_code, undefined, 'no code in the reply outside development mode');
    const code = await server.takeMailedCode('e2e@example.com');
    assert.match(code, /^\d{6}$/, 'the code arrives in the outbox');
    const verified = await server.request('POST', '/v1/auth/verify-code', {
      email: 'e2e@example.com', code, client_type: 'desktop', device_hash: 'a'.repeat(64), device_label: 'Windows',
    });
    assert.equal(verified.status, 200, 'the mailed code signs in');
    const token = verified.body.session_token;
    await server.restart();
    const me = await server.request('GET', '/v1/auth/me', undefined, token);
    assert.equal(me.body.authenticated, true, 'the session survives a restart');
    assert.equal(server.appEnv().PAWVELLA_API_EXTRA_CA_FILE, server.caFile, 'the app trusts the test certificate');
  } finally {
    await server.stop();
  }
});
