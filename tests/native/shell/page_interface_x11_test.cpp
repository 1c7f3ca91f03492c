// The injected page interface for real: fixture pages served from an embedded store, calls over the
// web channel to a test command handler, events between pages, and the origin check.
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMutex>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <chrono>
#include <memory>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <thread>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include "manifest/embedded_assets.h"
#include "shell/page_interface.h"
#include "test_app.h"

namespace pawvella {
namespace {

using namespace std::chrono_literals;
using json = nlohmann::json;
using testing_support::pump_until;

// Runs `expression` (which may give a promise) in the page and answers its settled value as JSON:
// {"ok": value} or {"error": rejection}.
json run_in_page(ShellWindow& window, const std::string& expression) {
  QWebEnginePage* page = window.view()->page();
  const QString start = QString::fromStdString(
      "window.__probe = undefined; Promise.resolve().then(() => (" + expression +
      ")).then((v) => { window.__probe = JSON.stringify({ok: v === undefined ? null : v}); },"
      " (e) => { window.__probe = JSON.stringify({error: String(e)}); }); 0");
  page->runJavaScript(start);
  // One look at the page in flight at a time; a look answered after this call gave up writes into
  // state it shares, never into this call's locals.
  struct Looks {
    bool in_flight = false;
    std::string answer;
  };
  const auto looks = std::make_shared<Looks>();
  pump_until([&] {
    if (!looks->in_flight && looks->answer.empty()) {
      looks->in_flight = true;
      page->runJavaScript(QStringLiteral("window.__probe ?? null"), [looks](const QVariant& v) {
        if (v.isValid() && !v.isNull()) looks->answer = v.toString().toStdString();
        looks->in_flight = false;
      });
    }
    return !looks->answer.empty();
  });
  return looks->answer.empty() ? json{{"error", "no answer from the page"}} : json::parse(looks->answer);
}

class PageInterface : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    app_ = testing_support::start_test_app("pawvella-pages");
    install_page_scheme(app_->profile(), asset_page_source(AssetStore(fixture_assets()), security_policy()));
    app_->set_invoke_handler([](Invocation& call) {
      if (call.command == "echo") {
        call.reply.resolve_json("{\"args\":" + call.args_json + ",\"window\":" + json(call.window_label).dump() + "}");
        return true;
      }
      if (call.command == "test_echo") {  // the fixture page's own calls at start
        call.reply.resolve_json("{\"echo\":" + call.args_json + "}");
        return true;
      }
      if (call.command == "later") {  // answered from another thread
        std::thread([reply = call.reply] { reply.resolve_json("\"from a worker\""); }).detach();
        return true;
      }
      if (call.command == "dropped") return true;  // the reply dies unanswered
      if (call.command == "slow") {  // keeps the main thread busy, as a loaded machine does
        std::this_thread::sleep_for(300ms);
        call.reply.resolve_json("null");
        return true;
      }
      return false;
    });
    for (const char* label : {"pet", "settings"}) {
      WebviewOptions options;
      options.url = page_url(find_window_definition(label)->url);
      auto built = app_->build_window(*find_window_definition(label), options);
      ASSERT_TRUE(std::holds_alternative<ShellWindow*>(built));
    }
    for (const char* label : {"pet", "settings"})
      ASSERT_TRUE(pump_until([&] { return run_in_page(*app_->window(label), "window.__probeReady === true")["ok"] == true; }, 60000ms))
          << label;
  }
  static void TearDownTestSuite() { testing_support::end_test_app(app_); }
  static AppHandle* app_;
};
AppHandle* PageInterface::app_ = nullptr;

TEST_F(PageInterface, CommandsRoundTripAsJsonText) {
  ShellWindow& pet = *app_->window("pet");
  struct Row {
    const char* name;
    const char* expression;
    json expected;
  };
  const Row rows[] = {
      {"echo keeps integers and text", "__PAWVELLA_SHELL__.invoke('echo', {n: 9007199254740991, f: 0.5, s: '帕维', a: [null]})",
       {{"ok", {{"args", {{"n", 9007199254740991LL}, {"f", 0.5}, {"s", "帕维"}, {"a", {nullptr}}}}, {"window", "pet"}}}}},
      {"missing arguments are an empty object", "__PAWVELLA_SHELL__.invoke('echo')",
       {{"ok", {{"args", json::object()}, {"window", "pet"}}}}},
      {"an answer from another thread", "__PAWVELLA_SHELL__.invoke('later', {})", {{"ok", "from a worker"}}},
      {"a dropped reply still settles", "__PAWVELLA_SHELL__.invoke('dropped', {})", {{"error", kDroppedReplyText}}},
      {"an unknown name", "__PAWVELLA_SHELL__.invoke('foo', {})", {{"error", "Command foo not found"}}},
      {"a refused shell operation", "__PAWVELLA_SHELL__.getCurrentWindow().close()",
       {{"error", "shell operation window:close is not allowed for this page"}}},
      {"a malformed shell name", "__PAWVELLA_SHELL__.invoke('plugin:window', {})",
       {{"error", "shell operation plugin:window is not known"}}},
      {"a granted query", "__PAWVELLA_SHELL__.getCurrentWindow().innerSize()", {{"ok", {{"width", 420}, {"height", 330}}}}},
      {"bad operation arguments", "__PAWVELLA_SHELL__.getCurrentWindow().setIgnoreCursorEvents === undefined ? 0 : "
       "__PAWVELLA_SHELL__.invoke('plugin:window|set_ignore_cursor_events', {ignore: 'yes'})",
       {{"error", "expected a boolean ignore"}}},
      {"the label is baked in", "__PAWVELLA_SHELL__.getCurrentWindow().label", {{"ok", "pet"}}},
      {"the global cannot be replaced", "(() => { try { window.__PAWVELLA_SHELL__ = 1; } catch (e) {} "
       "return typeof window.__PAWVELLA_SHELL__.invoke; })()", {{"ok", "function"}}},
      {"no channel global leaks", "typeof QWebChannel", {{"ok", "undefined"}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(run_in_page(pet, row.expression), row.expected);
  }
}

TEST_F(PageInterface, WindowOperationsActOnTheCallingWindow) {
  ShellWindow& settings = *app_->window("settings");
  EXPECT_EQ(run_in_page(settings, "__PAWVELLA_SHELL__.getCurrentWindow().show()"), json({{"ok", nullptr}}));
  EXPECT_TRUE(pump_until([&] { return settings.is_visible(); }));
  EXPECT_EQ(run_in_page(settings, "__PAWVELLA_SHELL__.getCurrentWindow().setSize({width: 610, height: 630})"),
            json({{"ok", nullptr}}));
  EXPECT_TRUE(pump_until([&] { return settings.size() == QSize(610, 630); }));
  EXPECT_EQ(run_in_page(settings, "__PAWVELLA_SHELL__.getCurrentWindow().hide()"), json({{"ok", nullptr}}));
  EXPECT_TRUE(pump_until([&] { return !settings.is_visible(); }));
  EXPECT_EQ(run_in_page(settings, "__PAWVELLA_SHELL__.getCurrentWindow().setSize({width: 0, height: 5})"),
            json({{"error", "the size must be positive"}}));
}

TEST_F(PageInterface, EventsReachListeningPagesAndNativeListenersWithTheirSender) {
  ShellWindow& pet = *app_->window("pet");
  ShellWindow& settings = *app_->window("settings");
  std::vector<std::string> native;
  const uint64_t id = app_->listen("hello", [&](const ShellEvent& e) { native.push_back(e.source_label + ">" + e.target); });
  run_in_page(pet, "__PAWVELLA_SHELL__.listen('hello', (e) => window.__received.push([e.payload, e.source]))");
  run_in_page(settings, "__PAWVELLA_SHELL__.emit('hello', {n: 1}).then(() => __PAWVELLA_SHELL__.emitTo('settings', 'hello', 2))");
  EXPECT_TRUE(pump_until([&] { return native.size() == 2; }));
  EXPECT_EQ(native, (std::vector<std::string>{"settings>", "settings>settings"}));
  EXPECT_EQ(run_in_page(pet, "window.__received"), json({{"ok", {{{{"n", 1}}, "settings"}}}}))
      << "the pet heard the broadcast, not the event sent to settings";
  app_->emit("hello", "from native");
  EXPECT_TRUE(pump_until([&] { return run_in_page(pet, "window.__received.length")["ok"] == 2; }));
  EXPECT_EQ(run_in_page(pet, "window.__received[1]"), json({{"ok", {"from native", nullptr}}}));
  app_->unlisten(id);
}

// A record's key order is part of what the page receives, from the back end and from another page.
TEST_F(PageInterface, EventPayloadsReachPagesInTheirKeyOrder) {
  ShellWindow& pet = *app_->window("pet");
  ShellWindow& settings = *app_->window("settings");
  run_in_page(pet, "(window.__order = [], __PAWVELLA_SHELL__.listen('order', (e) => window.__order.push(JSON.stringify(e.payload))))");
  app_->emit("order", nlohmann::ordered_json{{"zeta", 1}, {"alpha", {{"y", 2}, {"b", 3}}}});
  EXPECT_TRUE(pump_until([&] { return run_in_page(pet, "window.__order.length")["ok"] == 1; }));
  run_in_page(settings, "__PAWVELLA_SHELL__.emit('order', {mid: 1, aa: 2})");
  EXPECT_TRUE(pump_until([&] { return run_in_page(pet, "window.__order.length")["ok"] == 2; }));
  EXPECT_EQ(run_in_page(pet, "window.__order"),
            json({{"ok", {R"({"zeta":1,"alpha":{"y":2,"b":3}})", R"({"mid":1,"aa":2})"}}}));
}

TEST_F(PageInterface, PagesOfOtherOriginsCanCallNothing) {
  // A window whose page is not ours (nothing loaded: about:blank) gets every call refused.
  WindowDefinition stranger = *find_window_definition("shop");
  auto built = app_->build_window(stranger, {});
  ASSERT_TRUE(std::holds_alternative<ShellWindow*>(built));
  ShellWindow& shop = *std::get<ShellWindow*>(built);
  auto* channel = shop.findChild<PageChannel*>();
  ASSERT_NE(channel, nullptr);
  std::vector<std::pair<bool, std::string>> answers;
  QObject::connect(channel, &PageChannel::settled,
                   [&](int, bool ok, const QString& payload) { answers.emplace_back(ok, payload.toStdString()); });
  channel->call(1, "echo", "{}");
  channel->call(2, "plugin:window|show", "{}");
  channel->call(3, "plugin:event|listen", "{\"event\":\"hello\",\"handler\":1}");
  ASSERT_TRUE(pump_until([&] { return answers.size() == 3; }));
  EXPECT_EQ(answers[0], std::make_pair(false, std::string("command echo is not allowed from this page")));
  EXPECT_EQ(answers[1], std::make_pair(false, std::string("shell operation window:show is not allowed for this page")));
  EXPECT_EQ(answers[2], std::make_pair(false, std::string("shell operation event:listen is not allowed for this page")));
  EXPECT_FALSE(channel->listens_to("hello"));
  EXPECT_FALSE(shop.is_visible());
  shop.destroy_window();
}

// What the pages log through the engine: uncaught errors and warnings reach Qt's "js" category. The fixture
// page's own inline script and handler are refused by the content policy on every load; those are left out.
std::vector<std::string> g_page_log;
QMutex g_page_log_mutex;
void record_page_log(QtMsgType, const QMessageLogContext& context, const QString& text) {
  if (!context.category || std::string(context.category) != "js") return;
  if (text.contains(QStringLiteral("Content Security Policy"))) return;
  QMutexLocker lock(&g_page_log_mutex);
  g_page_log.push_back(text.toStdString());
}

// A page's calls as it unloads are answered once the window's next document has its channel up: those
// answers belong to no call of the new document, which drops them without a word.
TEST_F(PageInterface, AnswersToTheDocumentBeforeAReloadAreDroppedQuietly) {
  ShellWindow& pet = *app_->window("pet");
  ASSERT_EQ(run_in_page(pet, "addEventListener('pagehide', () => { __PAWVELLA_SHELL__.invoke('slow');"
                             " for (let i = 0; i < 20; i += 1) __PAWVELLA_SHELL__.emit('unloading', i); }), 0"),
            json({{"ok", 0}}));
  {
    QMutexLocker lock(&g_page_log_mutex);
    g_page_log.clear();
  }
  const QtMessageHandler previous = qInstallMessageHandler(record_page_log);
  pet.view()->page()->runJavaScript(QStringLiteral("window.__reloading = true; location.reload(); 0"));
  // The new document's own call is answered after every answer of the old one (one channel, in order).
  const bool answered = pump_until([&] {
    return run_in_page(pet, "window.__reloading ? 'old' : __PAWVELLA_SHELL__.invoke('echo', {n: 7}).then((r) => r.args.n)") ==
           json({{"ok", 7}});
  }, 20000ms);
  qInstallMessageHandler(previous);
  EXPECT_TRUE(answered);
  QMutexLocker lock(&g_page_log_mutex);
  EXPECT_EQ(g_page_log, std::vector<std::string>{});
}

// A right click as the user makes it (XTest, at the element's place on the screen): the editing menu inside a
// text field, wired to the page's own edit actions, and no menu elsewhere.
TEST_F(PageInterface, ARightClickShowsTheEditingMenuOnlyInATextField) {
  ShellWindow& settings = *app_->window("settings");
  ShellWindow& pet = *app_->window("pet");
  pet.hide_window();  // on top, it may cover the console
  settings.show_window();
  ASSERT_TRUE(pump_until([&] { return settings.is_focused() && settings.view()->page()->isVisible(); }));
  ASSERT_EQ(run_in_page(settings,
                        "(() => { document.body.innerHTML = '<textarea id=\"t\" style=\"position:fixed;left:20px;top:20px;"
                        "width:200px;height:60px\">帕维便签</textarea><div id=\"d\" style=\"position:fixed;left:20px;top:160px;"
                        "width:200px;height:60px\">plain</div>'; window.__right = [];"
                        " addEventListener('contextmenu', (e) => window.__right.push(e.target.id || e.target.parentElement.id));"
                        " return 0; })()"),
            json({{"ok", 0}}));
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  const auto right_click = [&](QPoint in_view) {
    const QPoint at = settings.view()->mapToGlobal(in_view);
    XTestFakeMotionEvent(display, -1, at.x(), at.y(), CurrentTime);
    XSync(display, False);
    pump_until([] { return false; }, 150ms);
    XTestFakeButtonEvent(display, 3, True, CurrentTime);
    XTestFakeButtonEvent(display, 3, False, CurrentTime);
    XSync(display, False);
  };
  const auto menu = [] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); };

  right_click({120, 190});
  EXPECT_TRUE(pump_until([&] { return run_in_page(settings, "window.__right.length") == json({{"ok", 1}}); }))
      << "the page saw the right click";
  pump_until([] { return false; }, 500ms);
  EXPECT_EQ(menu(), nullptr) << "a menu outside the text field";
  ASSERT_EQ(run_in_page(settings, "(() => { const t = document.getElementById('t'); t.focus(); t.select(); return 0; })()"),
            json({{"ok", 0}}));
  right_click({120, 50});
  ASSERT_TRUE(pump_until([&] { return run_in_page(settings, "window.__right.length") == json({{"ok", 2}}); }));
  ASSERT_TRUE(pump_until([&] { return menu() != nullptr; }, 5000ms)) << "no menu in the text field";
  // Paste follows the clipboard; the rest follow the selected text and its history.
  std::vector<std::string> items;
  for (QAction* action : menu()->actions()) {
    const std::string text = action->text().toStdString();
    items.push_back(action->isSeparator() ? "|" : text + (text == "粘贴" || action->isEnabled() ? "" : " (off)"));
  }
  EXPECT_EQ(items, (std::vector<std::string>{"撤销 (off)", "重做 (off)", "|", "剪切", "复制", "粘贴", "|", "全选"}));
  for (QAction* action : menu()->actions())
    if (action->text() == QStringLiteral("剪切")) action->trigger();
  menu()->close();
  ASSERT_TRUE(pump_until([&] { return menu() == nullptr; }));
  EXPECT_TRUE(pump_until([&] { return run_in_page(settings, "document.getElementById('t').value") == json({{"ok", ""}}); }))
      << "剪切 cuts the selected text";

  EXPECT_EQ(run_in_page(settings, "window.__right"), json({{"ok", {"d", "t"}}}));
  XCloseDisplay(display);
  settings.hide_window();
  pet.show_window();
}

}  // namespace
}  // namespace pawvella
