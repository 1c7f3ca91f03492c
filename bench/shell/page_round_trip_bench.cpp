// Round trip of a trivial command, page -> back end -> page, through the real page interface (gate,
// command handler, reply to the main thread), against a bare web channel echo measured in the same run.
#include <QApplication>
#include <QFile>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <thread>

#include "manifest/embedded_assets.h"
#include "shell/app_handle.h"
#include "shell/engine_environment.h"
#include "shell/page_scheme.h"

namespace pawvella {

// The baseline: one object on a plain web channel that answers its argument.
class BareEcho final : public QObject {
  Q_OBJECT

 public:
  // Q_INVOKABLE is what makes this callable from the page: the channel sends the return value back
  // as the answer to the call.
  Q_INVOKABLE QString echo(const QString& text) { return text; }
};

namespace {

using namespace std::chrono_literals;

constexpr int kWarmUp = 200;
constexpr int kRounds = 1000;
// performance.now() is coarse in a page (0.1 ms): each sample is one group of calls, per call.
constexpr int kGroup = 10;

// Keeps the Qt event loop turning while it waits, because script results and channel replies are
// delivered through this thread's loop; a plain sleep would hold back the very answer being waited
// for.
template <class Pred>
bool pump_until(Pred pred, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (pred()) return true;
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  // A last check, since the final slice of events may have made the condition true just as the
  // time ran out.
  return pred();
}

// Runs a loop script that leaves its durations (ms) as JSON text in window.__bench, and reads them.
std::vector<double> measure(QWebEnginePage* page, const std::string& one_call) {
  // The async function is started but not awaited: the trailing 0 is the script's own value, and
  // the durations show up later in window.__bench. Clearing that first keeps an older result from
  // being read as this one. After 200 untimed calls come 1000 samples of 10 calls, so 10,000 timed
  // calls, each awaited before the next starts.
  const std::string script = "window.__bench = undefined; (async () => { const call = " + one_call +
                             "; for (let i = 0; i < " + std::to_string(kWarmUp) +
                             "; i++) await call(); const d = []; for (let i = 0; i < " + std::to_string(kRounds) +
                             "; i++) { const t = performance.now(); for (let k = 0; k < " + std::to_string(kGroup) +
                             "; k++) await call(); d.push((performance.now() - t) / " + std::to_string(kGroup) + "); }"
                             " window.__bench = JSON.stringify(d); })(); 0";
  page->runJavaScript(QString::fromStdString(script));
  std::string text;
  pump_until(
      [&] {
        // runJavaScript answers through a callback, so each poll pumps events until its own answer
        // is in, and only then can the outer wait judge the text.
        bool done = false;
        page->runJavaScript(QStringLiteral("window.__bench ?? null"), [&](const QVariant& v) {
          if (v.isValid() && !v.isNull()) text = v.toString().toStdString();
          done = true;
        });
        pump_until([&] { return done; }, 2000ms);
        return !text.empty();
      },
      120s);
  // Still empty means the loop did not finish within the 120 s; run() checks for the empty vector
  // and reports it.
  if (text.empty()) return {};
  return nlohmann::json::parse(text).get<std::vector<double>>();
}

// Waits until the page at an address of ours has finished loading.
bool wait_loaded(QWebEnginePage* page) {
  return pump_until(
      [&] {
        bool done = false, loaded = false;
        // The protocol is tested as well because the blank document a page starts with can also be
        // complete.
        page->runJavaScript(QStringLiteral("document.readyState === 'complete' && location.protocol === 'pawvella:'"),
                            [&](const QVariant& v) {
                              loaded = v.toBool();
                              done = true;
                            });
        pump_until([&] { return done; }, 2000ms);
        return loaded;
      },
      30s);
}

// Takes a copy, so sorting leaves the caller's samples in order. The index is rounded down: with
// 1000 samples, 0.5 gives 499.5 and picks index 499, and 0.99 gives 989.01 and picks 989. The
// vector must not be empty, since size() - 1 would wrap around; run() rules that out first.
double quantile(std::vector<double> values, double q) {
  std::sort(values.begin(), values.end());
  return values[static_cast<size_t>(q * static_cast<double>(values.size() - 1))];
}

QString resource_text(const char* name) {
  QFile file(QString::fromLatin1(name));
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

int run(int argc, char** argv) {
  // The process id keeps runs at the same time apart. Home, data and cache all lie below this one
  // folder, so a single remove_all at the end takes them together.
  const auto home = std::filesystem::temp_directory_path() / ("pawvella-bench-" + std::to_string(getpid()));
  Environment env = Environment::from_process();
  env.home = home.string();
  env.xdg_data_home = (home / "data").string();
  env.xdg_cache_home = (home / "cache").string();
  auto context = build_manifest_context(app_identity().version);
  AppHandle app = AppHandle::create(std::get<ManifestContext>(context), env);
  prepare_engine_environment(env);
  // Qt WebEngine accepts custom schemes only before the application object exists, so this has to
  // stay ahead of start_gui.
  register_page_scheme();
  app.start_gui(argc, argv);
  install_page_scheme(app.profile(), asset_page_source(AssetStore(fixture_assets()), security_policy()));
  // Answers at once with null, so the measured time is the transport and not the work of a
  // command. Returning false leaves other commands unhandled here.
  app.set_invoke_handler([](Invocation& call) {
    if (call.command != "bench_noop") return false;
    call.reply.resolve_json("null");
    return true;
  });

  WebviewOptions options;
  options.url = page_url("desktop.html");
  auto built = app.build_window(*find_window_definition("pet"), options);
  if (!std::holds_alternative<ShellWindow*>(built)) {
    std::fprintf(stderr, "cannot build the pet window\n");
    return 1;
  }
  QWebEnginePage* shell_page = std::get<ShellWindow*>(built)->view()->page();

  auto bare_view = std::make_unique<QWebEngineView>();
  // Shares the shell page's profile, so the page scheme installed on it serves this page too. The
  // view is the parent and deletes the page with itself.
  auto* bare_page = new QWebEnginePage(app.profile(), bare_view.get());
  bare_view->setPage(bare_page);
  BareEcho echo;
  auto* channel = new QWebChannel(bare_page);
  channel->registerObject(QStringLiteral("bare"), &echo);
  bare_page->setWebChannel(channel);
  QWebEngineScript client;
  // The client must run before the page's own scripts and in the main world, where measure()'s
  // scripts also run; in an isolated world they would not see window.__bare.
  client.setInjectionPoint(QWebEngineScript::DocumentCreation);
  client.setWorldId(QWebEngineScript::MainWorld);
  client.setSourceCode(resource_text(":/qtwebchannel/qwebchannel.js") +
                       QStringLiteral("\nwindow.__bare = new Promise((resolve) => new QWebChannel(qt.webChannelTransport,"
                                      " (c) => resolve(c.objects.bare)));"));
  bare_page->scripts().insert(client);
  bare_page->load(QUrl(QString::fromStdString(page_url("bridge-probe.html"))));
  bare_view->resize(200, 200);
  bare_view->show();

  if (!wait_loaded(shell_page) || !wait_loaded(bare_page)) {
    std::fprintf(stderr, "the bench pages did not load\n");
    return 1;
  }
  const auto shell_times = measure(shell_page, "() => window.__PAWVELLA_SHELL__.invoke('bench_noop', {})");
  // The outer function captures the promise once. Each call then waits on the already resolved
  // promise, sends '{}' and finishes when the channel passes the echoed text to resolve.
  const auto bare_times = measure(
      bare_page, "((o) => () => o.then((bare) => new Promise((resolve) => bare.echo('{}', resolve))))(window.__bare)");
  if (shell_times.empty() || bare_times.empty()) {
    std::fprintf(stderr, "a measurement did not finish\n");
    return 1;
  }
  const double shell_median = quantile(shell_times, 0.5), shell_p99 = quantile(shell_times, 0.99);
  const double bare_median = quantile(bare_times, 0.5), bare_p99 = quantile(bare_times, 0.99);
  std::printf("page round trip per call, %d samples of %d calls (ms)\n", kRounds, kGroup);
  std::printf("  invoke through the page interface: median %.3f  p99 %.3f\n", shell_median, shell_p99);
  std::printf("  bare web channel echo (baseline):  median %.3f  p99 %.3f\n", bare_median, bare_p99);
  std::printf("  ratio to baseline: median %.2fx  p99 %.2fx\n", shell_median / bare_median, shell_p99 / bare_p99);
  std::fflush(stdout);
  bare_view.reset();  // its page must go before the profile does
  app.request_exit(0);
  app.run({});
  std::filesystem::remove_all(home);
  return 0;
}

}  // namespace
}  // namespace pawvella

int main(int argc, char** argv) { return pawvella::run(argc, argv); }

#include "page_round_trip_bench.moc"
