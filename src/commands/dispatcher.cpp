#include "commands/dispatcher.h"

#include <algorithm>
#include <exception>
#include <variant>

#include "commands/command_table.h"
#include "util/log.h"

namespace pawvella {
namespace {

using ArgRead = ReadResult<ArgValue>;

template <class T>
ArgRead lift(ReadResult<T> result) {
  if (auto* failure = std::get_if<ArgFailure>(&result)) return std::move(*failure);
  return ArgValue(std::get<T>(std::move(result)));
}

ReadResult<std::any> read_record(const ArgType& type, const ArgJson& value, const ArgsDocument& document,
                                 const CommandRegistry& registry) {
  if (const RecordReader* reader = registry.record_reader(type.record)) return (*reader)(value, document);
  // No reader in this build: only the shape is checked and the JSON is kept.
  if (value.is_object() || value.is_array()) return std::any(value);
  return ArgFailure{invalid_type_detail(value, "struct " + std::string(type.record))};
}

ArgRead read_item(const ArgType& type, const ArgJson& value, const ArgsDocument& document,
                  const CommandRegistry& registry) {
  switch (type.kind) {
    case ArgKind::kBool:
      return lift(read_bool(value));
    case ArgKind::kF64:
      return lift(read_f64(value));
    case ArgKind::kU8:
      return lift(read_u8(value));
    case ArgKind::kU32:
      return lift(read_u32(value));
    case ArgKind::kU64:
      return lift(read_u64(value));
    case ArgKind::kString:
      return lift(read_string(value));
    case ArgKind::kAny:
      return ArgValue(value);
    case ArgKind::kStringMap: {
      if (!value.is_object()) return ArgFailure{invalid_type_detail(value, "a map")};
      StringMap map;
      for (const auto& item : value.items()) {
        auto text = read_string(item.value());
        if (auto* failure = std::get_if<ArgFailure>(&text)) return std::move(*failure);
        map.emplace(item.key(), std::get<std::string>(std::move(text)));
      }
      return ArgValue(std::move(map));
    }
    case ArgKind::kRecord:
      return lift(read_record(type, value, document, registry));
  }
  return ArgFailure{invalid_type_detail(value, "a value")};
}

// Arrays of strings become a list of texts; arrays of records a list of records.
ArgRead read_value(const ArgType& type, const ArgJson& value, const ArgsDocument& document,
                   const CommandRegistry& registry) {
  if (!type.array) return read_item(type, value, document, registry);
  if (!value.is_array()) return ArgFailure{invalid_type_detail(value, "a sequence")};
  std::vector<std::string> texts;
  std::vector<std::any> records;
  for (const ArgJson& item : value) {
    ArgRead read = read_item(type, item, document, registry);
    if (auto* failure = std::get_if<ArgFailure>(&read)) return std::move(*failure);
    ArgValue& one = std::get<ArgValue>(read);
    if (auto* text = std::get_if<std::string>(&one)) {
      texts.push_back(std::move(*text));
    } else if (auto* record = std::get_if<std::any>(&one)) {
      records.push_back(std::move(*record));
    }
  }
  if (type.kind == ArgKind::kRecord) return ArgValue(std::move(records));
  return ArgValue(std::move(texts));
}

struct Call {
  AppHandle app;
  std::shared_ptr<const CommandRegistry> registry;
  const CommandSpec* spec;
  std::string args_json;
  bool bytes_payload;
  std::string window_label;
};

// Takes the inputs in table order and runs the body; the outcome is the answer or the first failure.
CommandOutcome take_inputs_and_run(const Call& call) {
  const CommandSpec& spec = *call.spec;
  ArgsDocument document;
  if (!call.bytes_payload) {
    auto parsed = parse_args_document(call.args_json);
    if (auto* error = std::get_if<std::string>(&parsed))
      return CommandOutcome::error("invalid arguments for command `" + std::string(spec.name) + "`: " + *error);
    document = std::get<ArgsDocument>(std::move(parsed));
  }

  if (!spec.callers.empty() &&
      std::find(spec.callers.begin(), spec.callers.end(), call.window_label) == spec.callers.end())
    return CommandOutcome::error("command `" + std::string(spec.name) + "` is not allowed from window `" +
                                 call.window_label + "`");
  const CommandRegistry::Binding* binding = call.registry->binding(spec);
  StateList states;
  if (binding) {
    for (const StateSlot& slot : binding->states) {
      auto state = slot.resolve(call.app);
      if (!state)
        return CommandOutcome::error("shared state `" + slot.name + "` of command `" + std::string(spec.name) +
                                     "` is not registered; it must be registered before the command is used");
      states.push_back(std::move(state));
    }
  }

  std::vector<ArgValue> values;
  values.reserve(spec.args.size());
  for (const ArgSpec& arg : spec.args) {
    if (call.bytes_payload)
      return CommandOutcome::error(invalid_args_text(arg.key, spec.name, bytes_payload_detail(spec.name, arg.key)));
    const ArgJson* value = document.member(arg.key);
    if (!value || (arg.optional && value->is_null())) {
      if (!arg.optional)
        return CommandOutcome::error(invalid_args_text(arg.key, spec.name, missing_key_detail(spec.name, arg.key)));
      values.emplace_back();
      continue;
    }
    ArgRead read = read_value(arg.type, *value, document, *call.registry);
    if (auto* failure = std::get_if<ArgFailure>(&read))
      return CommandOutcome::error(invalid_args_text(arg.key, spec.name, failure->detail));
    values.push_back(std::get<ArgValue>(std::move(read)));
  }

  if (!binding) return CommandOutcome::error(not_available_text(spec.name));
  const CommandInput input(call.app, spec, call.window_label, std::move(values));
  return binding->body(input, states);
}

// Text of a body or task that ended without a result.
std::string failure_text(const CommandSpec& spec, std::string_view cause) {
  if (!spec.interrupted.empty()) {
    std::string text(spec.interrupted);
    if (const size_t mark = text.find("{}"); mark != std::string::npos) text.replace(mark, 2, cause);
    return text;
  }
  if (spec.route == Route::kSync) return "command `" + std::string(spec.name) + "` failed: " + std::string(cause);
  return "task of command `" + std::string(spec.name) + "` failed: " + std::string(cause);
}

void run_and_reply(const Call& call, const InvokeReply& reply) {
  std::string failure;
  try {
    const CommandOutcome outcome = take_inputs_and_run(call);
    if (outcome.is_ok()) {
      reply.resolve_json(outcome.to_json_text());
    } else {
      reply.reject(outcome.error_text());
    }
    return;
  } catch (const std::exception& error) {
    failure = error.what();
  } catch (...) {
    failure = "unknown exception";
  }
  // Arguments and causes may carry user data; the log names the command only.
  log_line("command " + std::string(call.spec->name) + " ended with an exception");
  reply.reject(failure_text(*call.spec, failure));
}

}  // namespace

std::string not_available_text(std::string_view command) {
  return "command " + std::string(command) + " is not available in this build";
}

InvokeHandler make_invoke_handler(AppHandle app, std::shared_ptr<const CommandRegistry> registry) {
  return [app = std::move(app), registry = std::move(registry)](Invocation& invocation) {
    const CommandSpec* spec = find_command(invocation.command);
    if (!spec) return false;
    Call call{app,
              registry,
              spec,
              std::move(invocation.args_json),
              invocation.bytes_payload,
              std::move(invocation.window_label)};
    const InvokeReply reply = invocation.reply;
    if (spec->route == Route::kSync) {
      run_and_reply(call, reply);
      return true;
    }
    auto task = [call = std::move(call), reply] { run_and_reply(call, reply); };
    const bool started =
        spec->route == Route::kAsync ? app.spawn_async(std::move(task)) : app.spawn_blocking(std::move(task));
    if (!started) reply.reject(failure_text(*spec, "the task could not start"));
    return true;
  };
}

}  // namespace pawvella
