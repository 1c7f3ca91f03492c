// Test-only builder of signed skin and keyboard packages, the twin of tests/native/skins/package_builder.
// It signs with the test key pair of tests/fixtures/skins/package_cases.json and can tamper each field.
import { createHash, createPrivateKey, sign } from 'node:crypto';

const PKCS8_ED25519_PREFIX = Buffer.from('302e020100300506032b657004220420', 'hex');
const PNG_SIGNATURE = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);

const KINDS = Object.freeze({
  skin: { format: 'pawvella-skin', header: 'PAWVELLA-SKIN-V' },
  keyboard: { format: 'pawvella-keyboard', header: 'PAWVELLA-KEYBOARD-V' },
});

function signWithSeed(seedHex, message) {
  const key = createPrivateKey({
    key: Buffer.concat([PKCS8_ED25519_PREFIX, Buffer.from(seedHex, 'hex')]),
    format: 'der',
    type: 'pkcs8',
  });
  return sign(null, message, key);
}

// A PNG header of `total` bytes declaring width x height; only the header is ever read.
function pngBytes(width, height, total = 34, chunk = 'IHDR') {
  const data = Buffer.alloc(Math.max(total, 24));
  PNG_SIGNATURE.copy(data, 0);
  data.writeUInt32BE(13, 8);
  data.write(chunk, 12, 'ascii');
  data.writeUInt32BE(width, 16);
  data.writeUInt32BE(height, 20);
  return data;
}

function expandText(value) {
  if (typeof value !== 'string' || !value.startsWith('$')) return value;
  const [tag, ...rest] = value.slice(1).split(':');
  const size = (text) => text.split('x').map(Number);
  switch (tag) {
    case 'text':
      return rest.slice(1).join(':').repeat(Number(rest[0]));
    case 'zeros':
      return Buffer.alloc(Number(rest[0])).toString('base64');
    case 'png':
    case 'png-nopad':
    case 'png-noihdr':
    case 'data-png':
    case 'DATA-png': {
      const [w, h] = size(rest[0]);
      const b64 = pngBytes(w, h, rest[1] ? Number(rest[1]) : 34, tag === 'png-noihdr' ? 'IHDX' : 'IHDR').toString('base64');
      if (tag === 'png-nopad') return b64.replace(/=+$/, '');
      if (tag === 'data-png') return 'data:image/png;base64,' + b64;
      if (tag === 'DATA-png') return 'DATA:image/png;base64,' + b64;
      return b64;
    }
    default:
      return value;
  }
}

function expandAll(value) {
  if (Array.isArray(value)) return value.map(expandAll);
  if (value && typeof value === 'object') {
    return Object.fromEntries(Object.entries(value).map(([k, v]) => [k, expandAll(v)]));
  }
  return expandText(value);
}

function defaultPayload(kind, schemaVersion) {
  if (kind === 'skin') {
    const payload = {
      v: schemaVersion, id: 'mint-cat', skinVersion: 2, species: 'cat', name: '薄荷猫', author: 'Pawvella QA',
      description: 'A test skin.', createdAt: 1700000000, allowRemix: false,
      appearance: { fur: '#aabbcc', line: '#223344' }, assets: { headPngB64: '$png:64x64' },
    };
    if (schemaVersion === 3) payload.marketplaceSkinId = 'mk-1';
    return payload;
  }
  const payload = {
    v: 2, id: 'clacky', keyboardVersion: 1, name: 'Clacky', author: 'Pawvella QA', description: '',
    createdAt: 1700000000, allowRemix: false, appearance: { theme: 'mint' }, assets: { leftAcrylicPngB64: '$png:64x64' },
  };
  if (schemaVersion === 3) payload.marketplaceId = 'kb-1';
  return payload;
}

function withMember(text, key, valueJson) {
  return text.slice(0, -1) + ',' + JSON.stringify(key) + ':' + valueJson + '}';
}

function isSigned(schemaVersion) {
  return schemaVersion !== 2;
}

// The file bytes of one case of package_cases.json.
function buildPackage(row, keys) {
  const tamper = row.tamper ?? {};
  if (tamper.envelopeRaw !== undefined) return Buffer.from(tamper.envelopeRaw, 'utf8');
  const kind = KINDS[row.kind];
  const payload = defaultPayload(row.kind, row.schemaVersion);
  for (const [key, value] of Object.entries(row.payload ?? {})) {
    if (value === '$remove') delete payload[key];
    else payload[key] = value;
  }
  let payloadText = tamper.rawPayload ?? JSON.stringify(expandAll(payload));
  if (tamper.duplicatePayloadKey) {
    const key = tamper.duplicatePayloadKey;
    payloadText = withMember(payloadText, key, JSON.stringify(expandAll(payload[key])));
  }
  let payloadB64 = tamper.payloadB64 ?? Buffer.from(payloadText, 'utf8').toString('base64url');
  payloadB64 += tamper.payloadSuffixSigned ?? '';
  const envelope = { format: tamper.format ?? kind.format, schemaVersion: row.schemaVersion, payloadB64: '' };
  const signer = tamper.signer ?? (isSigned(row.schemaVersion) ? 'test' : 'none');
  let sig;
  if (signer !== 'none') {
    const header = kind.header + String(tamper.headerVersion ?? row.schemaVersion) + '\n';
    const seed = signer === 'foreign' ? keys.foreignSeedHex : keys.testSeedHex;
    sig = signWithSeed(seed, Buffer.from(header + payloadB64, 'utf8')).toString('base64url');
    sig += tamper.sigSuffix ?? '';
  }
  if (tamper.sigB64 !== undefined) sig = tamper.sigB64;
  envelope.payloadB64 = payloadB64 + (tamper.payloadSuffixUnsigned ?? '');
  if (sig !== undefined && !tamper.omitSig) envelope.sigB64 = sig;
  let text = JSON.stringify(envelope);
  if (tamper.duplicateEnvelopeKey) {
    const key = tamper.duplicateEnvelopeKey;
    text = withMember(text, key, JSON.stringify(envelope[key]));
  }
  let bytes = Buffer.from(text, 'utf8');
  if (tamper.padTo) {
    const filler = tamper.padTo - bytes.length - Buffer.byteLength(',"pad":""');
    bytes = Buffer.from(withMember(text, 'pad', JSON.stringify(' '.repeat(filler))), 'utf8');
  }
  if (tamper.bom) bytes = Buffer.concat([Buffer.from([0xef, 0xbb, 0xbf]), bytes]);
  return bytes;
}

// The key text a case is parsed with.
function caseKey(row, keys) {
  const tamper = row.tamper ?? {};
  if (tamper.key !== undefined) return tamper.key;
  if (tamper.keyUpperSpaced) return '  ' + keys.testPublicKeyHex.toUpperCase() + '\n';
  return keys.testPublicKeyHex;
}

function sha256Hex(bytes) {
  return createHash('sha256').update(bytes).digest('hex');
}

export { buildPackage, caseKey, pngBytes, sha256Hex, signWithSeed };
