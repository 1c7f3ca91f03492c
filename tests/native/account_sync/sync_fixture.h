// A scripted HTTPS server routed by path, a real state store and account manager in a temporary folder,
// and a recording publisher: what the sync operations run with in their tests.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <mutex>

#include "account/sync/sync_context.h"
#include "account_cmds_fixture.h"
#include "state_store/best_copy.h"
#include "state_store/guarded_save.h"
#include "state_store/state_store.h"

namespace pawvella::testing {

inline ScriptedReply reply(int status, std::string body) {
  ScriptedReply out;
  out.status = status;
  out.body = std::move(body);
  return out;
}

// The script installed in the constructor answers each request from routes_, and a test fills that
// table through route and on before it runs an operation with sync_context. Afterwards seen,
// requests_to and events_named show what was sent and published.
class SyncTest : public AccountCmdsTest {
 protected:
  // The folders come from dir_ in the base class, which is complete before store_ is built.
  SyncTest() : store_(folders()) {
    server_.set_script([this](const SeenRequest& request) {
      // The lock is held while the hook runs, and std::mutex is not recursive, so a hook must not
      // call route or on.
      std::lock_guard lock(route_mutex_);
      std::string path = request.path;
      // Requests may arrive under either base prefix and share one set of routes. Both prefixes
      // are four characters long, so "/one/v1/x" and "/two/v1/x" both become "/v1/x".
      for (const char* prefix : {"/one", "/two"})
        if (path.rfind(prefix, 0) == 0) path = path.substr(4);
      const std::string key = request.method + " " + path;
      if (auto hook = hooks_.find(key); hook != hooks_.end()) hook->second(request);
      auto& queue = routes_[key];
      if (queue.empty()) return reply(404, R"({"ok":false,"message":"no route"})");
      ScriptedReply reply = queue.front();
      // The last reply stays in the queue: with replies A and B the requests get A, B, B and so
      // on. An unknown key has an empty queue and gets the 404 above.
      if (queue.size() > 1) queue.pop_front();
      return reply;
    });
  }

  StoreFolders folders() const {
    StoreFolders out;
    out.app_data = dir_.path() / "data";
    out.legacy = dir_.path() / "legacy";
    return out;
  }

  // The answers for "METHOD /v1/…", in order; the last one repeats.
  void route(const std::string& key, std::vector<ScriptedReply> replies) {
    std::lock_guard lock(route_mutex_);
    // Replaces what is left of an earlier queue for the key, so a test can change the answers
    // between two operations.
    routes_[key] = std::deque<ScriptedReply>(replies.begin(), replies.end());
  }
  void route(const std::string& key, int status, std::string body) {
    ScriptedReply reply;
    reply.status = status;
    reply.body = std::move(body);
    route(key, std::vector<ScriptedReply>{reply});
  }
  // Runs when a request for `key` arrives, before its answer.
  void on(const std::string& key, std::function<void(const SeenRequest&)> hook) {
    std::lock_guard lock(route_mutex_);
    hooks_[key] = std::move(hook);
  }

  SyncContext sync_context() {
    SyncContext context{client_, manager_, publisher_, &store_, skins_, kDeviceHash, {}, {}};
    // Reads now_ms_ at each call, so a test can move the clock after making the context. The
    // context points into this fixture and must not outlive it.
    context.now_ms = [this] { return now_ms_; };
    return context;
  }

  // "METHOD /path" of every request, base prefix dropped.
  std::vector<std::string> seen() const {
    std::vector<std::string> out;
    for (const auto& request : requests()) {
      // Drops four characters unconditionally, so each recorded path must start with one of the
      // two base prefixes.
      std::string path = request.path.substr(4);
      out.push_back(request.method + " " + path);
    }
    return out;
  }
  std::vector<SeenRequest> requests_to(const std::string& key) const {
    std::vector<SeenRequest> out;
    for (const auto& request : requests())
      if (request.method + " " + request.path.substr(4) == key) out.push_back(request);
    return out;
  }

  // A truthy result from the write is an error. The ASSERT ends only this helper, and the test
  // goes on with the failure recorded.
  void put_shop(const std::string& text) { ASSERT_FALSE(write_shop_state(store_, text)); }
  void put_fishing(const std::string& text) { ASSERT_FALSE(write_fishing_state(store_, text)); }
  void put_restaurant(const std::string& text) { ASSERT_FALSE(write_restaurant_state(store_, text)); }
  void put_settings(const std::string& text) { ASSERT_FALSE(write_settings_json(store_, text)); }

  std::vector<std::string> events_named(const std::string& name) const {
    std::vector<std::string> out;
    // An event is recorded as its name, a space and its payload. Matching the space as well keeps
    // a name from also matching longer names that begin with it.
    for (const auto& event : publisher_.events())
      if (event.rfind(name + " ", 0) == 0) out.push_back(event.substr(name.size() + 1));
    return out;
  }

  PersistedAccountSession stored() {
    auto session = manager_.current_session_token("signed out");
    EXPECT_TRUE(std::holds_alternative<PersistedAccountSession>(session));
    // When no session is stored, std::get throws after the EXPECT above has recorded the failure,
    // so the test ends at this point.
    return std::get<PersistedAccountSession>(session);
  }

  StateStore store_;
  CustomSkinStore* skins_ = nullptr;
  uint64_t now_ms_ = 1700000000123;
  // Guards routes_ and hooks_, which both the server's script and the test's own calls use.
  std::mutex route_mutex_;
  std::map<std::string, std::deque<ScriptedReply>> routes_;
  std::map<std::string, std::function<void(const SeenRequest&)>> hooks_;
};

}  // namespace pawvella::testing
