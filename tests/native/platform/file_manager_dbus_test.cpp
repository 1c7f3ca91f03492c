// The file manager reveal over a private session bus: a stand-in FileManager1 records what it is sent.
#include "platform/linux/qt/file_manager_dbus.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QStringList>

#include <thread>

#include <gtest/gtest.h>

#include "system/link_opener.h"

namespace pawvella {
namespace {

class FakeFileManager final : public QDBusVirtualObject {
 public:
  QStringList uris;
  QString startup;
  QString introspect(const QString&) const override { return {}; }
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    if (message.member() != "ShowItems" || message.arguments().size() != 2) return false;
    uris = message.arguments().at(0).toStringList();
    startup = message.arguments().at(1).toString();
    connection.send(message.createReply());
    return true;
  }
};

// Runs `call` on a worker while the main thread answers the bus.
template <class Fn>
auto off_main(QCoreApplication& app, Fn call) {
  decltype(call()) result{};
  std::thread worker([&] {
    result = call();
    QMetaObject::invokeMethod(&app, [&app] { app.quit(); }, Qt::QueuedConnection);
  });
  app.exec();
  worker.join();
  return result;
}

TEST(FileManagerReveal, SendsTheExactFileUrlAndReportsAMissingService) {
  int argc = 1;
  char name[] = "file_manager_dbus_test";
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);
  QDBusConnection bus = QDBusConnection::sessionBus();
  ASSERT_TRUE(bus.isConnected()) << "run under dbus-run-session";
  auto reveal = make_dbus_file_manager_reveal();

  const auto missing = off_main(app, [&] { return reveal->show_item("file:///tmp/x"); });
  EXPECT_TRUE(missing.has_value()) << "no file manager on the bus";

  FakeFileManager manager;
  ASSERT_TRUE(bus.registerVirtualObject("/org/freedesktop/FileManager1", &manager));
  ASSERT_TRUE(bus.registerService("org.freedesktop.FileManager1"));
  const std::string url = file_url_from_path("/tmp/say \"hi\" now.txt");
  const auto answer = off_main(app, [&] { return reveal->show_item(url); });
  EXPECT_EQ(answer, std::nullopt);
  ASSERT_EQ(manager.uris.size(), 1);
  EXPECT_EQ(manager.uris[0].toStdString(), "file:///tmp/say%20%22hi%22%20now.txt");
  EXPECT_EQ(manager.startup, "");
}

}  // namespace
}  // namespace pawvella
