#include "tray/app/qt_menu.h"

#include <QAction>
#include <QMenu>

namespace pawvella {

void fill_qmenu(QMenu& menu, const std::vector<MenuEntry>& entries, const std::function<void(const std::string&)>& choose) {
  for (const MenuEntry& entry : entries) {
    const QString text = QString::fromStdString(entry.text).replace(QLatin1Char('&'), QLatin1String("&&"));
    switch (entry.kind) {
      case MenuEntry::Kind::kSeparator:
        menu.addSeparator();
        break;
      case MenuEntry::Kind::kSubmenu: {
        QMenu* sub = menu.addMenu(text);
        sub->setEnabled(entry.enabled);
        fill_qmenu(*sub, entry.children, choose);
        break;
      }
      case MenuEntry::Kind::kItem: {
        QAction* action = menu.addAction(text);
        action->setData(QString::fromStdString(entry.id));
        action->setEnabled(entry.enabled);
        QObject::connect(action, &QAction::triggered, action, [choose, id = entry.id] { choose(id); });
        break;
      }
    }
  }
}

}  // namespace pawvella
