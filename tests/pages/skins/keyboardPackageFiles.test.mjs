// Keyboard package files in the pages: the community writer gives the bytes the native reader is tested on,
// and the reader takes what the writer wrote and refuses bad files with a readable error.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { serializeKeyboardPackageV2, parseKeyboardPackageJson } from '../../../frontend-dist/src/engine/customKeyboardProtocol.js?v=1';

const fixture = JSON.parse(readFileSync(fileURLToPath(new URL('../../fixtures/skins/page_keyboard_packages.json', import.meta.url)), 'utf8'));

test('the writer builds the files the native reader is tested on, and the page reader reads them back', () => {
  for (const row of fixture.cases) {
    const envelope = serializeKeyboardPackageV2(row.input, { now: row.now });
    assert.equal(JSON.stringify(envelope), row.file, `${row.name}: the same file`);
    assert.deepEqual([envelope.format, envelope.schemaVersion, envelope.sigB64], ['pawvella-keyboard', 2, ''], row.name);
    assert.doesNotMatch(envelope.payloadB64, /[+/=]/, `${row.name}: URL-safe Base64 without padding`);
    const record = parseKeyboardPackageJson(row.file);
    const want = row.expect;
    assert.deepEqual([record.id, record.name, record.author, record.description], [`custom_kb:${want.id}`, want.name, want.author, want.description], row.name);
    assert.deepEqual([!!record.textures.leftAcrylic, !!record.textures.rightAcrylic], [want.left, want.right], row.name);
    if (want.left) assert.match(record.textures.leftAcrylic, /^data:image\/png;base64,iVBOR/, `${row.name}: the picture's data URL`);
    assert.equal(record.createdAt, Math.floor(row.now / 1000), row.name);
  }
});

test('identifiers always satisfy the package id rule', () => {
  const rows = [['My Board!', 'my_board_'], ['__x', 'k_x'], ['-_-a', 'k_a'], ['', 'my_keyboard'], [undefined, 'my_keyboard'], ['___', 'k_'],
    ['键盘', 'k_'], ['x'.repeat(60), 'x'.repeat(40)], ['ABC-def_9', 'abc-def_9']];
  for (const [id, want] of rows) {
    const payload = JSON.parse(Buffer.from(serializeKeyboardPackageV2({ id }).payloadB64, 'base64url').toString('utf8'));
    assert.equal(payload.id, want, `id ${JSON.stringify(id)}`);
    assert.match(payload.id, /^[a-z0-9][a-z0-9_-]{0,47}$/, `id ${JSON.stringify(id)}: the package id rule`);
    assert.deepEqual(Object.keys(payload), ['v', 'id', 'keyboardVersion', 'name', 'author', 'description', 'createdAt', 'appearance', 'assets']);
  }
});

test('the reader refuses bad files with a readable error', () => {
  const b64url = (text) => Buffer.from(text, 'utf8').toString('base64url');
  const envelope = (payloadB64) => JSON.stringify({ format: 'pawvella-keyboard', schemaVersion: 2, payloadB64, sigB64: '' });
  const rows = [
    ['not JSON', '{oops', SyntaxError],
    ['JSON null', 'null', /键盘文件格式无效/],
    ['a list', '[1]', /键盘文件格式无效/],
    ['a string', '"x"', /键盘文件格式无效/],
    ['no format, no appearance', '{"name":"x"}', /这不是有效的 \.pavokb 键盘文件/],
    ['an appearance that is a list', '{"appearance":[]}', /这不是有效的 \.pavokb 键盘文件/],
    ['another format', JSON.stringify({ format: 'pawvella-skin', payloadB64: b64url('{}') }), /这不是有效的 \.pavokb 键盘文件/],
    ['payload not Base64', envelope('@@@@'), Error],
    ['payload not UTF-8', envelope(Buffer.from([0xff, 0xfe, 0x7b]).toString('base64url')), TypeError],
    ['payload not JSON', envelope(b64url('not json')), SyntaxError],
    ['payload a list', envelope(b64url('[]')), /键盘文件格式无效/],
    ['a file over 2 MB', `{"pad":"${'x'.repeat(2097152)}"}`, /键盘文件体积无效/],
  ];
  for (const [name, text, want] of rows) assert.throws(() => parseKeyboardPackageJson(text), want, name);
  // An object is read as it is, a record with an appearance as a record.
  assert.equal(parseKeyboardPackageJson({ id: 'custom_kb:mine', name: '我的', appearance: {} }).id, 'custom_kb:mine');
});
