// The sync tests' routed server and account manager, with real skin and keyboard stores in a temporary
// folder, and recorders of the store events and error-stream lines.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <mutex>

#include "account/market/market_context.h"
#include "package_builder.h"
#include "skins/keyboard_store.h"
#include "skins/skin_store.h"
#include "store_fixture.h"
#include "sync_fixture.h"

namespace pawvella::testing {

// A library item as the server writes it.
inline std::string item_json(const std::string& id, uint32_t version, bool pinned, const std::string& extra = "") {
  return R"({"id":")" + id + R"(","slug":")" + id + R"(-slug","name":"作品 )" + id + R"(","skin_version":)" +
         std::to_string(version) + R"(,"pinned_desktop":)" + (pinned ? "true" : "false") + extra + "}";
}

inline std::string join(const std::vector<std::string>& parts) {
  std::string out;
  for (const auto& part : parts) out += (out.empty() ? "" : ",") + part;
  return out;
}

inline std::string library_json(const std::vector<std::string>& skins, const std::vector<std::string>& keyboards,
                                const std::string& extra = R"(,"pinned_count":1,"pin_limit":3,"keyboard_pinned_count":1,"keyboard_pin_limit":5)") {
  return R"({"ok":true,"items":[)" + join(skins) + R"(],"keyboards":[)" + join(keyboards) + "]" + extra + "}";
}

// Signed market packages (v3) of the test key.
inline std::string market_skin(const std::string& local_id, const std::string& market_id, uint32_t version) {
  return package_file("skin", local_id, 3, {{"marketplaceSkinId", market_id}, {"skinVersion", version}});
}
inline std::string market_keyboard(const std::string& local_id, const std::string& market_id, uint32_t version) {
  return package_file("keyboard", local_id, 3, {{"marketplaceId", market_id}, {"keyboardVersion", version}});
}

inline std::string package_reply(const std::string& envelope, const std::string& kind = "keyboard") {
  return R"({"ok":true,"asset_kind":")" + kind + R"(","envelope":)" + envelope + "}";
}

class MarketTest : public SyncTest {
 protected:
  MarketTest()
      : skin_store_(load_skin_store(test_public_key_hex(), dir_.path() / "skins", std::nullopt)),
        keyboards_(std::make_shared<CustomKeyboardStore>(dir_.path() / "keyboards", test_public_key_hex())) {}

  MarketContext context() {
    return MarketContext{client_, manager_, skin_store_.get(), keyboards_.get(), recorder_.events(),
                         [this](std::string_view line) {
                           std::lock_guard lock(lines_mutex_);
                           lines_.emplace_back(line);
                         }};
  }

  void off(const std::string& key) {
    std::lock_guard lock(route_mutex_);
    hooks_.erase(key);
  }
  std::vector<std::string> lines() {
    std::lock_guard lock(lines_mutex_);
    return lines_;
  }
  // The names of the store events sent, in order.
  std::vector<std::string> event_names() const {
    std::vector<std::string> out;
    for (const auto& [name, payload] : recorder_.sent()) out.push_back(name);
    return out;
  }

  // Market copies as the store holds them: market id -> version.
  std::map<std::string, uint32_t> market_keyboards(const std::string& user = "u1") {
    std::map<std::string, uint32_t> out;
    for (const auto& [id, entry] : installed_keyboard_ids(*keyboards_, user)) out[id] = entry.keyboard_version;
    return out;
  }

  std::shared_ptr<CustomSkinStore> skin_store_;
  std::shared_ptr<CustomKeyboardStore> keyboards_;
  EventRecorder recorder_;
  std::mutex lines_mutex_;
  std::vector<std::string> lines_;
};

}  // namespace pawvella::testing
