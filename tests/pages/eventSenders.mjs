// Scans the pages for the event names they listen for and the places that send them: page code (a call of an
// emit-like function, or an `emitEvent` option) and the native side (the event argument of an emit call).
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
const isHandler = (n) => !!n && (['ArrowFunctionExpression', 'FunctionExpression', 'CallExpression'].includes(n.type)
  || (n.type === 'Identifier' && n.name !== 'undefined'));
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

// --- the native side ---------------------------------------------------------------------------------
// The C++ emits through AppHandle::emit(event, …) and emit_to(label, event, …) of src/shell/app_handle.h and
// through the functions that hand their `event` parameter on to one of those (found to a fixed point), or
// through function objects named emit… that take an `event` parameter. An event name is sent where it
// stands as the event argument of such a call: a string literal, a constant holding one, a name bound by
// a range-for over a table of them, or a call of a function that returns them. Window labels (the
// first argument of emit_to) and strings anywhere else are not senders.

const CPP_TOKEN = /\s+|\/\/[^\n]*|\/\*[\s\S]*?\*\/|R"([^(\s"]*)\([\s\S]*?\)\1"|"(?:[^"\\\n]|\\.)*"|'(?:[^'\\\n]|\\.)*'|[A-Za-z_]\w*|\d[\w.']*|::|->|\S/g;
const OPEN = { '(': ')', '{': '}', '[': ']' };

function tokenizeCpp(text) {
  const out = [];
  for (const m of text.matchAll(CPP_TOKEN)) {
    const v = m[0];
    if (/^\s/.test(v) || v.startsWith('//') || v.startsWith('/*')) continue;
    if (v.startsWith('"')) out.push({ k: 'str', v: v.slice(1, -1) });
    else if (v.startsWith('R"') || v.startsWith("'")) out.push({ k: 'lit', v });
    else if (/^[A-Za-z_]/.test(v)) out.push({ k: 'id', v });
    else out.push({ k: 'p', v });
  }
  return out;
}

// Index of the bracket that closes the one at `i` (or the last token).
function closing(toks, i) {
  const stack = [];
  for (let j = i; j < toks.length; j += 1) {
    const { k, v } = toks[j];
    if (k !== 'p') continue;
    if (OPEN[v]) stack.push(OPEN[v]);
    else if (v === stack.at(-1)) {
      stack.pop();
      if (!stack.length) return j;
    }
  }
  return toks.length - 1;
}

// The comma-separated parts between the brackets at `open` and `close`.
function splitList(toks, open, close) {
  const parts = [];
  let part = [];
  for (let j = open + 1; j < close; j += 1) {
    const t = toks[j];
    if (t.k === 'p' && OPEN[t.v]) {
      const end = closing(toks, j);
      part.push(...toks.slice(j, end + 1));
      j = end;
    } else if (t.k === 'p' && t.v === ',') {
      parts.push(part);
      part = [];
    } else part.push(t);
  }
  if (part.length) parts.push(part);
  return parts;
}

// Position of a parameter named `event` in a parameter list (a declaration: type and name), or -1.
function eventParam(params) {
  return params.findIndex((p) => {
    const eq = p.findIndex((t) => t.k === 'p' && t.v === '=');
    const decl = eq < 0 ? p : p.slice(0, eq);
    return decl.length >= 2 && decl.at(-1).k === 'id' && decl.at(-1).v === 'event';
  });
}

const isName = (t) => t && t.k === 'id';
const isP = (t, v) => t && t.k === 'p' && t.v === v;

// `a::b::name` spanning the whole slice: the last name, else null.
function qualifiedName(slice) {
  if (!slice.length || slice.length % 2 === 0) return null;
  for (let j = 0; j < slice.length; j += 1) if (j % 2 ? !isP(slice[j], '::') : !isName(slice[j])) return null;
  return slice.at(-1).v;
}

// One native file: constants, tables, range-for bindings, function definitions (name, event parameter,
// body), declarations with an `event` parameter, function objects, and calls (name, arguments).
function readCppFile(text) {
  const toks = tokenizeCpp(text);
  const file = { constants: new Map(), tables: new Map(), bindings: new Map(), returns: new Map(), decls: [], objects: [], calls: [], bodies: [] };
  const aliases = new Map();
  for (let i = 0; i < toks.length; i += 1) {
    const t = toks[i];
    if (!isName(t)) continue;
    // name = "x";  name[] = "x";  name{"x"};  name[] = { …table… };
    let j = i + 1;
    if (isP(toks[j], '[') && isP(toks[j + 1], ']')) j += 2;
    if (isP(toks[j], '=') && toks[j + 1]?.k === 'str' && (isP(toks[j + 2], ';') || isP(toks[j + 2], ','))) file.constants.set(t.v, toks[j + 1].v);
    if (isP(toks[j], '{') && toks[j + 1]?.k === 'str' && isP(toks[j + 2], '}')) file.constants.set(t.v, toks[j + 1].v);
    if (isP(toks[j], '=') && isP(toks[j + 1], '{')) {
      const end = closing(toks, j + 1);
      file.tables.set(t.v, toks.slice(j + 1, end).filter((x) => x.k === 'str').map((x) => x.v));
    }
    // for (… name : table)  and  for (… [a, b] : table)
    if (t.v === 'for' && isP(toks[i + 1], '(')) {
      const end = closing(toks, i + 1);
      const colon = toks.slice(i + 2, end).findIndex((x) => isP(x, ':'));
      const table = colon < 0 ? null : qualifiedName(toks.slice(i + 3 + colon, end));
      if (table) for (const x of toks.slice(i + 2, i + 2 + colon)) if (isName(x)) file.bindings.set(x.v, table);
    }
    // std::function<R(params)> name  and  using Alias = std::function<R(params)>;  Alias name
    if (t.v === 'function' && isP(toks[i + 1], '<')) {
      const open = toks.findIndex((x, k) => k > i + 1 && isP(x, '('));
      const close = closing(toks, open);
      const index = eventParam(splitList(toks, open, close));
      const after = toks[close + 2];
      if (index >= 0 && isP(toks[close + 1], '>')) {
        if (isP(toks[i - 3], '=') && isName(toks[i - 4]) && toks[i - 5]?.v === 'using') aliases.set(toks[i - 4].v, index);
        else if (isName(after)) file.objects.push([after.v, index]);
      }
    }
    if (aliases.has(t.v) && isName(toks[i + 1]) && !isP(toks[i + 2], '(')) file.objects.push([toks[i + 1].v, aliases.get(t.v)]);
    if (!isP(toks[i + 1], '(')) continue;
    const close = closing(toks, i + 1);
    const parts = splitList(toks, i + 1, close);
    file.calls.push({ name: t.v, args: parts });
    const index = eventParam(parts);
    if (index >= 0) file.decls.push([t.v, index]);
    // A definition: name(params) qualifiers… { body }
    let b = close + 1;
    while (isName(toks[b]) && ['const', 'noexcept', 'override', 'final'].includes(toks[b].v)) b += 1;
    if (isP(toks[b], '{') && !['if', 'for', 'while', 'switch', 'catch'].includes(t.v)) {
      const end = closing(toks, b);
      const body = toks.slice(b + 1, end);
      if (index >= 0) file.bodies.push({ name: t.v, index, body });
      const returned = [];
      for (let k = 0; k + 2 < body.length; k += 1) if (body[k].v === 'return' && body[k + 1].k === 'str' && isP(body[k + 2], ';')) returned.push(body[k + 1].v);
      if (returned.length) file.returns.set(t.v, [...(file.returns.get(t.v) || []), ...returned]);
    }
  }
  return file;
}

// Calls inside a token list: [name, argument slices].
function callsIn(toks) {
  const out = [];
  for (let i = 0; i + 1 < toks.length; i += 1) {
    if (isName(toks[i]) && isP(toks[i + 1], '(')) out.push([toks[i].v, splitList(toks, i + 1, closing(toks, i + 1))]);
  }
  return out;
}

// `files`: [{path, text}] of the native sources. Answers the event names at emit calls: name → [paths].
function scanNativeEmits(files) {
  const read = files.map(({ path, text }) => ({ path, ...readCppFile(text) }));
  const emitters = new Map();
  const add = (name, index) => {
    if (!emitters.has(name)) emitters.set(name, new Set());
    const before = emitters.get(name).size;
    emitters.get(name).add(index);
    return emitters.get(name).size > before;
  };
  for (const f of read) {
    if (/(^|\/)shell\/app_handle\.h$/.test(f.path)) for (const [name, index] of f.decls) if (name === 'emit' || name === 'emit_to') add(name, index);
    for (const [name, index] of f.objects) if (/emit/.test(name)) add(name, index);
  }
  if (!emitters.has('emit') || !emitters.has('emit_to')) throw new Error('emit and emit_to not found in shell/app_handle.h');
  // Functions that hand their `event` on to an emit function are emit functions too.
  const forwards = (body) => callsIn(body).some(([name, args]) => [...(emitters.get(name) || [])].some((k) => args[k]?.length === 1 && args[k][0].v === 'event'));
  for (let changed = true; changed;) {
    changed = false;
    for (const f of read) for (const { name, index, body } of f.bodies) if (forwards(body) && add(name, index)) changed = true;
  }
  const globalConstants = new Map();
  const returns = new Map();
  for (const f of read) {
    for (const [name, value] of f.constants) globalConstants.set(name, [...(globalConstants.get(name) || []), value]);
    for (const [name, values] of f.returns) returns.set(name, [...(returns.get(name) || []), ...values]);
  }
  const resolve = (f, arg) => {
    if (arg.length === 1 && arg[0].k === 'str') return [arg[0].v];
    const name = qualifiedName(arg);
    if (name) {
      if (f.constants.has(name)) return [f.constants.get(name)];
      if (f.bindings.has(name)) return f.tables.get(f.bindings.get(name)) || [];
      return globalConstants.get(name) || [];
    }
    const open = arg.findIndex((t) => isP(t, '('));
    const fn = open > 0 && closing(arg, open) === arg.length - 1 ? qualifiedName(arg.slice(0, open)) : null;
    return fn ? returns.get(fn) || [] : [];
  };
  const sent = new Map();
  for (const f of read) {
    for (const { name, args } of f.calls) {
      for (const k of emitters.get(name) || []) {
        if (!args[k]) continue;
        for (const event of resolve(f, args[k])) {
          if (!EVENT_NAME.test(event)) continue;
          if (!sent.has(event)) sent.set(event, new Set());
          sent.get(event).add(f.path);
        }
      }
    }
  }
  return { sent, emitters };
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
  const native = filesUnder(nativeRoot, (p) => /\.(cpp|h)$/.test(p)).map((file) => ({ path: relative(nativeRoot, file), text: readFileSync(file, 'utf8') }));
  const { sent: nativeSent } = scanNativeEmits(native);
  for (const [name, paths] of nativeSent) for (const path of paths) add(senders, name, `native:${path}`);
  return { listeners, senders, nativeSent };
}

export { scanEvents, scanModule, scanNativeEmits };
