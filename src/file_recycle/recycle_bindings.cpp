/*
 * Registers handlers that turn command input into calls on the guard and the recycle workers, and
 * turn their records into ordered JSON. Inspection runs on the calling thread, while the move into
 * the trash runs on a named, detached thread that hands its result back through a promise as the
 * caller waits. The guard keys are built afresh for each of these two requests, so a changed
 * environment or folder layout is seen by the next one. The RecycleContext must be registered with
 * the app before a handler that needs it runs.
 */
#include "file_recycle/recycle_bindings.h"

#include <future>
#include <system_error>

#include "file_recycle/recycle_context.h"
#include "file_recycle/recycle_ops.h"
#include "util/thread.h"

namespace pawvella {
namespace {

constexpr const char* kOpenTrashFailed = "无法打开 Windows 回收站";

RecycleContext& context_of(const AppHandle& app) {
  auto context = app.try_state<RecycleContext>();
  if (!context) throw std::logic_error("RecycleContext is not registered");
  return *context;
}

// The guard's keys of this request: home, the program folders and the rest, canonicalised once.
RecycleGuardKeys request_keys(const RecycleContext& context) {
  return prepare_recycle_guard(recycle_guard_inputs_of_process(context.program_folders));
}

CommandOutcome recycle_on_thread(const std::vector<std::string>& paths, const RecycleContext& context) {
  auto result = std::make_shared<std::promise<RecycleResult>>();
  std::future<RecycleResult> answer = result->get_future();
  RecycleGuardKeys keys = request_keys(context);
  try {
    // The closure owns copies of the paths, the keys and the shared pointers, so the detached
    // thread depends on nothing that belongs to this call. RecycleDeps holds plain references,
    // which these pointers keep valid.
    spawn_named("pavo-file-recycle", [paths, keys = std::move(keys), trash = context.trash,
                                      storage = context.storage, result] {
      RecycleResult outcome = recycle_paths(paths, RecycleDeps{keys, *trash, *storage});
      try {
        result->set_value(std::move(outcome));
      } catch (const std::future_error&) {  // a failed send is ignored
      }
    }).detach();
  } catch (const std::system_error& error) {
    return CommandOutcome::error(std::string("启动回收线程失败：") + error.what());
  }
  try {
    return CommandOutcome::ok_ordered(answer.get().to_json());
  } catch (const std::future_error&) {  // the thread ended without an answer
    return CommandOutcome::error("回收线程异常中断");
  }
}

}  // namespace

void bind_recycle_commands(CommandRegistry& registry) {
  registry.bind("get_file_recycle_env", [](const CommandInput&) {
    // X11 keeps no drop from a privileged process, so nothing is ever blocked.
    nlohmann::ordered_json env;
    env["uipiBlocked"] = false;
    return CommandOutcome::ok_ordered(std::move(env));
  });
  registry.bind("inspect_recycle_items", [](const CommandInput& in) {
    const RecycleContext& context = context_of(in.app());
    const auto& paths = in.get<std::vector<std::string>>("paths");
    return CommandOutcome::ok_ordered(inspect_recycle_paths(paths, request_keys(context)).to_json());
  });
  registry.bind("recycle_items_to_trash", [](const CommandInput& in) {
    return recycle_on_thread(in.get<std::vector<std::string>>("paths"), context_of(in.app()));
  });
  registry.bind("undo_last_recycle", [](const CommandInput&) { return CommandOutcome::ok_ordered(undo_recycle_answer()); });
  registry.bind("open_system_trash", [](const CommandInput& in) {
    const RecycleContext& context = context_of(in.app());
    // The opener returns a failure text or nothing, so a value here means failure. An unset opener
    // counts as failure too, and the user gets the fixed message in place of the detailed text.
    if (!context.open_trash || context.open_trash()) return CommandOutcome::error(kOpenTrashFailed);
    return CommandOutcome::ok();
  });
}

}  // namespace pawvella
