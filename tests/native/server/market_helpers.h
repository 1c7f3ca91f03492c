// Publishing works into a running server's database, and the app's reading rules for market and board
// replies: listed keys of the stated type, required ones present.
#pragma once

#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "api_helpers.h"
#include "package_builder.h"

namespace pawvella::testing {

// Runs "pawvella-server publish-work" on the server's database with a package file.
inline ExitResult publish(const ServerProcess& server, const std::string& kind, const std::string& id,
                          const std::string& file, std::vector<std::string> extra = {}) {
  // The file takes its name from the id, so publishing the same id again overwrites the earlier
  // file. The id must therefore be usable as part of a file name.
  const std::filesystem::path path = server.dir() / ("pkg-" + id + ".json");
  // The stream is a temporary: it is flushed and closed at the end of this statement, before the
  // command below opens the file. Binary mode keeps the bytes exactly as they were built.
  std::ofstream(path, std::ios::binary) << file;
  std::vector<std::string> args{"publish-work", "--database", server.database(),
                                "--kind", kind, "--id", id, "--package", path.string(),
                                "--skin-public-key", test_public_key_hex()};
  // Each flag and each value is an element of its own, as in {"--price", "30"}.
  args.insert(args.end(), extra.begin(), extra.end());
  // The exit status is handed back unchecked, so tests can expect a refusal as well as a success.
  return run_server_to_exit(args);
}

// A signed market package of the work at that version.
inline std::string market_package(const std::string& kind, const std::string& id, uint32_t version,
                                  nlohmann::ordered_json extra = nlohmann::ordered_json::object()) {
  // These two keys are set last and replace what the caller put in `extra` under the same names. A
  // kind other than "skin" gets the keyboard keys.
  extra[kind == "skin" ? "marketplaceSkinId" : "marketplaceId"] = id;
  extra[kind == "skin" ? "skinVersion" : "keyboardVersion"] = version;
  return package_file(kind, id, 3, std::move(extra));
}

// The OrNull kinds accept an explicit null, the plain ones refuse it. Whether the key may be
// absent is a separate matter, held in Field::required.
enum class Kind { kString, kBool, kU32, kU64, kU64OrNull, kBoolOrNull, kStringOrNull, kArray, kObjectOrNull, kAny };
struct Field {
  // Borrowed, not copied: it has to outlive the Field, as the string literals in the tables below
  // do.
  const char* key;
  Kind kind;
  // Covers absence only. An optional kString key that is present but null still fails.
  bool required = false;
};

inline bool has_kind(const Json& v, Kind kind) {
  switch (kind) {
    case Kind::kString:
      return v.is_string();
    case Kind::kBool:
      return v.is_boolean();
    case Kind::kU32:
      // The type is tested before the value is read. 4294967295 passes and 4294967296 fails, as do
      // -1 and 1.5.
      return v.is_number_unsigned() && v.get<uint64_t>() <= 0xffffffffu;
    case Kind::kU64:
      return v.is_number_unsigned();
    case Kind::kU64OrNull:
      return v.is_null() || v.is_number_unsigned();
    case Kind::kBoolOrNull:
      return v.is_null() || v.is_boolean();
    case Kind::kStringOrNull:
      return v.is_null() || v.is_string();
    case Kind::kArray:
      return v.is_array();
    case Kind::kObjectOrNull:
      return v.is_null() || v.is_object();
    case Kind::kAny:
      return true;
  }
  // Reached only by a value outside the enumerators, since each case returns.
  return false;
}

// Expects the record to read under the fields; `where` names it in failures.
inline void expect_record(const Json& record, const std::vector<Field>& fields, const std::string& where) {
  // A fatal failure leaves this helper only; the calling test runs on.
  ASSERT_TRUE(record.is_object()) << where << ": " << record.dump();
  for (const Field& f : fields) {
    // The loop goes over the expected fields, not over the record, so a key the table doesn't list
    // passes unnoticed.
    const auto it = record.find(f.key);
    if (it == record.end()) {
      EXPECT_FALSE(f.required) << where << " lacks " << f.key;
      continue;
    }
    EXPECT_TRUE(has_kind(*it, f.kind)) << where << "." << f.key << " = " << it->dump();
  }
}

inline const std::vector<Field>& author_fields() {
  // Built on the first call and shared afterwards, so the returned reference stays valid between
  // calls.
  static const std::vector<Field> f{{"shortUid", Kind::kString}, {"displayName", Kind::kString}};
  return f;
}
// One table serves both library lists, skins under "items" and keyboards under "keyboards".
inline const std::vector<Field>& library_item_fields() {
  static const std::vector<Field> f{{"id", Kind::kString, true},      {"slug", Kind::kString, true},
                                    {"name", Kind::kString, true},    {"species", Kind::kString},
                                    {"skinVersion", Kind::kU32},      {"priceStars", Kind::kU64},
                                    {"allowRemix", Kind::kBool},      {"pinnedDesktop", Kind::kBool},
                                    {"coverUrl", Kind::kString},      {"source", Kind::kString},
                                    {"author", Kind::kObjectOrNull}};
  return f;
}
// Here the slug may be absent, while a library item must have one.
inline const std::vector<Field>& feed_item_fields() {
  static const std::vector<Field> f{
      {"id", Kind::kString, true}, {"slug", Kind::kString},        {"name", Kind::kString, true},
      {"description", Kind::kString}, {"priceStars", Kind::kU64},  {"allowRemix", Kind::kBool},
      {"skinVersion", Kind::kU32}, {"coverUrl", Kind::kString},    {"isFeatured", Kind::kBool},
      {"likesCount", Kind::kU64},  {"salesCount", Kind::kU64},     {"author", Kind::kObjectOrNull},
      {"viewer", Kind::kObjectOrNull}};
  return f;
}
inline const std::vector<Field>& viewer_fields() {
  static const std::vector<Field> f{{"owned", Kind::kBool},
                                    {"isAuthor", Kind::kBool},
                                    {"liked", Kind::kBool},
                                    {"favorited", Kind::kBool},
                                    {"pinnedDesktop", Kind::kBool}};
  return f;
}

inline void expect_library(const Json& body) {
  expect_record(body,
                {{"ok", Kind::kBool, true},
                 {"items", Kind::kArray},
                 {"pinned_count", Kind::kU64},
                 {"pin_limit", Kind::kU64},
                 {"keyboards", Kind::kArray},
                 {"keyboard_pinned_count", Kind::kU64},
                 {"keyboard_pin_limit", Kind::kU64},
                 {"message", Kind::kStringOrNull}},
                "library");
  for (const char* list : {"items", "keyboards"}) {
    // Both lists are optional, so an absent one is read as empty and the loop is skipped.
    for (const Json& item : body.value(list, Json::array())) {
      expect_record(item, library_item_fields(), list);
      // The author may be absent or null, and its fields are looked at only when it is an object.
      if (item.contains("author") && item["author"].is_object()) expect_record(item["author"], author_fields(), "author");
    }
  }
}

inline void expect_feed(const Json& body) {
  expect_record(body,
                {{"ok", Kind::kBool, true},
                 {"items", Kind::kArray},
                 {"page", Kind::kU32},
                 {"total", Kind::kU64},
                 {"has_more", Kind::kBool},
                 {"message", Kind::kStringOrNull}},
                "feed");
  for (const Json& item : body.value("items", Json::array())) {
    expect_record(item, feed_item_fields(), "feed item");
    if (item["viewer"].is_object()) expect_record(item["viewer"], viewer_fields(), "viewer");
  }
}

inline void expect_acquire(const Json& body) {
  expect_record(body,
                {{"ok", Kind::kBool, true},
                 {"message", Kind::kStringOrNull},
                 {"price_stars", Kind::kU64},
                 {"balance_stars", Kind::kU64OrNull},
                 {"already_owned", Kind::kBool},
                 {"auto_pinned_desktop", Kind::kBoolOrNull}},
                "acquire");
}

// Checks the type of "ok", not its value, so a refusal with ok false passes too. Callers compare
// the value themselves.
inline void expect_simple_ok(const Json& body) {
  expect_record(body, {{"ok", Kind::kBool, true}, {"message", Kind::kStringOrNull}}, "simple");
}

}  // namespace pawvella::testing
