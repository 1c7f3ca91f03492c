#include "platform/linux/password_focus_atspi.h"

#include <atspi/atspi.h>

#include <cstdlib>

namespace pawvella {
namespace {

// Follows the focus through "object:state-changed:focused" notices on a main context of its own,
// so Qt's main loop on the default context never runs our handlers. Only roles and states are read.
class AtspiPasswordProbe final : public PasswordFocusProbe {
 public:
  ~AtspiPasswordProbe() override {
    if (listener_) {
      atspi_event_listener_deregister(listener_, "object:state-changed:focused", nullptr);
      g_object_unref(listener_);
    }
    if (focused_) g_object_unref(focused_);
    if (context_) {
      g_main_context_pop_thread_default(context_);
      g_main_context_unref(context_);
    }
  }

  bool start() override {
    // Without a session bus there is no accessibility bus either; asking would only stall.
    if (!std::getenv("DBUS_SESSION_BUS_ADDRESS")) return false;
    context_ = g_main_context_new();
    g_main_context_push_thread_default(context_);
    const int init = atspi_init();
    if (init != 0 && init != 1) return false;
    atspi_set_main_context(context_);
    listener_ = atspi_event_listener_new(&AtspiPasswordProbe::on_focus, this, nullptr);
    GError* error = nullptr;
    if (!atspi_event_listener_register(listener_, "object:state-changed:focused", &error)) {
      if (error) g_error_free(error);
      return false;
    }
    return true;
  }

  bool wait_for_focus_change(std::chrono::milliseconds timeout) override {
    moved_ = false;
    const gint64 until = g_get_monotonic_time() + gint64(timeout.count()) * 1000;
    while (!moved_) {
      const gint64 left = until - g_get_monotonic_time();
      if (left <= 0) break;
      // Wake when the time is up even if no notice comes.
      GSource* timer = g_timeout_source_new(guint((left + 999) / 1000));
      g_source_set_callback(timer, [](gpointer) -> gboolean { return G_SOURCE_REMOVE; }, nullptr, nullptr);
      g_source_attach(timer, context_);
      g_main_context_iteration(context_, TRUE);
      g_source_destroy(timer);
      g_source_unref(timer);
    }
    return moved_;
  }

  std::optional<bool> focused_is_password() override {
    if (!focused_) return false;
    GError* error = nullptr;
    const AtspiRole role = atspi_accessible_get_role(focused_, &error);
    if (error) {
      g_error_free(error);
      return std::nullopt;
    }
    if (role != ATSPI_ROLE_PASSWORD_TEXT) return false;
    AtspiStateSet* states = atspi_accessible_get_state_set(focused_);
    if (!states) return std::nullopt;
    const bool focused = atspi_state_set_contains(states, ATSPI_STATE_FOCUSED);
    g_object_unref(states);
    return focused;
  }

 private:
  static void on_focus(AtspiEvent* event, void* self_ptr) {
    auto* self = static_cast<AtspiPasswordProbe*>(self_ptr);
    if (event && event->source) {
      if (event->detail1 != 0) {
        if (self->focused_) g_object_unref(self->focused_);
        self->focused_ = ATSPI_ACCESSIBLE(g_object_ref(event->source));
        self->moved_ = true;
      } else if (self->focused_ == event->source) {
        g_object_unref(self->focused_);
        self->focused_ = nullptr;
        self->moved_ = true;
      }
    }
    if (event) g_boxed_free(atspi_event_get_type(), event);
  }

  GMainContext* context_ = nullptr;
  AtspiEventListener* listener_ = nullptr;
  AtspiAccessible* focused_ = nullptr;
  bool moved_ = false;
};

}  // namespace

std::unique_ptr<PasswordFocusProbe> make_atspi_password_probe() { return std::make_unique<AtspiPasswordProbe>(); }

}  // namespace pawvella
