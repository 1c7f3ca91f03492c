// The table of every page command, and name matching.
#pragma once

#include <span>
#include <string_view>

#include "commands/command_spec.h"

namespace pawvella {

// All commands, in table order. Built once on first use; a malformed row ends the process.
std::span<const CommandSpec> command_table();

// The row with exactly this name (bytes, case-sensitive), or null. Allocates nothing.
const CommandSpec* find_command(std::string_view name);

// Index of a row of command_table().
size_t command_index(const CommandSpec& spec);

}  // namespace pawvella
