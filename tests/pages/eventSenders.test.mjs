// Every event a page listens for has a sender (a page that emits it or the native side), and every event
// the native side emits has a page that listens for it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { scanEvents, scanModule, scanNativeEmits } from './eventSenders.mjs';

const fromRepo = (p) => fileURLToPath(new URL(`../../${p}`, import.meta.url));
const { listeners, senders, nativeSent } = scanEvents({ pagesRoot: fromRepo('frontend-dist/src'), nativeRoot: fromRepo('src') });

// Listened for on purpose with no sender.
const NO_SENDER = {
  'input-permission-changed': 'sent only where reading input needs a permission the user grants; here check_input_permission always answers true',
};
// The shop window's requests to the pet page: checked once the shop page is there.
const SHOP_PAGE = fromRepo('frontend-dist/shop.html');
const fromShopPage = (name) => name.startsWith('shop-') && [...listeners.get(name)].every((f) => f.startsWith('desktop/'));

test('the scan finds the listeners of every kind of page and the native emits', () => {
  for (const name of ['pet-drag-motion', 'restaurant-pet-state', 'pet-state', 'config-updated', 'fishing-pet-sprite-updated', 'notes-state-updated', 'snow-surfaces', 'hotkey-recording']) {
    assert.ok(listeners.has(name), `${name} is listened for`);
  }
  assert.ok(listeners.size > 80, `${listeners.size} event names`);
  // One of each way the native side names an event: a literal, a constant, a table row, a function's answer.
  for (const name of ['pet-file-drag', 'music-rhythm-status', 'custom-skins-updated', 'open-update-sheet', 'shop-state-synced']) {
    assert.ok(nativeSent.has(name), `${name} is emitted by the native side`);
  }
});

test('every event a page listens for has a sender in the pages or the native side', (t) => {
  const missing = [];
  const waiting = [];
  for (const [name, files] of listeners) {
    if (senders.has(name) || Object.hasOwn(NO_SENDER, name)) continue;
    if (!existsSync(SHOP_PAGE) && fromShopPage(name)) waiting.push(name);
    else missing.push(`${name} (listened in ${[...files].join(', ')})`);
  }
  if (waiting.length) t.diagnostic(`waiting for the shop page: ${waiting.sort().join(', ')}`);
  assert.deepEqual(missing, []);
});

test('every event the native side emits is listened for by a page', () => {
  const unheard = [...nativeSent].filter(([name]) => !listeners.has(name)).map(([name, files]) => `${name} (emitted in ${[...files].join(', ')})`);
  assert.deepEqual(unheard, []);
});

test('the events listened for without a sender are still so', () => {
  for (const name of Object.keys(NO_SENDER)) {
    assert.ok(listeners.has(name), `${name} is still listened for`);
    assert.equal(senders.has(name), false, `${name} has a sender now: drop it from NO_SENDER`);
  }
});

test('a listener loses its sender when the emit goes', () => {
  const listener = "listen('pet-state', (e) => apply(e)); const table = [['music-rhythm', onBeat]];";
  const sender = "emitTo('rhythm', 'pet-state', payload); send('music-rhythm', {});";
  const both = scanModule(`${listener}\n${sender}`);
  assert.deepEqual([...new Set(both.listened)].sort(), ['music-rhythm', 'pet-state']);
  assert.deepEqual([...new Set(both.sent)].sort(), ['music-rhythm', 'pet-state']);
  assert.deepEqual(scanModule(listener).sent, [], 'no sender left');
  assert.deepEqual(scanModule("const EVENT = 'hotkey-recording'; emit(EVENT, {});").sent, ['hotkey-recording'], 'a named constant');
  assert.deepEqual(scanModule("createScale({ emitEvent: 'rhythm-scale-changed' });").sent, ['rhythm-scale-changed'], 'an emitEvent option');
  assert.deepEqual(scanModule("const SENDERS = new Set(['file-shelf', null, undefined]);").listened, [], 'a list of window labels is no table of handlers');
});

// The emit functions of the shell, as the native scan finds them.
const SHELL = {
  path: 'shell/app_handle.h',
  text: `class AppHandle {
    void emit(std::string event, nlohmann::ordered_json payload, std::string source_label = {}) const;
    void emit_to(std::string label, std::string event, nlohmann::ordered_json payload, std::string source_label = {}) const;
  };`,
};

test('native senders: only the event argument of an emit call counts', () => {
  const cases = [
    ['a literal; the label is none', 'void show() { host_.emit_to("file-shelf", "file-shelf-shown", Json::object()); }', ['file-shelf-shown']],
    ['a label constant used elsewhere', 'constexpr const char* kShelf = "file-shelf"; void f() { host_.visible(kShelf); host_.emit_to(kShelf, "file-shelf-hidden", {}); }', ['file-shelf-hidden']],
    ['a string outside any emit', 'const char* kLog = "pet-window-log"; void f() { log(std::string("shop-preview")); }', []],
    ['a commented-out emit', '// app.emit("old-event", x);\n/* app.emit("older-event", x); */ void f() {}', []],
    ['a payload string', 'void f() { app.emit("pet-action", Json{{"action", "request-state"}}); }', ['pet-action']],
    ['a constant through a forwarding publisher',
      `inline constexpr const char* kStatus = "music-rhythm-status";
       void Publisher::emit_all(const std::string& event, const Json& payload) { app_.emit(event, payload); }
       void tick(Publisher& publisher) { publisher.emit_all(kStatus, status()); }`, ['music-rhythm-status']],
    ['a forwarder by another name, through a function object',
      `struct StoreEvents {
         std::function<void(const std::string& event, const Json& payload)> emit;
         void send(const std::string& event, const Json& payload) const { if (emit) emit(event, payload); }
       };
       void f(const StoreEvents& events) { events.send("custom-skins-updated", list()); }`, ['custom-skins-updated']],
    ['a function that forwards nothing', 'void send(const Json& event) { record(event); } void f() { send("not-an-emit"); }', []],
    ['a table walked by a range-for',
      `void open(const std::string& sheet) {
         static constexpr std::pair<std::string_view, const char*> kSheets[] = {{"skins", "open-skins-sheet"}, {"update", "open-update-sheet"}};
         for (const auto& [name, event] : kSheets) if (sheet == name) host_.emit_to("settings", event, Json::object());
       }`, ['open-skins-sheet', 'open-update-sheet']],
    ['a function answering the names',
      `const char* synced_event(Kind kind) { switch (kind) { case Kind::kShop: return "shop-state-synced"; default: return "fishing-state-synced"; } }
       void Publisher::emit_to_all(const std::string& event, const Json& payload) { app_.emit(event, payload); }
       void done(Publisher& p, Kind k) { p.emit_to_all(sync::synced_event(k), payload(k)); }`, ['fishing-state-synced', 'shop-state-synced']],
    ['a wrapper without an event parameter', 'bool emit_pet_flush_state(uint64_t token) { app_.emit_to("pet", "pet-flush-state", Json{{"token", token}}); return true; }', ['pet-flush-state']],
  ];
  for (const [name, text, want] of cases) {
    const { sent } = scanNativeEmits([SHELL, { path: 'x/x.cpp', text }]);
    assert.deepEqual([...sent.keys()].sort(), want, name);
  }
  assert.throws(() => scanNativeEmits([{ path: 'x/x.cpp', text: 'void f() { app.emit("pet-action", {}); }' }]), /app_handle\.h/, 'no emit functions, no scan');
});
