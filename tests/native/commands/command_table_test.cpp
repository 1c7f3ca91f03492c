// The real command table against an independent listing, and every command through the dispatcher.
#include "commands/command_table.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "commands/dispatcher_cmds.h"
#include "dispatch_harness.h"

namespace pawvella {
namespace {

using namespace testing_support;

struct ListedCommand {
  std::string name, route, args, states;
};

std::vector<ListedCommand> listed_commands() {
  const char* source = std::getenv("PAWVELLA_SOURCE_DIR");
  std::ifstream in(std::string(source ? source : ".") + "/tests/fixtures/commands/command_table.tsv");
  std::vector<ListedCommand> rows;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    ListedCommand row;
    std::getline(fields, row.name, '\t');
    std::getline(fields, row.route, '\t');
    std::getline(fields, row.args, '\t');
    std::getline(fields, row.states, '\t');
    rows.push_back(row);
  }
  return rows;
}

std::string listed_type(const ArgType& type) {
  if (type.array)
    return type.kind == ArgKind::kString ? "array of strings" : "array of `" + std::string(type.record) + "`";
  switch (type.kind) {
    case ArgKind::kBool:
      return "boolean";
    case ArgKind::kF64:
      return "number";
    case ArgKind::kU8:
      return "integer 0..255";
    case ArgKind::kU32:
      return "integer 0..4294967295";
    case ArgKind::kU64:
      return "integer ≥ 0";
    case ArgKind::kString:
      return "string";
    case ArgKind::kAny:
      return "any JSON value";
    case ArgKind::kStringMap:
      return "object of strings";
    case ArgKind::kRecord:
      return "`" + std::string(type.record) + "`";
  }
  return "?";
}

std::string listed_args(const CommandSpec& spec) {
  if (spec.args.empty()) return "—";
  std::string text;
  for (const ArgSpec& arg : spec.args) {
    if (!text.empty()) text += "; ";
    text += "`" + std::string(arg.key) + "` " + listed_type(arg.type) + (arg.optional ? ", optional" : "");
  }
  return text;
}

std::string listed_states(const CommandSpec& spec) {
  if (spec.takes_window) return "calling window";
  if (spec.states.empty()) return "—";
  std::string text;
  for (std::string_view state : spec.states) text += (text.empty() ? "`" : ", `") + std::string(state) + "`";
  return text;
}

TEST(CommandTable, MatchesTheListingRowByRow) {
  const auto listing = listed_commands();
  const auto table = command_table();
  ASSERT_EQ(listing.size(), 168u);
  ASSERT_EQ(table.size(), listing.size());
  for (size_t index = 0; index < table.size(); ++index) {
    SCOPED_TRACE(listing[index].name);
    EXPECT_EQ(table[index].name, listing[index].name);
    EXPECT_EQ(route_name(table[index].route), listing[index].route);
    EXPECT_EQ(listed_args(table[index]), listing[index].args);
    EXPECT_EQ(listed_states(table[index]), listing[index].states);
    EXPECT_EQ(find_command(listing[index].name), &table[index]);
  }
}

TEST(CommandTable, NamesAvoidTheReservedLengths) {
  std::map<Route, int> routes;
  for (const CommandSpec& spec : command_table()) {
    SCOPED_TRACE(std::string(spec.name));
    EXPECT_GE(spec.name.size(), 10u);
    EXPECT_LE(spec.name.size(), 31u);
    EXPECT_NE(spec.name.size(), 11u);
    EXPECT_NE(spec.name.size(), 28u);
    ++routes[spec.route];
  }
  EXPECT_EQ(routes[Route::kSync], 75);
  EXPECT_EQ(routes[Route::kAsync], 23);
  EXPECT_EQ(routes[Route::kBlocking], 70);
}

TEST(CommandTable, OnlyTheDispatcherBodiesAreBoundHere) {
  CommandRegistry registry;
  bind_dispatcher_commands(registry);
  const auto unbound = registry.unbound();
  EXPECT_EQ(unbound.size(), 166u);
  for (std::string_view name : {"set_edge_dock_enabled", "open_input_permission_settings"})
    EXPECT_EQ(std::count(unbound.begin(), unbound.end(), name), 0) << name;
}

// A value every argument type accepts.
nlohmann::ordered_json sample(const ArgType& type) {
  nlohmann::ordered_json item;
  switch (type.kind) {
    case ArgKind::kBool:
      item = true;
      break;
    case ArgKind::kF64:
      item = 1.5;
      break;
    case ArgKind::kU8:
    case ArgKind::kU32:
    case ArgKind::kU64:
      item = 7;
      break;
    case ArgKind::kString:
      item = "x";
      break;
    case ArgKind::kAny:
      item = {{"k", 1}};
      break;
    case ArgKind::kStringMap:
      item = {{"a", "b"}};
      break;
    case ArgKind::kRecord:
      item = nlohmann::ordered_json::object();
      break;
  }
  return type.array ? nlohmann::ordered_json::array({item}) : item;
}

struct ProbeRun {
  std::string command;
  size_t states = 0;
  size_t present_args = 0;
  std::thread::id thread;
};

TEST(CommandTable, EveryCommandTakesItsInputsAndReachesItsBody) {
  AppHandle app = make_app(true);
  auto registry = std::make_shared<CommandRegistry>();
  auto runs = std::make_shared<std::vector<ProbeRun>>();
  auto runs_mutex = std::make_shared<std::mutex>();
  for (const CommandSpec& spec : command_table()) {
    registry->bind_raw(spec.name, slots_for(spec),
                       [&spec, runs, runs_mutex](const CommandInput& in, const StateList& states) {
                         ProbeRun run{std::string(in.command()), 0, 0, std::this_thread::get_id()};
                         // Count the states that are the very instances the app registered.
                         for (size_t i = 0; i < states.size(); ++i)
                           run.states += states[i] && states[i] == slot_for(spec.states[i]).resolve(in.app());
                         for (const ArgSpec& arg : spec.args) run.present_args += in.has(arg.key);
                         std::lock_guard lock(*runs_mutex);
                         runs->push_back(run);
                         return CommandOutcome::ok(std::string(in.command()));
                       });
  }
  EXPECT_TRUE(registry->unbound().empty());
  const InvokeHandler handler = make_invoke_handler(app, registry);

  for (const CommandSpec& spec : command_table()) {
    SCOPED_TRACE(std::string(spec.name));
    const ArgSpec* first_required = nullptr;
    for (const ArgSpec& arg : spec.args) {
      if (!arg.optional) {
        first_required = &arg;
        break;
      }
    }
    runs->clear();
    const Reply empty = call(handler, std::string(spec.name), "{}");
    if (first_required) {
      const std::string key(first_required->key), name(spec.name);
      EXPECT_FALSE(empty.ok);
      EXPECT_EQ(empty.payload, "invalid args `" + key + "` for command `" + name + "`: command " + name +
                                   " missing required key " + key);
      EXPECT_TRUE(runs->empty());
    } else {
      EXPECT_TRUE(empty.ok) << empty.payload;
    }

    nlohmann::ordered_json args = nlohmann::ordered_json::object();
    for (const ArgSpec& arg : spec.args) args[std::string(arg.key)] = sample(arg.type);
    runs->clear();
    Sent sent = send(handler, std::string(spec.name), args.dump());
    const Reply full = wait_reply(sent);
    EXPECT_TRUE(full.ok) << full.payload;
    EXPECT_EQ(full.payload, "\"" + std::string(spec.name) + "\"");
    ASSERT_EQ(runs->size(), 1u);
    EXPECT_EQ(runs->front().states, spec.states.size());
    EXPECT_EQ(runs->front().present_args, spec.args.size());
    // Sync bodies run inside the call; tasks answer from a pool thread.
    const bool inline_run = runs->front().thread == std::this_thread::get_id();
    EXPECT_EQ(inline_run, spec.route == Route::kSync);
    if (spec.route == Route::kSync) {
      EXPECT_TRUE(sent.settled_on_return);
    }
  }
}

}  // namespace
}  // namespace pawvella
