// The page interface: the injected global object and its native end on the web channel.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <map>
#include <string>

#include "shell/app_handle.h"
#include "shell/shell_event.h"

class QWebEnginePage;

namespace pawvella {

struct PermissionTable;

// The injected script with the window label baked in.
QString page_interface_script(const std::string& label);

// One per page; the web channel publishes it to the page as "pawvella". Every call is checked
// against the page's origin and the permission table before it goes anywhere.
class PageChannel final : public QObject {
  Q_OBJECT

 public:
  PageChannel(const AppHandle& app, ShellWindow& window, const PermissionTable& permissions);
  ~PageChannel() override;

  // A call from the page: its id, the command name and the arguments as JSON text.
  Q_INVOKABLE void call(int id, const QString& command, const QString& args_json);

  // Hands an event to the page when it listens for that name.
  void deliver(const ShellEvent& event);
  bool listens_to(const std::string& event) const;

 Q_SIGNALS:
  void settled(int id, bool ok, const QString& payload);
  void delivered(const QString& event_json);

 private:
  void answer(int id, bool ok, const std::string& payload);
  void reset_document();

  AppHandle app_;
  QPointer<ShellWindow> window_;
  const PermissionTable& permissions_;
  uint64_t generation_ = 0;  // bumped per document, so answers to an old document are dropped
  std::map<int64_t, std::string> listeners_;  // handler id -> event name
};

// Publishes the page interface on the window's page: the channel, the injected script and the
// event sink. Must run before the page loads.
void attach_page_interface(const AppHandle& app, ShellWindow& window, const PermissionTable& permissions);

}  // namespace pawvella
