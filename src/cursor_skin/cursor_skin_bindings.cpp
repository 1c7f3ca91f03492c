/*
 * Connects the page's commands to the cursor skin code. The pack argument first goes through a
 * search for repeated keys, then through the strict reader, and reaches the apply command as a
 * typed record; the other two commands take only the shared state.
 */
#include "cursor_skin/cursor_skin_bindings.h"

#include "cursor_skin/cursor_skin_cmds.h"

namespace pawvella {
namespace {

// A key that came twice in the pack or in one of its roles; the document kept only the first value.
std::optional<std::string> duplicate_key(const ArgJson& value, const ArgsDocument& document) {
  if (!value.is_object()) return std::nullopt;
  // The bound is inclusive: an object with three keys is probed with 0, 1, 2 and 3, and the first
  // hit ends the search.
  for (size_t seen = 0; seen <= value.size(); ++seen) {
    if (const auto* duplicate = document.duplicate_in(value, seen)) return duplicate->key;
  }
  return std::nullopt;
}

ReadResult<std::any> read_pack(const ArgJson& value, const ArgsDocument& document) {
  auto duplicate = duplicate_key(value, document);
  if (const ArgJson* roles = value.is_object() && value.contains("roles") ? &value.at("roles") : nullptr;
      !duplicate && roles && roles->is_array()) {
    // Only reached when the pack object itself has no repeated key, so that one is reported first.
    // A role that is not an object yields no duplicate here and is left to the reader.
    for (const ArgJson& role : *roles) {
      if ((duplicate = duplicate_key(role, document))) break;
    }
  }
  if (duplicate) return ArgFailure{"duplicate field `" + *duplicate + "`"};
  auto read = read_apply_cursor_skin_payload(nlohmann::json(value));
  if (auto* detail = std::get_if<std::string>(&read)) return ArgFailure{std::move(*detail)};
  return std::any(std::get<ApplyCursorSkinPayload>(std::move(read)));
}

}  // namespace

void bind_cursor_skin_commands(CommandRegistry& registry) {
  registry.provide_record("ApplyCursorSkinPayload", read_pack);
  registry.bind<CursorSkinState>("apply_cursor_skin_frames", [](const CommandInput& in, CursorSkinState& state) {
    return apply_cursor_skin_frames(in.record<ApplyCursorSkinPayload>("payload"), state);
  });
  registry.bind<CursorSkinState>("get_cursor_skin_status",
                                 [](const CommandInput&, CursorSkinState& state) { return get_cursor_skin_status(state); });
  registry.bind<CursorSkinState>("disable_cursor_skin",
                                 [](const CommandInput&, CursorSkinState& state) { return disable_cursor_skin(state); });
}

}  // namespace pawvella
