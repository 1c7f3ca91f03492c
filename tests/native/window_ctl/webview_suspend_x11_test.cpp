// Suspension of a hidden web view on the real engine: frozen while hidden, active again when shown.
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <gtest/gtest.h>
#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "platform/linux/window_system_linux.h"
#include "shell/shell_window.h"
#include "test_app.h"
#include "window_ctl/app_host.h"
#include "window_ctl/webview_suspend.h"

namespace pawvella {
namespace {

using testing_support::pump_until;
using Lifecycle = QWebEnginePage::LifecycleState;

// Drives real web views in one test app and checks when a hidden page freezes and when it becomes
// active again. The suite shares the app and a window host; each test builds its own window by
// label, records the page's lifecycle changes through a Qt signal, then hides or shows the window
// and calls the suspend or resume side with the same label. Results arrive through the event loop,
// so the tests pump it until a condition holds or a fixed wait has passed.
class WebviewSuspendX11 : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    app_ = testing_support::start_test_app("pawvella-suspend");
    // Installed before a test builds a window, so that the card page has an answer when it is
    // requested. Only /card.html gets a page; another path gives nullopt.
    install_page_scheme(app_->profile(), [](const QUrl& url) -> std::optional<PageResponse> {
      if (url.path() != QLatin1String("/card.html")) return std::nullopt;
      return PageResponse{"<!doctype html><title>card</title><p>a card</p>", "text/html"};
    });
    host_ = make_app_window_ctl_host(*app_, linux_window_system_factory());
  }
  static void TearDownTestSuite() {
    // The host was made from *app_, so this reference to it is dropped before the app ends.
    host_.reset();
    testing_support::end_test_app(app_);
  }
  // A window of `label` that starts loading the card page and is never shown, with its page's load
  // result and lifecycle changes.
  struct LoadingCard {
    ShellWindow* window = nullptr;
    QWebEnginePage* page = nullptr;
    // The signal handlers hold their own copies of these pointers, so they can still write after
    // the card is returned or destroyed. A false here means either that the load has not ended or
    // that it failed.
    std::shared_ptr<bool> loaded = std::make_shared<bool>(false);
    std::shared_ptr<std::vector<Lifecycle>> states = std::make_shared<std::vector<Lifecycle>>();
  };
  // Returns a card with a null window when the build gives no ShellWindow, so callers assert on
  // the window before they touch the page. The label must name a known definition, since the
  // lookup result is dereferenced at once.
  static LoadingCard hidden_card_window(const char* label) {
    LoadingCard card;
    auto built = app_->build_window(*find_window_definition(label), WebviewOptions{page_url("card.html")});
    if (!std::holds_alternative<ShellWindow*>(built)) return card;
    card.window = std::get<ShellWindow*>(built);
    card.page = card.window->view()->page();
    QObject::connect(card.page, &QWebEnginePage::loadFinished, [loaded = card.loaded](bool ok) { *loaded = ok; });
    QObject::connect(card.page, &QWebEnginePage::lifecycleStateChanged,
                     [states = card.states](Lifecycle s) { states->push_back(s); });
    return card;
  }
  static AppHandle* app_;
  static std::shared_ptr<WindowCtlHost> host_;
};
AppHandle* WebviewSuspendX11::app_ = nullptr;
std::shared_ptr<WindowCtlHost> WebviewSuspendX11::host_;

TEST_F(WebviewSuspendX11, HiddenFreezesShownResumesAndAHideShowInOneTurnNeverFreezes) {
  const WindowDefinition* definition = find_window_definition("settings");
  ASSERT_NE(definition, nullptr);
  auto built = app_->build_window(*definition, WebviewOptions{"about:blank"});
  ASSERT_TRUE(std::holds_alternative<ShellWindow*>(built));
  ShellWindow* window = std::get<ShellWindow*>(built);
  QWebEnginePage* page = window->view()->page();
  std::vector<Lifecycle> states;
  QObject::connect(page, &QWebEnginePage::lifecycleStateChanged, [&](Lifecycle s) { states.push_back(s); });
  window->show_window();
  // Waits until the page is really visible, so that the hide below is a change from shown to
  // hidden.
  ASSERT_TRUE(pump_until([&] { return page->isVisible(); }));

  window->hide_window();
  schedule_webview_suspend(*host_, "settings");
  EXPECT_TRUE(pump_until([&] { return page->lifecycleState() == Lifecycle::Frozen; }));
  window->show_window();
  resume_window_webview(*host_, "settings");
  EXPECT_TRUE(pump_until([&] { return page->lifecycleState() == Lifecycle::Active && page->isVisible(); }));

  // Drops the Frozen entry of the first round, so the count below covers only the quick hide and
  // show.
  states.clear();
  // These four calls run with no pumping between them, so the window is shown and resumed again
  // before the test lets the event loop turn.
  window->hide_window();
  schedule_webview_suspend(*host_, "settings");
  window->show_window();
  resume_window_webview(*host_, "settings");
  // The condition is never true, so this pumps for the whole 500 ms and gives a late freeze time
  // to appear.
  pump_until([] { return false; }, std::chrono::milliseconds(500));
  // The recorded changes also catch a short freeze that was undone again, which the final state
  // alone would miss.
  EXPECT_EQ(std::count(states.begin(), states.end(), Lifecycle::Frozen), 0);
  EXPECT_EQ(page->lifecycleState(), Lifecycle::Active);
}

// A prewarmed window is hidden and suspended as soon as it is built, while its page still loads: the
// load must end before the freeze, or the page stays empty until it is shown.
TEST_F(WebviewSuspendX11, APageSuspendedWhileItLoadsFinishesTheLoadThenFreezes) {
  const LoadingCard card = hidden_card_window("sticky-2");
  ASSERT_NE(card.window, nullptr);
  schedule_webview_suspend(*host_, "sticky-2");
  EXPECT_TRUE(pump_until([&] { return *card.loaded && card.page->lifecycleState() == Lifecycle::Frozen; }))
      << "loaded " << *card.loaded << ", state " << static_cast<int>(card.page->lifecycleState());
  // The title comes from the page's own HTML, so it shows that the document arrived before the
  // freeze.
  EXPECT_EQ(card.page->title().toStdString(), "card");

  card.window->show_window();
  resume_window_webview(*host_, "sticky-2");
  EXPECT_TRUE(pump_until([&] { return card.page->lifecycleState() == Lifecycle::Active && card.page->isVisible(); }));
}

TEST_F(WebviewSuspendX11, AResumeBeforeTheLoadEndsDropsTheWaitingFreeze) {
  const LoadingCard card = hidden_card_window("sticky-3");
  ASSERT_NE(card.window, nullptr);
  EXPECT_FALSE(host_->set_webview_frozen("sticky-3", true));  // still loading: waits for the load
  // Unlike the waiting freeze, the resume reports true at once; it must also cancel that freeze,
  // or the page would freeze when the load ends.
  EXPECT_TRUE(host_->set_webview_frozen("sticky-3", false));
  ASSERT_TRUE(pump_until([&] { return *card.loaded; }));
  // Pumps on for 300 ms after the load, the moment at which a freeze left waiting would take
  // effect.
  pump_until([] { return false; }, std::chrono::milliseconds(300));
  EXPECT_EQ(std::count(card.states->begin(), card.states->end(), Lifecycle::Frozen), 0);
  EXPECT_EQ(card.page->lifecycleState(), Lifecycle::Active);
}

}  // namespace
}  // namespace pawvella
