// Scans the pages for the event names they listen for and the places that send them: page code (a call of an
// emit-like function, or an `emitEvent` option) and the native side (a string literal outside comments).
import { parseAst } from 'rollup/parseAst';
import { readFileSync, readdirSync, statSync } from 'node:fs';
import { join, relative } from 'node:path';

// Event names have a dash; DOM events (click, pointerdown) have none.
const EVENT_NAME = /^[a-z][a-z0-9]*(-[a-z0-9]+)+$/;
const LISTEN_CALL = /^(listen|listenTo|on|fromOwner|once)$/;
const SEND_CALL = /(emit|send|broadcast)/i;
const TABLE_NAME = /^(listeners|handlers)$/;

function filesUnder(dir, test) {
  const out = [];
  for (const name of readdirSync(dir)) {
    const path = join(dir, name);
    if (statSync(path).isDirectory()) out.push(...filesUnder(path, test));
    else if (test(path)) out.push(path);
  }
  return out;
}

const calleeName = (c) => (c.type === 'Identifier' ? c.name : c.type === 'MemberExpression' && !c.computed && c.property.type === 'Identifier' ? c.property.name : '');
const isEvent = (n) => !!n && n.type === 'Literal' && typeof n.value === 'string' && EVENT_NAME.test(n.value);
const isHandler = (n) => !!n && ['ArrowFunctionExpression', 'FunctionExpression', 'CallExpression', 'Identifier'].includes(n.type);
const keyName = (k) => (k && (k.type === 'Identifier' ? k.name : k.type === 'Literal' ? String(k.value) : ''));

function children(node) {
  const out = [];
  for (const [k, v] of Object.entries(node)) {
    if (k === 'start' || k === 'end') continue;
    if (Array.isArray(v)) for (const c of v) { if (c && typeof c.type === 'string') out.push(c); }
    else if (v && typeof v.type === 'string') out.push(v);
  }
  return out;
}

// Listener sites: the first argument of a listen-like call; a key of an object named `listeners` or
// `handlers` (or returned by a function named …Handlers); the first entry of a row [name, …, handler] of a
// table. Sender sites: an argument of an emit-, send- or broadcast-like call (also inside a row passed to
// one), or an `emitEvent` option.
function scanModule(source) {
  const listened = [];
  const sent = [];
  const ast = parseAst(source);
  // Module constants that name an event (`const RECORDING_EVENT = 'hotkey-recording'`).
  const named = new Map();
  for (const st of ast.body) {
    const decl = st.type === 'ExportNamedDeclaration' ? st.declaration : st;
    if (decl && decl.type === 'VariableDeclaration' && decl.kind === 'const') {
      for (const d of decl.declarations) if (d.id.type === 'Identifier' && isEvent(d.init)) named.set(d.id.name, d.init.value);
    }
  }
  const visit = (n, ctx) => {
    let next = ctx;
    if (n.type === 'CallExpression') {
      const name = calleeName(n.callee);
      if (LISTEN_CALL.test(name) && isEvent(n.arguments[0])) listened.push(n.arguments[0].value);
      if (SEND_CALL.test(name)) next = { ...ctx, sending: true };
    }
    if (n.type === 'ObjectExpression' && ctx.table) {
      for (const p of n.properties) if (p.type === 'Property' && isEvent(p.key) && isHandler(p.value)) listened.push(p.key.value);
    }
    if (n.type === 'ArrayExpression' && n.elements.length >= 2 && isEvent(n.elements[0]) && isHandler(n.elements[n.elements.length - 1]) && !ctx.sending) {
      listened.push(n.elements[0].value);
    }
    if (n.type === 'Property' && keyName(n.key) === 'emitEvent' && isEvent(n.value)) sent.push(n.value.value);
    if (ctx.sending && isEvent(n)) sent.push(n.value);
    if (ctx.sending && n.type === 'Identifier' && named.has(n.name)) sent.push(named.get(n.name));
    const table = (n.type === 'VariableDeclarator' && TABLE_NAME.test(keyName(n.id)))
      || (n.type === 'Property' && TABLE_NAME.test(keyName(n.key)))
      || ((n.type === 'FunctionDeclaration' || n.type === 'FunctionExpression') && n.id && /Handlers$/.test(n.id.name));
    for (const c of children(n)) {
      const childCtx = { ...next, table: table || (ctx.table && n.type !== 'ObjectExpression' && c.type !== 'ArrayExpression' ? ctx.table : false) };
      if (n.type === 'ReturnStatement' && ctx.fnTable) childCtx.table = true;
      if ((n.type === 'FunctionDeclaration' || n.type === 'FunctionExpression') && n.id && /Handlers$/.test(n.id.name)) childCtx.fnTable = true;
      else if (n.type === 'FunctionDeclaration' || n.type === 'FunctionExpression' || n.type === 'ArrowFunctionExpression') childCtx.fnTable = false;
      else childCtx.fnTable = ctx.fnTable;
      visit(c, childCtx);
    }
  };
  visit(ast, { sending: false, table: false, fnTable: false });
  return { listened, sent };
}

// C++ source without comments.
function stripCppComments(text) {
  return text.replace(/\/\*[\s\S]*?\*\//g, '').replace(/(^|[^:"])\/\/.*$/gm, '$1');
}

// {listeners: name → [files], senders: name → [files]} for the pages under `pagesRoot` and the native
// sources under `nativeRoot`.
function scanEvents({ pagesRoot, nativeRoot }) {
  const listeners = new Map();
  const senders = new Map();
  const add = (map, name, where) => {
    if (!map.has(name)) map.set(name, new Set());
    map.get(name).add(where);
  };
  for (const file of filesUnder(pagesRoot, (p) => p.endsWith('.js'))) {
    const where = relative(pagesRoot, file);
    const { listened, sent } = scanModule(readFileSync(file, 'utf8'));
    for (const name of listened) add(listeners, name, where);
    for (const name of sent) add(senders, name, where);
  }
  const literal = /"([a-z][a-z0-9]*(?:-[a-z0-9]+)+)"/g;
  for (const file of filesUnder(nativeRoot, (p) => /\.(cpp|h)$/.test(p))) {
    const text = stripCppComments(readFileSync(file, 'utf8'));
    for (const m of text.matchAll(literal)) add(senders, m[1], `native:${relative(nativeRoot, file)}`);
  }
  return { listeners, senders };
}

export { scanEvents, scanModule };
