// The recovery commands through the dispatcher: bound, and refused from any window but the pet.
#include "webview_cache/recovery_app.h"

#include <gtest/gtest.h>

#include "commands/command_table.h"
#include "dispatch_harness.h"
#include "webview_cache/lifecycle.h"

namespace pawvella {
namespace {

using namespace testing_support;

TEST(RecoveryCommands, OnlyThePetWindowIsHeard) {
  AppHandle app = make_app(true);
  auto registry = std::make_shared<CommandRegistry>();
  bind_webview_cache_commands(*registry);
  const InvokeHandler handler = make_invoke_handler(app, registry);
  // unbound() lists the commands that have no handler yet, so a count of 0 for a name shows that
  // it was bound.
  const auto unbound = registry->unbound();
  for (const char* name : {"recover_pet_webview", "ack_pet_flush_state", "set_pet_memory_target"})
    EXPECT_EQ(std::count(unbound.begin(), unbound.end(), name), 0) << name;

  PetLifecycleFlags& flags = pet_lifecycle_flags();
  // Token 3 has to count as issued. Otherwise an acknowledgement of 3 would be ignored in any
  // case, and the last check could not tell a refused command from an unknown token.
  flags.flush_issued.store(3);
  const std::pair<const char*, const char*> calls[] = {
      {"recover_pet_webview", R"({"rebuild":true})"}, {"ack_pet_flush_state", R"({"token":3})"},
      {"set_pet_memory_target", R"({"low":true})"}};
  for (const auto& [command, args] : calls) {
    Sent sent = send(handler, command, args, false, "settings");
    const Reply reply = wait_reply(sent);
    EXPECT_FALSE(reply.ok) << command;
    EXPECT_EQ(reply.payload, std::string("command ") + command + " is only accepted from the pet window");
  }
  // The flags are shared by the whole process, not built for this test, so the state is read under
  // its mutex. Both checks look past the error replies: a command could answer with a refusal and
  // still have acted.
  std::lock_guard lock(flags.flush_mutex);
  EXPECT_EQ(flags.flush_acknowledged, 0u) << "a foreign acknowledgement releases nothing";
  EXPECT_FALSE(flags.rebuild_running.load());
}

}  // namespace
}  // namespace pawvella
