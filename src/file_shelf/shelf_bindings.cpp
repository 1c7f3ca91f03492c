/*
 * Binds the shelf's named commands to the code that does the work, turning arguments into calls
 * and results into a CommandOutcome. The handlers keep no state of their own: they reach
 * ShelfContext, StateStore, SystemContext and the tray's windows through the AppHandle when a
 * command runs, so these must be registered by then. Loading and saving are handed the same item
 * count that the quick menu's hook reads; while it is unknown, the hook has the stored record
 * counted in the background. Set-up installs the hook and the window loop's tasks before it
 * touches the store.
 */
#include "file_shelf/shelf_bindings.h"

#include <sys/stat.h>

#include <stdexcept>
#include <system_error>

#include "file_shelf/shelf_clips.h"
#include "file_shelf/shelf_layout.h"
#include "file_shelf/shelf_context.h"
#include "file_shelf/shelf_paths.h"
#include "file_shelf/shelf_sources.h"
#include "state_store/state_store.h"
#include "system/system_context.h"
#include "tray/app/shelf_drag_drop.h"
#include "tray/app/tray_runtime.h"
#include "util/log.h"
#include "util/thread.h"
#include "util/utf8_text.h"
#include "window_ctl/shelf_reveal.h"
#include "window_ctl/window_ctl_state.h"

namespace pawvella {
namespace {

// Throws when the state is absent, so handlers can use the result without a check. Code that must
// carry on without the state, such as quick_menu_shelf_count, calls try_state itself.
ShelfContext& shelf_of(const AppHandle& app) {
  auto context = app.try_state<ShelfContext>();
  if (!context) throw std::logic_error("ShelfContext is not registered");
  return *context;
}
StateStore& store_of(const AppHandle& app) {
  auto store = app.try_state<StateStore>();
  if (!store) throw std::logic_error("StateStore is not registered");
  return *store;
}
SystemContext& system_of(const AppHandle& app) {
  auto system = app.try_state<SystemContext>();
  if (!system) throw std::logic_error("SystemContext is not registered");
  return *system;
}

// A path argument exactly as given; a blank one reads as none.
std::string path_arg(const CommandInput& in, std::string_view key) {
  // The trimmed text only decides whether the path is blank. The path goes back untrimmed because
  // spaces at its ends can belong to a real file name: " a.txt" stays " a.txt", while a path of
  // two spaces becomes empty.
  std::string path = in.get<std::string>(key);
  return trim_unicode(path).empty() ? std::string() : path;
}

CommandOutcome path_records(const std::vector<ShelfPathInfo>& records) {
  // ordered_json keeps the fields in the order to_json wrote them, where plain nlohmann::json
  // would sort them by name. No records gives an empty array, not null.
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const ShelfPathInfo& info : records) list.push_back(info.to_json());
  return CommandOutcome::ok_ordered(std::move(list));
}

CommandOutcome string_list(const std::vector<std::string>& paths) { return CommandOutcome::ok(nlohmann::json(paths)); }

// The optional carries a failure text, so an empty one is the success case and is answered without
// a value.
CommandOutcome from_error(const std::optional<std::string>& error) {
  return error ? CommandOutcome::error(*error) : CommandOutcome::ok();
}

void bind_store_commands(CommandRegistry& registry) {
  registry.bind("load_file_shelf_state", [](const CommandInput& in) {
    // Having no text to return is a success without a value, so the caller must tell it apart from
    // a record.
    const std::optional<std::string> text = load_file_shelf_state(store_of(in.app()), shelf_of(in.app()).count);
    return text ? CommandOutcome::ok(*text) : CommandOutcome::ok();
  });
  registry.bind("save_file_shelf_state", [](const CommandInput& in) {
    return from_error(save_file_shelf_state(store_of(in.app()), shelf_of(in.app()).count, in.get<std::string>("payload")));
  });
  // The paths of stored items go along with the image, so that the trim after the write spares
  // clips which saved items still point to.
  registry.bind("save_shelf_clipboard_image", [](const CommandInput& in) {
    const StateStore& store = store_of(in.app());
    ClipStoreRequest request{store.folders().app_data, in.get<std::string>("dataBase64"), in.get<std::string>("ext"),
                             stored_shelf_item_paths(store)};
    auto stored = store_clipboard_image(request);
    if (auto* error = std::get_if<std::string>(&stored)) return CommandOutcome::error(*error);
    return CommandOutcome::ok_ordered(std::get<ShelfPathInfo>(stored).to_json());
  });
}

void bind_source_commands(CommandRegistry& registry) {
  registry.bind("inspect_shelf_paths", [](const CommandInput& in) {
    return path_records(inspect_paths(in.get<std::vector<std::string>>("paths")));
  });
  registry.bind("read_clipboard_file_paths", [](const CommandInput& in) {
    return string_list(read_clipboard_file_paths(*shelf_of(in.app()).clipboard));
  });
  registry.bind("pick_shelf_files_dialog", [](const CommandInput& in) {
    FilePickOutcome picked = pick_shelf_files(*shelf_of(in.app()).picker);
    // The string alternative is the error text and the vector holds the picked paths, so the error
    // has to be ruled out before std::get.
    if (auto* error = std::get_if<std::string>(&picked)) return CommandOutcome::error(*error);
    return string_list(std::get<std::vector<std::string>>(picked));
  });
  registry.bind("reveal_shelf_item", [](const CommandInput& in) {
    const std::string path = path_arg(in, "path");
    if (path.empty()) return CommandOutcome::error(shelf_text::kInvalidPath);
    return from_error(reveal_in_file_manager(path, *shelf_of(in.app()).reveal, *system_of(in.app()).folders));
  });
  registry.bind("open_shelf_url", [](const CommandInput& in) {
    const UrlCheck check = validate_shelf_url(in.get<std::string>("url"));
    // check.text has two meanings: the message when the check failed, the link to open when it
    // passed. It must not reach open_system_link before ok is tested.
    if (!check.ok) return CommandOutcome::error(check.text);
    return from_error(open_system_link(check.text, system_of(in.app()).link_openers()));
  });
}

void bind_preview_commands(CommandRegistry& registry) {
  registry.bind("preview_shelf_item", [](const CommandInput& in) {
    const std::string path = path_arg(in, "path");
    if (path.empty()) return CommandOutcome::error(shelf_text::kInvalidPath);
    return CommandOutcome::ok_ordered(preview_path(path, *shelf_of(in.app()).thumbnails));
  });
  registry.bind("get_shelf_thumbnail", [](const CommandInput& in) {
    const std::string path = path_arg(in, "path");
    struct stat own {};
    // lstat looks at the link itself, so a link whose target is gone still goes to the
    // thumbnailer. A blank or missing path is a success without a value here, whereas
    // preview_shelf_item answers a blank path with an error.
    if (path.empty() || ::lstat(path.c_str(), &own) != 0) return CommandOutcome::ok();
    const auto url = shelf_of(in.app()).thumbnails->request(path, thumbnail_size_of(in.get_optional<uint32_t>("maxPx")));
    return url ? CommandOutcome::ok(*url) : CommandOutcome::ok();
  });
  registry.bind("list_shelf_directory", [](const CommandInput& in) {
    const std::string path = path_arg(in, "dirPath");
    if (path.empty()) return CommandOutcome::error(preview_text::kInvalidDir);
    auto listing = list_directory_entries(path);
    if (auto* error = std::get_if<std::string>(&listing)) return CommandOutcome::error(*error);
    return CommandOutcome::ok_ordered(std::get<DirListing>(listing).to_json());
  });
  registry.bind("quick_look_shelf_item", [](const CommandInput& in) {
    const std::string path = path_arg(in, "path");
    if (path.empty()) return CommandOutcome::error(shelf_text::kGone);
    // Hands the item to its default application through the launcher; no preview is built here.
    return from_error(open_with_default_app(path, *system_of(in.app()).launcher));
  });
}

// The quick menu's count: the known one, else 0 while one count of the stored record runs.
uint64_t quick_menu_shelf_count(const AppHandle& app) {
  auto context = app.try_state<ShelfContext>();
  auto store = app.try_state<StateStore>();
  // Uses try_state, not the throwing lookups, so the menu gets 0 when either state is missing.
  if (!context || !store) return 0;
  ShelfItemCount& count = context->count;
  if (count.known.load(std::memory_order_acquire)) return count.count.load(std::memory_order_acquire);
  bool idle = false;
  // Only the caller that turns counting from false to true starts a thread; others get 0 at once.
  // Nobody waits for the result, so the real number shows up in a later call.
  if (!count.counting.compare_exchange_strong(idle, true)) return 0;
  try {
    spawn_named("pavo-shelf-count", [context, store] {
      const uint64_t stored = count_stored_shelf_items(*store);
      // known is tested again because the count may have been filled in while this thread was
      // reading the store. counting is cleared after publishing; the other way round, a caller
      // could find the count unknown and the flag free, and start a second count.
      if (!context->count.known.load(std::memory_order_acquire)) context->count.publish(stored);
      context->count.counting.store(false);
    }).detach();
  } catch (const std::system_error& error) {
    // No thread will clear the flag after a failed start. Left set, it would make later calls
    // return 0 without trying again for as long as the count stays unknown.
    count.counting.store(false);
    log_line(std::string("the shelf count could not start: ") + error.what());
  }
  return 0;
}

SecondaryWindows& windows_of(const AppHandle& app) { return *tray_runtime(app).windows; }

// Answers with a two-element array, width first: a size of 520 by 380 becomes [520, 380].
CommandOutcome size_answer(std::pair<int, int> size) { return CommandOutcome::ok(nlohmann::json::array({size.first, size.second})); }

void bind_window_commands(CommandRegistry& registry) {
  registry.bind("start_file_shelf_drag", [](const CommandInput& in) {
    return from_error(start_shelf_drag_out(in.app(), in.window_label(), in.get<std::vector<std::string>>("paths")));
  });
  registry.bind<WindowCtlState>("set_file_shelf_layout_mode", [](const CommandInput& in, WindowCtlState&) {
    // A missing itemCount counts as 0 and a missing popoverOpen as false, while width, height and
    // pinned are passed on as absent for set_shelf_layout_mode to settle.
    return size_answer(windows_of(in.app()).set_shelf_layout_mode(
        in.get<std::string>("mode"), in.get_optional<double>("width"), in.get_optional<double>("height"),
        in.get_optional<bool>("pinned"), in.get_optional<uint64_t>("itemCount").value_or(0),
        in.get_optional<bool>("popoverOpen").value_or(false)));
  });
  registry.bind("set_file_shelf_window_size", [](const CommandInput& in) {
    return size_answer(windows_of(in.app()).set_shelf_window_size(in.get_optional<double>("width"),
                                                                 in.get_optional<double>("height")));
  });
  registry.bind<WindowCtlState>("set_file_shelf_hit_rects", [](const CommandInput& in, WindowCtlState& ctl) {
    std::vector<ShelfHitRect> rects;
    // The filter works on ShelfHitRect, so the rectangles are converted before it and back after
    // it. The result is set even when nothing passed.
    for (const HitRect& r : in.record_list<HitRect>("rects")) rects.push_back({r.x, r.y, r.w, r.h});
    std::vector<HitRect> kept;
    for (const ShelfHitRect& r : keep_valid_hit_rects(rects)) kept.push_back({r.x, r.y, r.w, r.h});
    ctl.shelf_hit_rects.set(std::move(kept));
    return CommandOutcome::ok();
  });
}

// Off the window-control loop's thread: a reveal or hide waits for the main thread.
void run_detached(const char* name, std::function<void()> step) {
  try {
    // A failed thread start is reported as std::system_error. The step is then dropped and logged,
    // not run on the calling thread, which would have to wait for it.
    spawn_named(name, std::move(step)).detach();
  } catch (const std::system_error& error) {
    log_line(std::string("the shelf step ") + name + " could not start: " + error.what());
  }
}

void install_shelf_loop_tasks(const AppHandle& app) {
  ShelfTasks tasks;
  // The tasks hold their own copy of the AppHandle and look the windows up when they run.
  // cache_rect and mark_closed run directly on the caller's thread; reveal and hide get a thread
  // of their own.
  tasks.cache_rect = [app] { windows_of(app).cache_shelf_window_rect(); };
  tasks.mark_closed = [app] {
    if (auto ctl = app.try_state<WindowCtlState>()) ctl->shelf_open.store(false);
  };
  tasks.reveal = [app] { run_detached("pavo-shelf-reveal", [app] { windows_of(app).open_shelf_window(false, true); }); };
  tasks.hide = [app] { run_detached("pavo-shelf-hide", [app] { windows_of(app).close_shelf_window(); }); };
  set_shelf_tasks(std::move(tasks));
}

}  // namespace

void bind_file_shelf_commands(CommandRegistry& registry) {
  bind_store_commands(registry);
  bind_source_commands(registry);
  bind_preview_commands(registry);
  bind_window_commands(registry);
}

void init_file_shelf_at_setup(const AppHandle& app) {
  // Hook and tasks go in before the state is checked, so they are in place even when set-up stops
  // early; the hook then returns 0 for a missing state.
  tray_hooks().shelf_count = quick_menu_shelf_count;
  install_shelf_loop_tasks(app);
  auto context = app.try_state<ShelfContext>();
  auto store = app.try_state<StateStore>();
  if (!context || !store) {
    log_line("the file shelf has no context or state store; its count stays unknown");
    return;
  }
  // A failure here is logged and not passed on, so start-up continues without the shelf's set-up.
  try {
    init_file_shelf(*store, context->count);
  } catch (const std::exception& error) {
    log_line(std::string("setting up the file shelf failed: ") + error.what());
  }
}

}  // namespace pawvella
