// The hooks that window and service owners register at build (second-launch actions, exit flushes),
// and the start-up report of those still missing.
#pragma once

#include <string>
#include <vector>

namespace pawvella {

// One line per hook nobody registered: its name, its owner and what the app does without it.
std::vector<std::string> missing_owner_hooks();

// Logs each missing hook; called once the start-up windows and services are built.
void log_missing_owner_hooks();

}  // namespace pawvella
