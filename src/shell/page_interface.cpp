#include "shell/page_interface.h"

#include <QFile>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>

#include "shell/permission_gate.h"
#include "shell/shell_operations.h"
#include "shell/shell_window.h"
#include "util/json_strict.h"
#include "util/log.h"

namespace pawvella {
namespace {

// Page payloads as the parser of page arguments takes them: repeated keys keep the last, as JSON.parse does.
const StrictJsonLimits kPagePayloadLimits{32 * 1024 * 1024, 512, true};

using json = nlohmann::json;

constexpr const char* kInterfaceResource = ":/pawvella/page_interface.js";
constexpr const char* kWebChannelResource = ":/qtwebchannel/qwebchannel.js";
constexpr const char* kChannelObjectName = "pawvella";
// The extension whose operations its handler answers (the process operations are the shell's own).
constexpr std::string_view kUpdaterExtension = "updater";

QString read_resource(const char* name) {
  QFile file(QString::fromLatin1(name));
  if (!file.open(QIODevice::ReadOnly)) {
    log_line(std::string("the page interface resource ") + name + " is missing");
    return {};
  }
  return QString::fromUtf8(file.readAll());
}

std::string dump(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

// A text argument, or none.
std::optional<std::string> text_arg(const json& args, const char* key) {
  const auto it = args.find(key);
  if (it == args.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

}  // namespace

QString page_interface_script(const std::string& label) {
  static const QString interface_text = read_resource(kInterfaceResource);
  static const QString channel_text = read_resource(kWebChannelResource);
  QString script = interface_text;
  script.replace(QStringLiteral("/*@PAWVELLA_LABEL@*/ ''"), QString::fromStdString(dump(json(label))));
  script.replace(QStringLiteral("/*@PAWVELLA_WEBCHANNEL@*/"), channel_text);
  return script;
}

PageChannel::PageChannel(const AppHandle& app, ShellWindow& window, const PermissionTable& permissions)
    : QObject(&window), app_(app), window_(&window), permissions_(permissions) {
  connect(window.view()->page(), &QWebEnginePage::loadStarted, this, &PageChannel::reset_document);
}

PageChannel::~PageChannel() = default;

void PageChannel::reset_document() {
  ++generation_;
  listeners_.clear();
}

void PageChannel::answer(int id, bool ok, const std::string& payload) {
  Q_EMIT settled(id, ok, QString::fromStdString(payload));
}

bool PageChannel::listens_to(const std::string& event) const {
  for (const auto& [id, name] : listeners_)
    if (name == event) return true;
  return false;
}

void PageChannel::deliver(const ShellEvent& event) {
  if (!listens_to(event.name)) return;
  const nlohmann::ordered_json message = {
      {"event", event.name}, {"id", event.id}, {"payload", event.payload},
      {"source", event.source_label.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(event.source_label)}};
  Q_EMIT delivered(QString::fromStdString(message.dump(-1, ' ', false, json::error_handler_t::replace)));
}

void PageChannel::call(int id, const QString& command_text, const QString& args_text) {
  if (!window_) return;
  ShellWindow& window = *window_;
  const std::string command = command_text.toStdString();
  const std::string label = window.label();
  if (auto refused = gate_page_call(permissions_, command, label, window.view()->page()->url())) {
    answer(id, false, *refused);
    return;
  }

  // A reply that may come from any thread; it reaches this document only.
  const auto later_reply = [this, id] {
    const uint64_t generation = generation_;
    QPointer<PageChannel> self(this);
    AppHandle app = app_;
    return InvokeReply([app, self, generation, id](bool ok, std::string payload) {
      app.run_on_main([self, generation, id, ok, payload = std::move(payload)] {
        if (PageChannel* target = self.data(); target != nullptr && target->generation_ == generation)
          target->answer(id, ok, payload);
      });
    });
  };
  const auto key = shell_operation_key(command);
  if (!key) {
    // Own commands go to the command handler with their arguments as the page sent them.
    app_.invoke(Invocation{command, args_text.toStdString(), false, label, later_reply()});
    return;
  }

  json args = json::parse(args_text.toStdString(), nullptr, false);
  if (args.is_discarded() || !args.is_object()) {
    answer(id, false, "the arguments of " + command + " are not a JSON object");
    return;
  }
  const std::string module = key->substr(0, key->find(':'));
  if (module == kUpdaterExtension) {
    const ExtensionHandler handler = app_.extension(module);
    if (!handler) {
      log_line("no handler is registered for the " + module + " extension; " + *key + " is refused");
      answer(id, false, not_supported_text(*key));
      return;
    }
    handler(key->substr(module.size() + 1), args, later_reply());
    return;
  }
  ShellOperationResult result = std::string();
  if (*key == "event:listen") {
    const auto event = text_arg(args, "event");
    const auto handler = args.find("handler");
    if (!event || handler == args.end() || !handler->is_number_integer()) {
      result = std::string("expected an event name and a handler id");
    } else {
      listeners_[handler->get<int64_t>()] = *event;
      result = json(handler->get<int64_t>());
    }
  } else if (*key == "event:unlisten") {
    const auto handler = args.find("eventId");
    if (handler != args.end() && handler->is_number_integer()) listeners_.erase(handler->get<int64_t>());
    result = json(nullptr);
  } else if (*key == "event:emit" || *key == "event:emit_to") {
    const auto event = text_arg(args, "event");
    const auto target = text_arg(args, "target");
    // A page's payload reaches the other pages in the order it was written.
    nlohmann::ordered_json payload = nullptr;
    if (auto ordered = parse_ordered_json_strict(args_text.toStdString(), kPagePayloadLimits);
        std::holds_alternative<nlohmann::ordered_json>(ordered)) {
      auto& whole = std::get<nlohmann::ordered_json>(ordered);
      if (whole.contains("payload")) payload = std::move(whole["payload"]);
    }
    if (!event || event->empty()) {
      result = std::string("expected an event name");
    } else if (*key == "event:emit") {
      app_.emit(*event, payload, label);
      result = json(nullptr);
    } else if (!target) {
      result = std::string("expected a target window label");
    } else {
      app_.emit_to(*target, *event, payload, label);
      result = json(nullptr);
    }
  } else if (*key == "process:exit") {
    const auto code = args.find("code");
    if (code != args.end() && !code->is_number_integer()) {
      result = std::string("expected an integer exit code");
    } else {
      app_.request_exit(code == args.end() ? 0 : code->get<int>());
      result = json(nullptr);
    }
  } else if (*key == "process:restart") {
    app_.restart();
    result = json(nullptr);
  } else if (key->rfind("window:", 0) == 0) {
    result = run_window_operation(app_, window, *key, args);
  } else {
    result = not_supported_text(*key);
  }
  if (auto* error = std::get_if<std::string>(&result))
    answer(id, false, *error);
  else
    answer(id, true, dump(std::get<json>(result)));
}

void attach_page_interface(const AppHandle& app, ShellWindow& window, const PermissionTable& permissions) {
  QWebEnginePage* page = window.view()->page();
  auto* channel = new QWebChannel(page);
  auto* endpoint = new PageChannel(app, window, permissions);
  channel->registerObject(QString::fromLatin1(kChannelObjectName), endpoint);
  page->setWebChannel(channel, QWebEngineScript::MainWorld);

  QWebEngineScript script;
  script.setName(QStringLiteral("pawvella-page-interface"));
  script.setInjectionPoint(QWebEngineScript::DocumentCreation);
  script.setWorldId(QWebEngineScript::MainWorld);
  script.setRunsOnSubFrames(false);
  script.setSourceCode(page_interface_script(window.label()));
  page->scripts().insert(script);

  QPointer<PageChannel> target(endpoint);
  window.set_page_event_sink([target](const ShellEvent& event) {
    if (target) target->deliver(event);
  });
}

}  // namespace pawvella
