// The Qt menus built from the menu model: texts as shown, ids as data, submenus, and the choice.
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <gtest/gtest.h>

#include "tray/app/qt_menu.h"

namespace pawvella {
namespace {

// QApplication keeps references to argc and argv, so the count, the name and the array are static
// and live as long as the instance. Qt allows one application object per process and needs it
// before the first widget, so the tests share this instance and call the function before they
// build a QMenu.
QApplication& app() {
  static int argc = 1;
  static char name[] = "qt_menu_x11_test";
  static char* argv[] = {name, nullptr};
  static QApplication instance(argc, argv);
  return instance;
}

TEST(QtMenu, ItemsCarryTheirIdsAndAmpersandsAreShown) {
  app();
  MenuStateSnapshot s;
  s.skin = "custom:tj";
  const auto model = build_pet_context_menu(s, false, std::vector<CustomSkinEntry>{{"custom:tj", "Tom & Jerry"}});
  QMenu menu;
  std::vector<std::string> chosen;
  // The callback only records ids, so the list shows both which item was chosen and in what order.
  fill_qmenu(menu, model, [&](const std::string& id) { chosen.push_back(id); });

  const QList<QAction*> actions = menu.actions();
  ASSERT_EQ(static_cast<size_t>(actions.size()), model.size());
  EXPECT_EQ(actions[0]->text().toStdString(), "▶ 开始专注（25:00）");
  EXPECT_EQ(actions[0]->data().toString().toStdString(), "pomo_toggle");
  EXPECT_FALSE(actions[0]->isCheckable()) << "check marks are text";
  EXPECT_TRUE(actions[2]->isSeparator());

  // Starts as null so that a submenu whose text does not match stops the test at the assertion
  // instead of crashing in the loop below.
  QMenu* skins = nullptr;
  for (QAction* action : actions)
    if (action->menu() && action->text() == QStringLiteral("切换伙伴")) skins = action->menu();
  ASSERT_NE(skins, nullptr);
  QAction* custom = nullptr;
  for (QAction* action : skins->actions())
    if (action->data().toString() == QStringLiteral("custom_skin:custom:tj")) custom = action;
  ASSERT_NE(custom, nullptr);
  EXPECT_EQ(custom->text().toStdString(), "✓ Tom && Jerry（定制）") << "a doubled & shows one & instead of a mnemonic";
  // trigger() runs the same path as a click. An item inside a submenu must reach the callback
  // given for the top menu, just as the last top-level item does.
  custom->trigger();
  actions.back()->trigger();
  EXPECT_EQ(chosen, (std::vector<std::string>{"custom_skin:custom:tj", "quit"}));
}

TEST(QtMenu, DisabledItemsStayDisabled) {
  app();
  TrayInputs in;
  in.elevated = true;
  QMenu menu;
  fill_qmenu(menu, build_tray_menu(in), [](const std::string&) {});
  QMenu* more = nullptr;
  for (QAction* action : menu.actions())
    if (action->menu()) more = action->menu();
  ASSERT_NE(more, nullptr);
  // Read with at(), which throws for an absent id, so a missing item cannot pass as a disabled
  // one.
  std::map<std::string, bool> enabled;
  for (QAction* action : more->actions()) enabled[action->data().toString().toStdString()] = action->isEnabled();
  EXPECT_FALSE(enabled.at("admin_status_info"));
  EXPECT_FALSE(enabled.at("toggle_autostart")) << "autostart not supported in these inputs";
  EXPECT_TRUE(enabled.at("open_website"));
}

}  // namespace
}  // namespace pawvella
