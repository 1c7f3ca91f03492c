/*
 * Asks the desktop's file manager over D-Bus to show one file, returning empty on success and an
 * error text otherwise.
 */
#include "platform/linux/qt/file_manager_dbus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QStringList>

namespace pawvella {
namespace {

constexpr int kCallTimeoutMs = 3000;

class DbusFileManagerReveal final : public FileManagerReveal {
 public:
  std::optional<std::string> show_item(const std::string& file_url) override {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return std::string("no session bus");
    QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                                       "org.freedesktop.FileManager1", "ShowItems");
    // ShowItems takes a list of URIs and a startup ID, so the single URL travels in a one-entry
    // list.
    call << QStringList{QString::fromStdString(file_url)} << QString();
    // Blocks the calling thread for up to 3000 ms; a timeout comes back as an error message too.
    const QDBusMessage reply = bus.call(call, QDBus::Block, kCallTimeoutMs);
    if (reply.type() == QDBusMessage::ErrorMessage) return reply.errorMessage().toStdString();
    return std::nullopt;
  }
};

}  // namespace

std::shared_ptr<FileManagerReveal> make_dbus_file_manager_reveal() { return std::make_shared<DbusFileManagerReveal>(); }

}  // namespace pawvella
