/*
 * Wires the notes window and the sticky notes to the running app and exposes them as commands.
 * Setup builds both parts into one runtime, joins them through callbacks and hands the runtime to
 * the app. The command handlers look it up there on each call and fail with an exception if setup
 * has not run. Stored state, layering flags and window control are reached through the callbacks
 * made here, so setup needs the tray runtime and has to come before the first notes command.
 */
#include "tray/app/notes_runtime.h"

#include <any>
#include <stdexcept>
#include <thread>

#include "state_store/best_copy.h"
#include "state_store/guarded_save.h"
#include "state_store/state_files.h"
#include "state_store/window_pos.h"
#include "tray/app/tray_runtime.h"
#include "tray/core/menu_actions.h"
#include "tray/core/sticky_windows.h"
#include "util/log.h"
#include "util/thread.h"
#include "window_ctl/drag_dock/dock.h"
#include "window_ctl/layering/layering.h"

namespace pawvella {
namespace {

constexpr size_t kNotesPosLimit = 4096;

// The two parts refer to each other through callbacks, so they are kept together and share one
// lifetime.
struct NotesWindowRuntime {
  std::unique_ptr<NotesWindow> window;
  std::unique_ptr<StickyWindows> sticky;
};

// An exception that leaves a thread's body ends the process, so standard ones are caught and
// logged inside the thread. The outer catch is for a thread that could not be started; body is
// then not run at all.
void spawn_detached(std::function<void()> body) {
  try {
    std::thread([body = std::move(body)] {
      try {
        body();
      } catch (const std::exception& error) {
        log_line(std::string("a sticky-note worker failed: ") + error.what());
      }
    }).detach();
  } catch (const std::system_error& error) {
    log_line(std::string("a sticky-note worker could not start: ") + error.what());
  }
}

StickyWindowsDeps sticky_deps(std::function<std::optional<std::array<double, 4>>()> drop_zone) {
  StickyWindowsDeps deps;
  deps.drop_zone = std::move(drop_zone);
  deps.notes_visible = [] { return secondary_flags().notes.load(); };
  deps.quitting = [] { return quit_requested().load(); };
  deps.publish = [](int slot, bool has_note, bool keep_on_top, bool tearing_off) {
    // Slots count from 1 and the array from 0, so slot 3 uses sticky[2]. A slot of 0 must not get
    // here, as the index would wrap to a huge number.
    auto& flags = layering_flags().sticky[static_cast<size_t>(slot - 1)];
    flags.has_note.store(has_note);
    flags.keep_on_top.store(keep_on_top);
    flags.tearing_off.store(tearing_off);
  };
  deps.spawn = spawn_detached;
  return deps;
}

StickyWindows& sticky_of(const CommandInput& in);

// The callbacks look their state up in the app on each call and do not hold it, so they can be
// made before the store or window control is registered. Until then reads give nothing, a save
// gives an error text and the pet counts as not docked.
NotesWindowDeps app_deps(const AppHandle& app) {
  NotesWindowDeps deps;
  deps.read_notes_state = [app]() -> std::optional<std::string> {
    auto store = app.try_state<StateStore>();
    return store ? read_notes_state(*store) : std::nullopt;
  };
  deps.load_position = [app]() -> std::optional<NotesSavedPos> {
    auto store = app.try_state<StateStore>();
    if (!store) return std::nullopt;
    const auto text = load_notes_window_pos_file(*store, state_file_paths(*store, state_file::kNotesWindowPos));
    // A file that gives no text and a text that does not parse end the same way as a missing
    // store: no saved position.
    const auto pos = text ? parse_saved_window_pos(*text) : std::nullopt;
    if (!pos) return std::nullopt;
    return NotesSavedPos{pos->x, pos->y, pos->dpi};
  };
  deps.store_position = [app](int32_t x, int32_t y, double dpi) -> std::optional<std::string> {
    auto store = app.try_state<StateStore>();
    if (!store) return std::string("the state store is not registered");
    // A scale that is not finite or not above 0.25 is stored as 1: 1.5 stays as it is, while NaN
    // and 0.25 become 1.
    const SavedWindowPos pos{x, y, std::isfinite(dpi) && dpi > 0.25 ? dpi : 1.0, unix_now_ms()};
    return save_notes_window_pos_file(*store, state_file_paths(*store, state_file::kNotesWindowPos), serialize_saved_window_pos(pos),
                                      kNotesPosLimit);
  };
  deps.pet_docked = [app] {
    auto ctl = app.try_state<WindowCtlState>();
    return ctl && pet_edge_dock_active(*ctl);
  };
  deps.publish_layering = [](bool open, bool keep_on_top) {
    layering_flags().notes_open.store(open);
    layering_flags().notes_keep_on_top.store(keep_on_top);
  };
  return deps;
}

// The loop has no end and holds the window by reference, so the window must live as long as the
// thread. If the thread cannot start, that is only logged and setup goes on.
void start_persist_worker(const AppHandle& app, NotesWindow& window) {
  try {
    spawn_named("notes-move-persist", [app, &window] {
      for (;;) window.persist_due(window.persist_slot().wait_due());
    }).detach();
  } catch (const std::system_error& error) {
    log_line(std::string("the thread notes-move-persist could not start: ") + error.what());
  }
}

}  // namespace

void setup_notes_window(const AppHandle& app) {
  TrayRuntime& tray = tray_runtime(app);
  auto runtime = std::make_shared<NotesWindowRuntime>();
  // A plain pointer, because the callbacks are kept inside the runtime: a shared one would make
  // the runtime own itself, and it would never be freed.
  NotesWindowRuntime* rt = runtime.get();
  runtime->sticky = std::make_unique<StickyWindows>(*tray.host, *tray.windows, sticky_deps([rt] {
    // The sticky part is built before the window, so until the window exists the drop zone is
    // reported as none.
    return rt->window ? rt->window->drop_zone() : std::nullopt;
  }));
  NotesWindowDeps deps = app_deps(app);
  StickyWindows* sticky = runtime->sticky.get();
  // The sweep gets a thread of its own, so the code that asks for it is not held up.
  deps.sweep_pending_slots = [sticky] { spawn_detached([sticky] { sticky->sweep_pending(); }); };
  runtime->window = std::make_unique<NotesWindow>(*tray.host, *tray.windows, std::move(deps));
  tray_hooks().mark_sticky_closing = [sticky](int slot) { sticky->mark_closing(slot); };
  start_persist_worker(app, *runtime->window);
  // From here the app keeps the runtime alive, which the plain pointers above depend on. The
  // toggle hook is set after this because notes_window throws until the runtime is registered.
  app.manage(runtime);
  tray_hooks().toggle_notes = [](const AppHandle& owner) {
    (void)owner.spawn_blocking([owner] { (void)notes_window(owner).toggle(); });
  };
}

NotesWindow& notes_window(const AppHandle& app) {
  auto runtime = app.try_state<NotesWindowRuntime>();
  if (!runtime) throw std::logic_error("the notes window runtime is not registered");
  // The reference stays valid after the local shared pointer is gone only because the app still
  // holds the runtime.
  return *runtime->window;
}

namespace {

StickyWindows& sticky_of(const CommandInput& in) {
  auto runtime = in.app().try_state<NotesWindowRuntime>();
  if (!runtime) throw std::logic_error("the notes window runtime is not registered");
  return *runtime->sticky;
}

// Puts the typed spec into std::any, the form the registry's record reader returns; a read failure
// is passed on unchanged.
ReadResult<std::any> read_spec_any(const ArgJson& value, const ArgsDocument& document) {
  auto read = read_sticky_window_spec(value, document);
  if (auto* failure = std::get_if<ArgFailure>(&read)) return std::move(*failure);
  return std::any(std::get<StickyWindowSpec>(std::move(read)));
}

void bind_sticky_commands(CommandRegistry& registry) {
  registry.provide_record("StickyWindowSpec", read_spec_any);
  registry.bind("sync_sticky_windows", [](const CommandInput& in) {
    return CommandOutcome::ok_ordered(nlohmann::ordered_json(sticky_of(in).sync(in.record_list<StickyWindowSpec>("items"))));
  });
  registry.bind("prewarm_sticky_slot",
                [](const CommandInput& in) { return CommandOutcome::ok(sticky_of(in).prewarm(in.get<uint8_t>("slot"))); });
  registry.bind("close_sticky_note_window", [](const CommandInput& in) {
    const int slot = in.get<uint8_t>("slot");
    // A slot outside 1 to kStickySlots is ignored and the command still answers ok. For a valid
    // slot the answer does not wait for the close to finish.
    if (slot >= 1 && slot <= kStickySlots) {
      // Resolved before the task starts, so a missing runtime fails the command itself and not the
      // background work.
      StickyWindows* sticky = &sticky_of(in);
      (void)in.app().spawn_blocking([sticky, slot] { sticky->close_slot_locked_by_command(slot); });
    }
    return CommandOutcome::ok();
  });
  registry.bind("resize_sticky_window", [](const CommandInput& in) {
    // The answer carries the size that resize returned, not the one that was asked for.
    const auto [w, h] = sticky_of(in).resize(in.get<uint8_t>("slot"), in.get<double>("width"), in.get<double>("height"));
    return CommandOutcome::ok_ordered(nlohmann::ordered_json::array({w, h}));
  });
  registry.bind("set_sticky_note_layer", [](const CommandInput& in) {
    sticky_of(in).set_layer(in.get<uint8_t>("slot"), in.get<bool>("topmost"));
    return CommandOutcome::ok();
  });
  registry.bind("focus_sticky_note_window", [](const CommandInput& in) {
    sticky_of(in).focus(in.get<uint8_t>("slot"), in.get_optional<bool>("forceRehome").value_or(false));
    return CommandOutcome::ok();
  });
  registry.bind("rehome_all_sticky_windows", [](const CommandInput& in) {
    sticky_of(in).rehome_all();
    return CommandOutcome::ok();
  });
  registry.bind("revive_sticky_windows", [](const CommandInput& in) {
    sticky_of(in).revive();
    return CommandOutcome::ok();
  });
}

}  // namespace

void bind_notes_window_commands(CommandRegistry& registry) {
  bind_sticky_commands(registry);
  registry.bind("open_notes_overlay", [](const CommandInput& in) { return CommandOutcome::ok(notes_window(in.app()).open()); });
  registry.bind("toggle_notes_overlay",
                [](const CommandInput& in) { return CommandOutcome::ok(notes_window(in.app()).toggle()); });
  registry.bind("close_notes_overlay", [](const CommandInput& in) {
    // The handle is copied into the task, which can outlast the command's input; the command
    // answers ok without waiting for the close.
    const AppHandle app = in.app();
    (void)app.spawn_blocking([app] { notes_window(app).close_task(); });
    return CommandOutcome::ok();
  });
  registry.bind("resize_notes_window", [](const CommandInput& in) {
    const bool compact = in.get_optional<bool>("compact").value_or(false);
    const auto [w, h] = notes_window(in.app()).resize(in.get<double>("width"), in.get<double>("height"), compact);
    return CommandOutcome::ok_ordered(nlohmann::ordered_json::array({w, h}));
  });
  registry.bind("set_notes_window_compact", [](const CommandInput& in) {
    // Width and height may be left out; they are then passed on as empty, not as zero.
    notes_window(in.app()).set_compact(in.get<bool>("compact"), in.get_optional<double>("width"),
                                       in.get_optional<double>("height"));
    return CommandOutcome::ok();
  });
  registry.bind("set_notes_always_on_top", [](const CommandInput& in) {
    notes_window(in.app()).set_always_on_top(in.get<bool>("alwaysOnTop"));
    return CommandOutcome::ok();
  });
  registry.bind("save_notes_window_pos", [](const CommandInput& in) {
    notes_window(in.app()).persist_position();
    return CommandOutcome::ok();
  });
}

}  // namespace pawvella
