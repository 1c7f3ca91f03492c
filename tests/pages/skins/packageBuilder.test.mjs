// The Node package builder must build the same bytes as the native one, with signatures that verify.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createPublicKey, verify } from 'node:crypto';
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';

import { buildPackage, caseKey, sha256Hex, signWithSeed } from './packageBuilder.mjs';

const fixture = JSON.parse(
  readFileSync(fileURLToPath(new URL('../../fixtures/skins/package_cases.json', import.meta.url)), 'utf8'),
);
const SPKI_ED25519_PREFIX = Buffer.from('302a300506032b6570032100', 'hex');

function publicKey(hex) {
  return createPublicKey({ key: Buffer.concat([SPKI_ED25519_PREFIX, Buffer.from(hex, 'hex')]), format: 'der', type: 'spki' });
}

test('every case builds the bytes the native builder builds', () => {
  for (const row of fixture.cases) {
    assert.equal(sha256Hex(buildPackage(row, fixture)), row.sha256, `case "${row.name}"`);
  }
});

test('the test seed signs for the published RFC 8032 key', () => {
  const signature = signWithSeed(fixture.testSeedHex, Buffer.alloc(0)).toString('hex');
  assert.equal(signature.slice(0, 16), 'e5564300c360ac72', 'RFC 8032 TEST 1 signature of the empty message');
  assert.ok(verify(null, Buffer.alloc(0), publicKey(fixture.testPublicKeyHex), Buffer.from(signature, 'hex')));
});

test('valid signed cases carry a signature over the header line and the payload text', () => {
  const signed = fixture.cases.filter((row) => row.expect === null && row.schemaVersion !== 2);
  assert.ok(signed.length >= 4, 'the table has valid signed cases');
  for (const row of signed) {
    const envelope = JSON.parse(buildPackage(row, fixture).toString('utf8'));
    const header = (row.kind === 'skin' ? 'PAWVELLA-SKIN-V' : 'PAWVELLA-KEYBOARD-V') + row.schemaVersion + '\n';
    const ok = verify(
      null,
      Buffer.from(header + envelope.payloadB64, 'utf8'),
      publicKey(caseKey(row, fixture).trim().toLowerCase()),
      Buffer.from(envelope.sigB64, 'base64url'),
    );
    assert.ok(ok, `case "${row.name}"`);
  }
});

test('a foreign signature does not verify under the test key', () => {
  const row = fixture.cases.find((r) => r.tamper?.signer === 'foreign');
  const envelope = JSON.parse(buildPackage(row, fixture).toString('utf8'));
  const header = 'PAWVELLA-SKIN-V' + row.schemaVersion + '\n';
  assert.equal(
    verify(null, Buffer.from(header + envelope.payloadB64), publicKey(fixture.testPublicKeyHex), Buffer.from(envelope.sigB64, 'base64url')),
    false,
  );
});
