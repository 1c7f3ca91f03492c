/*
 * Opens, hides and closes secondary windows through a WindowsHost and keeps the shared open flags
 * in step. The settings and shop openers go through one lazy builder, which reuses a live window
 * or creates one; they then attach an event handler to a new window, set its flag, announce the
 * record and raise the window. Window events come back to those handlers, which suspend or resume
 * the web view and clear the flag on destruction. Delayed work sits in deadline slots with a
 * generation number, and raising the counter turns an older deadline into a no-op when run_due
 * delivers it.
 */
#include "tray/core/secondary_windows.h"

#include <cctype>

#include "util/utf8_text.h"

namespace pawvella {
namespace {

using Json = nlohmann::ordered_json;

constexpr auto kClosePoll = std::chrono::milliseconds(20);

bool unreserved(unsigned char c) { return std::isalnum(c) || c == '.' || c == '_' || c == '~' || c == '-'; }

std::string percent_encode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  // The unsigned loop variable keeps the shift and the table index non-negative for bytes above
  // 127. Each byte is encoded by itself, high digit first: a space (0x20) becomes %20, and a
  // two-byte UTF-8 character becomes two escapes.
  for (const unsigned char c : text) {
    if (unreserved(c)) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// An address with a scheme ("https:") or a network path ("//host") is not one of our pages.
bool application_relative(const std::string& url) {
  if (url.starts_with("//")) return false;
  const size_t colon = url.find(':');
  return colon == std::string::npos || colon > url.find_first_of("/?#");
}

Json request_state() { return Json{{"action", "request_state"}}; }

}  // namespace

std::string_view webview_mode_name(WebviewMode mode) {
  switch (mode) {
    case WebviewMode::kSharedPetEnv: return "SharedPetEnv";
    case WebviewMode::kDefaultFreshEnv: return "DefaultFreshEnv";
    case WebviewMode::kIsolatedFallbackDataDir: return "IsolatedFallbackDataDir";
  }
  return "DefaultFreshEnv";
}

std::string secondary_window_url(const std::string& url, std::string_view raw_key, std::string_view raw_value) {
  const std::string key(trim_unicode(raw_key)), value(trim_unicode(raw_value));
  // A pair that is empty after trimming, or an address that is not relative, gives the address
  // back unchanged rather than an error.
  if (key.empty() || value.empty() || !application_relative(url)) return url;
  const std::string pair = percent_encode(key) + "=" + percent_encode(value);
  const size_t hash = url.find('#');
  // The fragment is cut off first because a query must stand before it. Adding app=2.0.0 to
  // "shop.html?a=1#top" splits into "shop.html?a=1" and "#top" and yields
  // "shop.html?a=1&app=2.0.0#top".
  const std::string base = url.substr(0, hash);
  const std::string fragment = hash == std::string::npos ? std::string() : url.substr(hash);
  const size_t question = base.find('?');
  std::string result;
  if (question == std::string::npos) {
    result = base + "?" + pair;
  } else if (question + 1 == base.size()) {
    // The address already ends in a bare "?", so the pair follows directly without another
    // separator.
    result = base + pair;
  } else {
    const std::string query = base.substr(question + 1);
    const std::string encoded_key = percent_encode(key);
    size_t start = 0;
    for (;;) {
      const size_t end = query.find('&', start);
      const std::string item = query.substr(start, end == std::string::npos ? std::string::npos : end - start);
      const size_t equals = item.find('=');
      // Keys are compared in encoded form, since that is how this function writes them. The match
      // covers the whole key before "=", so "app" does not match "apple=1".
      if (equals != std::string::npos && item.substr(0, equals) == encoded_key) return url;
      if (end == std::string::npos) break;
      start = end + 1;
    }
    result = base + "&" + pair;
  }
  return result + fragment;
}

bool is_settings_sheet(std::string_view sheet) {
  return sheet == "skins" || sheet == "update" || sheet == "community" || sheet == "file_drop";
}

std::optional<std::string> normalize_aquarium_tab(std::string_view tab) {
  const std::string_view trimmed = trim_unicode(tab);
  if (trimmed == "tank" || trimmed == "dex" || trimmed == "ach" || trimmed == "workshop") return std::string(trimmed);
  return std::nullopt;
}

SecondaryWindows::SecondaryWindows(WindowsHost& host, std::shared_ptr<WindowCtlState> ctl, QuickMenuFeeds feeds)
    : host_(host), ctl_(std::move(ctl)), feeds_(std::move(feeds)) {}

uint64_t SecondaryWindows::now_ms() {
  const auto since = host_.clock().now().time_since_epoch();
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

bool SecondaryWindows::is_closing(const std::string& label) {
  std::lock_guard lock(closing_mutex_);
  return closing_.count(label) != 0;
}

void SecondaryWindows::track_destroy(const std::string& label) {
  // This handler is what takes a label out of closing_ once the window has really gone;
  // close_window puts it in.
  host_.attach(label, [this, label](const SecondaryWindowEvent& event) {
    if (event.kind != SecondaryWindowEvent::Kind::kDestroyed) return;
    std::lock_guard lock(closing_mutex_);
    closing_.erase(label);
  });
}

void SecondaryWindows::close_window(const std::string& label, bool destroy) {
  if (!host_.exists(label)) return;
  {
    // The label is recorded before the host is asked, so a builder running at the same moment sees
    // the window as closing. The lock ends with this block: the destroyed handler takes the same
    // non-recursive mutex and would deadlock if the host reported destruction from inside the call
    // below.
    std::lock_guard lock(closing_mutex_);
    closing_.insert(label);
  }
  if (destroy) (void)host_.destroy(label);
  else (void)host_.request_close(label);
}

BuildOutcome SecondaryWindows::build_lazy_secondary_window(const std::string& label, bool focus,
                                                           std::optional<std::pair<std::string, std::string>> extra) {
  if (host_.exists(label)) {
    // False means a live window was found and nothing was built, so `extra` has no effect on its
    // address. Callers tell this apart from the error text and must deliver such details another
    // way.
    if (!is_closing(label)) return false;
    // A window on its way out is not reused: wait for it to go, then build a fresh one.
    const auto until = host_.clock().now() + kCloseWaitLimit;
    while (host_.exists(label) && host_.clock().now() < until) host_.clock().sleep_for(kClosePoll);
    // The wait is bounded: 2000 ms in steps of 20 ms is about 100 polls. After that the caller
    // gets an error instead of a second window under the same label.
    if (host_.exists(label)) return "the " + label + " window is still closing";
  }
  {
    std::lock_guard lock(closing_mutex_);
    // The old window can be gone before its destroyed handler has run. A label left behind would
    // make the next call treat the new window as closing and wait for it.
    closing_.erase(label);
  }
  const auto page = host_.definition_url(label);
  if (!page) return "asset not found: " + label + " window config missing";
  std::string url = secondary_window_url(*page, "app", kAppVersionText);
  // The extra pair is added after the version and follows the same rule, so a key already in the
  // page address keeps its value.
  if (extra) url = secondary_window_url(url, extra->first, extra->second);
  // A window built without focus also starts hidden; its caller has to show it.
  const bool visible = focus;

  std::vector<WebviewMode> modes;
  // The pet's environment is tried first when there is one, and a fresh one is the next choice.
  // The loop stops at the first mode for which create_window returns no error.
  if (host_.pet_environment_available()) modes.push_back(WebviewMode::kSharedPetEnv);
  modes.push_back(WebviewMode::kDefaultFreshEnv);
  std::optional<std::string> error;
  std::optional<WebviewMode> built;
  for (const WebviewMode mode : modes) {
    error = host_.create_window(label, url, visible, focus, mode);
    if (!error) {
      built = mode;
      break;
    }
    host_.log("build_lazy_secondary_window(" + label + ") failed under " + std::string(webview_mode_name(mode)) +
              ": " + *error);
  }
  if (!built) {
    // The last resort runs after the modes above have all failed, and needs a fallback folder to
    // exist. Without one, `error` still holds the text of the last attempt.
    if (auto folder = host_.fallback_folder()) {
      (void)folder;
      error = host_.create_window(label, url, visible, focus, WebviewMode::kIsolatedFallbackDataDir);
      if (!error) built = WebviewMode::kIsolatedFallbackDataDir;
      else host_.log("build_lazy_secondary_window(" + label + ") failed under IsolatedFallbackDataDir: " + *error);
    }
  }
  // The dereference relies on the fresh environment being in the list every time: if nothing was
  // built, at least one attempt has left its text here.
  if (!built) return *error;
  // This also covers the case where the pet's environment was unavailable and the fresh one worked
  // at the first try.
  if (*built != WebviewMode::kSharedPetEnv) {
    env_isolated_.store(true, std::memory_order_release);
    host_.log("build_lazy_secondary_window(" + label + ") recovered via " + std::string(webview_mode_name(*built)));
  }
  track_destroy(label);
  return true;
}

BuildOutcome SecondaryWindows::build_sticky_window(int slot) {
  // Slots run from 1 to 6. Slot 3 becomes the window "sticky-3" with slot=3 in its address, so
  // each slot has its own window.
  if (slot < 1 || slot > 6) return "asset not found: invalid sticky slot " + std::to_string(slot);
  return build_lazy_secondary_window("sticky-" + std::to_string(slot), false,
                                     std::make_pair(std::string("slot"), std::to_string(slot)));
}

// Topmost is cleared and the window restored and shown before it is raised. The results of these
// steps are dropped, so a failure in one does not keep the others from running.
void SecondaryWindows::bring_window_to_front(const std::string& label) {
  (void)host_.set_always_on_top(label, false);
  (void)host_.unminimize(label);
  (void)host_.show(label);
  host_.raise_above_all(label);
}

void SecondaryWindows::emit_secondary_windows_changed() {
  // The payload is read from the flags at this moment, so callers must store a changed flag before
  // calling this.
  host_.emit_to("pet", "secondary-windows-changed", secondary_windows_from_flags());
}

Json SecondaryWindows::get_secondary_windows_state() {
  // When the host cannot tell whether a window is visible, it counts as hidden.
  return snapshot_secondary_windows([this](std::string_view label) { return host_.exists(label); },
                                    [this](std::string_view label) { return host_.visible(label).value_or(false); });
}

// --- settings ---

void SecondaryWindows::show_settings_window(std::optional<std::string> sheet) {
  // Locking is kept apart from the work because toggle_settings_visibility already holds this
  // non-recursive mutex when it opens the window.
  std::lock_guard lock(settings_lock_);
  show_settings_window_at(std::move(sheet));
}

void SecondaryWindows::show_settings_window_at(std::optional<std::string> sheet) {
  // Two steps stop a pending reclaim: cancel deals with a deadline still in the slot, while the
  // new generation voids one already taken and waiting for the lock.
  ++settings_generation_;
  settings_reclaim_.cancel();
  // Only the four sheet names reach the page address.
  if (sheet && !is_settings_sheet(*sheet)) sheet.reset();
  std::optional<std::pair<std::string, std::string>> extra;
  if (sheet) extra = std::make_pair(std::string("sheet"), *sheet);
  const BuildOutcome built = build_lazy_secondary_window("settings", true, extra);
  if (const auto* error = std::get_if<std::string>(&built)) {
    host_.log("Failed to open settings window: " + *error);
    return;
  }
  const bool created = std::get<bool>(built);
  if (created) {
    // The handler keeps the number of the window it was attached to, so a late destroyed event
    // from an earlier settings window can be told from one about the current window.
    const uint64_t instance = ++settings_instance_;
    auto suspended = std::make_shared<std::atomic<bool>>(false);
    host_.attach("settings", [this, instance, suspended](const SecondaryWindowEvent& event) {
      on_settings_event(instance, suspended, event);
    });
  }
  host_.resume_webview("settings");
  secondary_flags().settings.store(true, std::memory_order_release);
  emit_secondary_windows_changed();
  bring_window_to_front("settings");
  host_.emit("pet-action", request_state());
  // A new window received the sheet in its address. A reused one keeps its old address, so it is
  // told by an event instead.
  if (sheet && !created) {
    static constexpr std::pair<std::string_view, const char*> kSheetEvents[] = {
        {"skins", "open-custom-skins-sheet"},
        {"update", "open-update-sheet"},
        {"community", "open-community-sheet"},
        {"file_drop", "open-file-drop-section"}};
    for (const auto& [name, event] : kSheetEvents)
      if (*sheet == name) host_.emit_to("settings", event, Json::object());
  }
}

bool SecondaryWindows::toggle_settings_visibility() {
  std::lock_guard lock(settings_lock_);
  if (host_.exists("settings")) {
    // Being visible is not enough: a minimised or off-screen window is brought forward by the
    // toggle rather than hidden.
    const bool showing = host_.visible("settings").value_or(false) && !host_.minimized("settings").value_or(false) &&
                         host_.pet_window_on_screen("settings");
    if (showing) {
      (void)host_.hide("settings");
      secondary_flags().settings.store(false, std::memory_order_release);
      emit_secondary_windows_changed();
      host_.emit("desk-gear-preview", Json{{"gear", nullptr}});
      host_.suspend_webview("settings");
      // The window is hidden, not closed, so reopening within 45 seconds reuses it. The deadline
      // carries the new generation, and any later show or destruction makes that number stale.
      const uint64_t generation = ++settings_generation_;
      settings_reclaim_.arm(host_.clock().now() + kSettingsReclaimDelay, generation);
      return false;
    }
  }
  show_settings_window_at(std::nullopt);
  // A failed open answers false.
  return secondary_flags().settings.load();
}

void SecondaryWindows::settings_reclaim(uint64_t generation) {
  if (settings_generation_.load() != generation) return;
  std::lock_guard lock(settings_lock_);
  if (!host_.exists("settings")) return;
  if (host_.visible("settings").value_or(false)) return;
  // The generation is compared again because a show may have run while this call waited for the
  // lock. Without the second check, a window just asked for could be destroyed.
  if (settings_generation_.load() != generation) return;
  secondary_flags().settings.store(false, std::memory_order_release);
  emit_secondary_windows_changed();
  close_window("settings", true);
}

void SecondaryWindows::on_settings_event(uint64_t instance, const std::shared_ptr<std::atomic<bool>>& suspended,
                                         const SecondaryWindowEvent& event) {
  using Kind = SecondaryWindowEvent::Kind;
  switch (event.kind) {
    case Kind::kDestroyed:
      // An event from a replaced window must not clear the flag of its successor.
      if (instance != settings_instance_.load()) return;
      ++settings_generation_;
      secondary_flags().settings.store(false, std::memory_order_release);
      emit_secondary_windows_changed();
      host_.emit("desk-gear-preview", Json{{"gear", nullptr}});
      return;
    default:
      follow_minimised("settings", *suspended, event);
      return;
  }
}

void SecondaryWindows::follow_minimised(const std::string& label, std::atomic<bool>& suspended,
                                        const SecondaryWindowEvent& event) {
  using Kind = SecondaryWindowEvent::Kind;
  // Focus resumes the web view whatever the stored state. Moves and resizes act on a change alone:
  // two resizes while minimised cause one suspend, because the second exchange finds true already
  // set.
  if (event.kind == Kind::kFocusGained) {
    suspended.store(false);
    host_.resume_webview(label);
  } else if (event.kind != Kind::kMoved && event.kind != Kind::kResized) {
    return;
  } else if (host_.minimized(label).value_or(false)) {
    if (!suspended.exchange(true)) host_.suspend_webview(label);
  } else if (suspended.exchange(false)) {
    host_.resume_webview(label);
  }
}

// --- shop ---

void SecondaryWindows::show_shop_window() {
  std::lock_guard lock(shop_lock_);
  const BuildOutcome built = build_lazy_secondary_window("shop", true);
  if (const auto* error = std::get_if<std::string>(&built)) {
    host_.log("Failed to open shop window: " + *error);
    return;
  }
  if (std::get<bool>(built)) {
    const uint64_t instance = ++shop_instance_;
    auto suspended = std::make_shared<std::atomic<bool>>(false);
    host_.attach("shop", [this, instance, suspended](const SecondaryWindowEvent& event) {
      on_shop_event(instance, suspended, event);
    });
  }
  // A reopened shop must not be told about a focus loss that happened before it was shown.
  cancel_shop_blur_grace();
  host_.resume_webview("shop");
  secondary_flags().shop.store(true, std::memory_order_release);
  emit_secondary_windows_changed();
  bring_window_to_front("shop");
  host_.emit_to("shop", "shop-window-visibility", Json{{"active", true}});
  host_.emit("pet-action", request_state());
}

void SecondaryWindows::arm_shop_blur_grace() {
  // Each arming takes a fresh generation, so an expiry belonging to an earlier focus loss fails
  // the comparison in shop_grace_expired.
  const uint64_t generation = ++grace_generation_;
  shop_grace_.arm(host_.clock().now() + kShopBlurGrace, generation);
}

void SecondaryWindows::cancel_shop_blur_grace() {
  ++grace_generation_;
  shop_grace_.cancel();
}

void SecondaryWindows::shop_grace_expired(uint64_t generation) {
  // The state is judged again at expiry: the timeout is sent if the shop is still open, lacks
  // focus, and the foreground belongs to another process. Moving to one of the app's own windows
  // therefore does not trigger it.
  if (grace_generation_.load() != generation || !secondary_flags().shop.load()) return;
  if (host_.focused("shop").value_or(false)) return;
  if (host_.foreground_is_own_process()) return;
  host_.emit_to("shop", "shop-window-visibility", Json{{"active", false}, {"reason", "blur_timeout"}});
}

void SecondaryWindows::on_shop_event(uint64_t instance, const std::shared_ptr<std::atomic<bool>>& suspended,
                                     const SecondaryWindowEvent& event) {
  using Kind = SecondaryWindowEvent::Kind;
  const auto minimised_or_hidden = [this] {
    // Unknown answers count as neither minimised nor hidden, so a failed query does not pause the
    // shop.
    return host_.minimized("shop").value_or(false) || !host_.visible("shop").value_or(true);
  };
  // Minimised or hidden: suspended and told once, whether the focus or the window's state says so first.
  const auto pause = [this, &suspended] {
    // The grace is cancelled ahead of the early return, so a paused shop is not sent blur_timeout
    // on top of "minimized".
    cancel_shop_blur_grace();
    if (suspended->exchange(true)) return;
    host_.suspend_webview("shop");
    host_.emit("shop-preview", Json{{"accessoryId", nullptr}});
    host_.emit_to("shop", "shop-window-visibility", Json{{"active", false}, {"reason", "minimized"}});
  };
  switch (event.kind) {
    case Kind::kFocusGained:
      cancel_shop_blur_grace();
      suspended->store(false);
      host_.resume_webview("shop");
      host_.emit_to("shop", "shop-window-visibility", Json{{"active", true}});
      return;
    case Kind::kFocusLost:
      if (minimised_or_hidden())
        pause();
      else if (!host_.foreground_is_own_process())
        arm_shop_blur_grace();
      return;
    case Kind::kMoved:
    case Kind::kResized:
      if (minimised_or_hidden()) {
        pause();
      } else if (suspended->exchange(false)) {
        host_.resume_webview("shop");
        host_.emit_to("shop", "shop-window-visibility", Json{{"active", true}});
      }
      return;
    case Kind::kCloseRequested:
      // The preview ends as soon as closing is requested, but the flag stays set until the window
      // is actually destroyed.
      cancel_shop_blur_grace();
      host_.emit("shop-preview", Json{{"accessoryId", nullptr}});
      return;
    case Kind::kDestroyed:
      if (instance != shop_instance_.load()) return;
      cancel_shop_blur_grace();
      secondary_flags().shop.store(false, std::memory_order_release);
      emit_secondary_windows_changed();
      host_.emit("shop-preview", Json{{"accessoryId", nullptr}});
      return;
    case Kind::kScaleChanged: return;
  }
}

std::variant<bool, std::string> SecondaryWindows::dodge_shop_from_pet() {
  if (!host_.exists("shop")) return std::string("shop window not found");
  if (!host_.exists("pet")) return std::string("pet window not found");
  // The window can vanish between the existence check and this query, so an absent rectangle is
  // reported with the same error text.
  const auto shop = host_.outer_rect("shop");
  if (!shop) return std::string("shop window not found");
  const auto pet = host_.outer_rect("pet");
  if (!pet) return std::string("pet window not found");
  // The monitor is picked by the pet's centre, so a pet straddling two screens uses the one
  // holding its middle. With x = 100 and w = 80 the point is at x = 140.
  const auto area = host_.monitor_at(IntPos{static_cast<int32_t>(pet->x + pet->w / 2), static_cast<int32_t>(pet->y + pet->h / 2)});
  if (!area) return std::string("monitor not found");
  const auto position = compute_shop_dodge_position(*shop, *pet, *area);
  // False means no move was made, which is not a failure; failures come back as text.
  if (!position) return false;
  if (!host_.set_outer_position("shop", *position)) return std::string("shop window not found");
  return true;
}

void SecondaryWindows::run_due() {
  // One reading of the clock serves all three slots. The calling thread must not hold
  // settings_lock_, because settings_reclaim takes it.
  const auto now = host_.clock().now();
  if (auto generation = settings_reclaim_.take_due(now)) settings_reclaim(*generation);
  if (auto generation = shop_grace_.take_due(now)) shop_grace_expired(*generation);
  if (auto generation = quick_menu_reclaim_.take_due(now)) quick_menu_reclaim(*generation);
}

}  // namespace pawvella
