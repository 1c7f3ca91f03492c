// Suspension of a hidden web view on the real engine: frozen while hidden, active again when shown.
#include <QWebEnginePage>
#include <QWebEngineView>
#include <gtest/gtest.h>

#include "platform/linux/window_system_linux.h"
#include "shell/shell_window.h"
#include "test_app.h"
#include "window_ctl/app_host.h"
#include "window_ctl/webview_suspend.h"

namespace pawvella {
namespace {

using testing_support::pump_until;
using Lifecycle = QWebEnginePage::LifecycleState;

TEST(WebviewSuspendX11, HiddenFreezesShownResumesAndAHideShowInOneTurnNeverFreezes) {
  AppHandle* app = testing_support::start_test_app("pawvella-suspend");
  const WindowDefinition* definition = find_window_definition("settings");
  ASSERT_NE(definition, nullptr);
  auto built = app->build_window(*definition, WebviewOptions{"about:blank"});
  ASSERT_TRUE(std::holds_alternative<ShellWindow*>(built));
  ShellWindow* window = std::get<ShellWindow*>(built);
  QWebEnginePage* page = window->view()->page();
  std::vector<Lifecycle> states;
  QObject::connect(page, &QWebEnginePage::lifecycleStateChanged, [&](Lifecycle s) { states.push_back(s); });
  auto host = make_app_window_ctl_host(*app, linux_window_system_factory());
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

}  // namespace
}  // namespace pawvella
