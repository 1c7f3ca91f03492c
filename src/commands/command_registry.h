// Command bodies bound to rows of the command table, and the readers of record arguments.
#pragma once

#include <any>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <typeinfo>
#include <utility>
#include <vector>

#include "commands/arg_json.h"
#include "commands/command_input.h"
#include "commands/command_outcome.h"
#include "commands/command_spec.h"

namespace pawvella {

// A shared state as a body takes it: its type name (as the table names it) and its registry look-up.
struct StateSlot {
  std::string name;
  std::function<std::shared_ptr<void>(const AppHandle&)> resolve;
};

using StateList = std::vector<std::shared_ptr<void>>;
using RawBody = std::function<CommandOutcome(const CommandInput&, const StateList&)>;
// Reads a record argument from its JSON value, or gives the failure detail.
using RecordReader = std::function<ReadResult<std::any>(const ArgJson&, const ArgsDocument&)>;

// The type's name without its namespace ("WindowCtlState").
std::string state_type_name(const std::type_info& type);

template <class T>
StateSlot state_slot() {
  return {state_type_name(typeid(T)),
          [](const AppHandle& app) -> std::shared_ptr<void> { return app.template try_state<T>(); }};
}

class CommandRegistry {
 public:
  struct Binding {
    std::vector<StateSlot> states;
    RawBody body;
  };

  // Over the whole command table, with every body unbound and the menu snapshot's reader in place.
  CommandRegistry();

  // Binds a body taking the command's input and its shared states in table order:
  //   registry.bind<WindowCtlState>("set_pet_scale",
  //       [](const CommandInput& in, WindowCtlState& s) { return set_pet_scale(s, in.get<double>("scale")); });
  // An unknown name, a second binding or states other than the row's throw std::logic_error.
  template <class... States, class Fn>
  void bind(std::string_view name, Fn body) {
    bind_raw(name, {state_slot<States>()...},
             [body = std::move(body)](const CommandInput& input, const StateList& states) {
               return call_with_states<States...>(body, input, states, std::index_sequence_for<States...>{});
             });
  }
  void bind_raw(std::string_view name, std::vector<StateSlot> states, RawBody body);

  // Installs the reader of a record argument type (one per record name).
  void provide_record(std::string_view record, RecordReader reader);

  const Binding* binding(const CommandSpec& spec) const;
  const RecordReader* record_reader(std::string_view record) const;
  // Names whose body has not been bound, in table order.
  std::vector<std::string_view> unbound() const;

 private:
  template <class... States, class Fn, size_t... I>
  static CommandOutcome call_with_states(const Fn& body, const CommandInput& input, const StateList& states,
                                         std::index_sequence<I...>) {
    return body(input, *static_cast<States*>(states[I].get())...);
  }

  std::vector<std::unique_ptr<Binding>> bindings_;  // one slot per table row
  std::vector<std::pair<std::string, RecordReader>> records_;
};

}  // namespace pawvella
