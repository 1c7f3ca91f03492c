// Suspension of a hidden web view on the real engine: frozen while hidden, active again when shown.
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <gtest/gtest.h>
#include <algorithm>
#include <memory>
#include <optional>

#include "platform/linux/window_system_linux.h"
#include "shell/shell_window.h"
#include "test_app.h"
#include "window_ctl/app_host.h"
#include "window_ctl/webview_suspend.h"

namespace pawvella {
namespace {

using testing_support::pump_until;
using Lifecycle = QWebEnginePage::LifecycleState;

class WebviewSuspendX11 : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    app_ = testing_support::start_test_app("pawvella-suspend");
    install_page_scheme(app_->profile(), [](const QUrl& url) -> std::optional<PageResponse> {
      if (url.path() != QLatin1String("/card.html")) return std::nullopt;
      return PageResponse{"<!doctype html><title>card</title><p>a card</p>", "text/html"};
    });
    host_ = make_app_window_ctl_host(*app_, linux_window_system_factory());
  }
  // A window of `label` that starts loading the card page and is never shown.
  static ShellWindow* hidden_card_window(const char* label) {
    auto built = app_->build_window(*find_window_definition(label), WebviewOptions{page_url("card.html")});
    return std::holds_alternative<ShellWindow*>(built) ? std::get<ShellWindow*>(built) : nullptr;
  }
  static AppHandle* app_;
  static std::shared_ptr<WindowCtlHost> host_;
};
AppHandle* WebviewSuspendX11::app_ = nullptr;
std::shared_ptr<WindowCtlHost> WebviewSuspendX11::host_;

TEST_F(WebviewSuspendX11, HiddenFreezesShownResumesAndAHideShowInOneTurnNeverFreezes) {
  AppHandle* app = app_;
  const WindowDefinition* definition = find_window_definition("settings");
  ASSERT_NE(definition, nullptr);
  auto built = app->build_window(*definition, WebviewOptions{"about:blank"});
  ASSERT_TRUE(std::holds_alternative<ShellWindow*>(built));
  ShellWindow* window = std::get<ShellWindow*>(built);
  QWebEnginePage* page = window->view()->page();
  std::vector<Lifecycle> states;
  QObject::connect(page, &QWebEnginePage::lifecycleStateChanged, [&](Lifecycle s) { states.push_back(s); });
  WindowCtlHost* host = host_.get();
  window->show_window();
  ASSERT_TRUE(pump_until([&] { return page->isVisible(); }));

  window->hide_window();
  schedule_webview_suspend(*host, "settings");
  EXPECT_TRUE(pump_until([&] { return page->lifecycleState() == Lifecycle::Frozen; }));
  window->show_window();
  resume_window_webview(*host, "settings");
  EXPECT_TRUE(pump_until([&] { return page->lifecycleState() == Lifecycle::Active && page->isVisible(); }));

  states.clear();
  window->hide_window();
  schedule_webview_suspend(*host, "settings");
  window->show_window();
  resume_window_webview(*host, "settings");
  pump_until([] { return false; }, std::chrono::milliseconds(500));
  EXPECT_EQ(std::count(states.begin(), states.end(), Lifecycle::Frozen), 0);
  EXPECT_EQ(page->lifecycleState(), Lifecycle::Active);
}

// A prewarmed window is hidden and suspended as soon as it is built, while its page still loads: the
// load must end before the freeze, or the page stays empty until it is shown.
TEST_F(WebviewSuspendX11, APageSuspendedWhileItLoadsFinishesTheLoadThenFreezes) {
  ShellWindow* window = hidden_card_window("sticky-2");
  ASSERT_NE(window, nullptr);
  QWebEnginePage* page = window->view()->page();
  bool loaded = false;
  QObject::connect(page, &QWebEnginePage::loadFinished, [&](bool ok) { loaded = ok; });
  schedule_webview_suspend(*host_, "sticky-2");
  EXPECT_TRUE(pump_until([&] { return loaded && page->lifecycleState() == Lifecycle::Frozen; }))
      << "loaded " << loaded << ", state " << static_cast<int>(page->lifecycleState());
  EXPECT_EQ(page->title().toStdString(), "card");

  window->show_window();
  resume_window_webview(*host_, "sticky-2");
  EXPECT_TRUE(pump_until([&] { return page->lifecycleState() == Lifecycle::Active && page->isVisible(); }));
}

TEST_F(WebviewSuspendX11, AResumeBeforeTheLoadEndsDropsTheWaitingFreeze) {
  ShellWindow* window = hidden_card_window("sticky-3");
  ASSERT_NE(window, nullptr);
  QWebEnginePage* page = window->view()->page();
  bool loaded = false;
  QObject::connect(page, &QWebEnginePage::loadFinished, [&](bool ok) { loaded = ok; });
  std::vector<Lifecycle> states;
  QObject::connect(page, &QWebEnginePage::lifecycleStateChanged, [&](Lifecycle s) { states.push_back(s); });
  EXPECT_FALSE(host_->set_webview_frozen("sticky-3", true));  // still loading: waits for the load
  EXPECT_TRUE(host_->set_webview_frozen("sticky-3", false));
  ASSERT_TRUE(pump_until([&] { return loaded; }));
  pump_until([] { return false; }, std::chrono::milliseconds(300));
  EXPECT_EQ(std::count(states.begin(), states.end(), Lifecycle::Frozen), 0);
  EXPECT_EQ(page->lifecycleState(), Lifecycle::Active);
}

}  // namespace
}  // namespace pawvella
