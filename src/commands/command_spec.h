// One row of the command table: name, route, inputs and owner of a page command.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace pawvella {

// How a body runs: at once on the main thread, as a task, or as a task on the blocking pool.
enum class Route : uint8_t { kSync, kAsync, kBlocking };

// The argument types commands use.
enum class ArgKind : uint8_t {
  kBool,       // true or false
  kF64,        // any JSON number
  kU8,         // whole number 0..255
  kU32,        // whole number 0..4294967295
  kU64,        // whole number 0..2^64-1
  kString,     // a JSON string
  kAny,        // any JSON value, unchanged
  kStringMap,  // an object whose values are all strings
  kRecord,     // a record in object or array form
};

struct ArgType {
  ArgKind kind = ArgKind::kAny;
  bool array = false;       // a JSON array whose items all read as `kind`
  std::string_view record;  // the record's name for kRecord
};

struct ArgSpec {
  std::string_view key;  // camelCase
  ArgType type;
  bool optional = false;  // missing or null means absent
};

struct CommandSpec {
  std::string_view name;
  Route route = Route::kSync;
  std::vector<ArgSpec> args;             // in the order they are taken
  std::vector<std::string_view> states;  // shared state type names, in order
  int owner = 0;                         // the subsystem whose body this is
  std::string_view interrupted;          // text when a task ends without a result; "{}" takes the cause
  bool takes_window = false;             // the body is handed the calling window
  std::vector<std::string_view> callers; // the only window labels that may call it; empty: any
};

std::string_view route_name(Route route);

}  // namespace pawvella
