#include "commands/command_input.h"

#include <stdexcept>

namespace pawvella {

CommandInput::CommandInput(AppHandle app, const CommandSpec& spec, std::string window_label,
                           std::vector<ArgValue> values)
    : app_(std::move(app)), spec_(&spec), window_label_(std::move(window_label)), values_(std::move(values)) {}

const ArgValue& CommandInput::slot(std::string_view key) const {
  for (size_t index = 0; index < spec_->args.size() && index < values_.size(); ++index) {
    if (spec_->args[index].key == key) return values_[index];
  }
  throw std::logic_error("command " + std::string(spec_->name) + " declares no argument " + std::string(key));
}

void CommandInput::throw_wrong_access(std::string_view key) const {
  throw std::logic_error("argument " + std::string(key) + " of command " + std::string(spec_->name) +
                         " read as another type or while absent");
}

}  // namespace pawvella
