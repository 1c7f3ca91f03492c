#include "commands/command_registry.h"

#include <stdexcept>

#include "commands/command_table.h"
#include "commands/menu_state_snapshot.h"
#include "shell/state_registry.h"

namespace pawvella {

std::string state_type_name(const std::type_info& type) {
  std::string name = readable_type_name(type);
  const size_t colon = name.rfind("::");
  return colon == std::string::npos ? name : name.substr(colon + 2);
}

CommandRegistry::CommandRegistry() : bindings_(command_table().size()) {
  provide_record("MenuStateSnapshot", [](const ArgJson& value, const ArgsDocument& document) -> ReadResult<std::any> {
    auto read = read_menu_state_snapshot(value, document);
    if (auto* failure = std::get_if<ArgFailure>(&read)) return std::move(*failure);
    return std::any(std::get<MenuStateSnapshot>(std::move(read)));
  });
}

void CommandRegistry::bind_raw(std::string_view name, std::vector<StateSlot> states, RawBody body) {
  const CommandSpec* spec = find_command(name);
  if (!spec) throw std::logic_error("binding an unknown command: " + std::string(name));
  auto& slot = bindings_[command_index(*spec)];
  if (slot) throw std::logic_error("command bound twice: " + std::string(name));
  bool same_states = states.size() == spec->states.size();
  for (size_t index = 0; same_states && index < states.size(); ++index)
    same_states = states[index].name == spec->states[index];
  if (!same_states) throw std::logic_error("command " + std::string(name) + " takes other shared states");
  slot = std::make_unique<Binding>(Binding{std::move(states), std::move(body)});
}

void CommandRegistry::provide_record(std::string_view record, RecordReader reader) {
  for (auto& [name, existing] : records_) {
    if (name == record) throw std::logic_error("record reader provided twice: " + std::string(record));
  }
  records_.emplace_back(std::string(record), std::move(reader));
}

const CommandRegistry::Binding* CommandRegistry::binding(const CommandSpec& spec) const {
  return bindings_[command_index(spec)].get();
}

const RecordReader* CommandRegistry::record_reader(std::string_view record) const {
  for (const auto& [name, reader] : records_) {
    if (name == record) return &reader;
  }
  return nullptr;
}

std::vector<std::string_view> CommandRegistry::unbound() const {
  std::vector<std::string_view> names;
  const auto table = command_table();
  for (size_t index = 0; index < table.size(); ++index) {
    if (!bindings_[index]) names.push_back(table[index].name);
  }
  return names;
}

}  // namespace pawvella
