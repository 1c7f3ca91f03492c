// Request bodies and sign-in steps shared by the server's tests.
#pragma once

#include <map>
#include <mutex>
#include <string>

#include <gtest/gtest.h>
#include <httplib.h>

#include "server_process.h"

namespace pawvella::testing {

// A device hash: 64 lower-case hex digits, one per device number.
inline std::string device(int n) {
  std::string hex = std::to_string(n);
  return std::string(64 - hex.size(), 'a') + hex;
}

inline Json device_fields(int n) {
  return Json{{"client_type", "desktop"}, {"device_hash", device(n)}, {"device_label", "Windows"}};
}

inline Json verify_body(const std::string& email, const std::string& code, int device_n) {
  Json body = device_fields(device_n);
  body["email"] = email;
  body["code"] = code;
  return body;
}

inline Json login_body(const std::string& email, const std::string& password, int device_n) {
  Json body = device_fields(device_n);
  body["email"] = email;
  body["password"] = password;
  return body;
}

// The member of a reply at a JSON pointer ("/user/email"); null when the reply has none, so a reply of
// another shape fails its check instead of ending the test binary.
inline Json pick(const Json& body, const std::string& pointer) {
  const Json::json_pointer at(pointer);
  return body.contains(at) ? body.at(at) : Json(nullptr);
}

// Signs in by e-mail code on the device; the session token, empty (with a test failure) when refused.
inline std::string sign_in(const ServerProcess& server, const std::string& email, int device_n = 1) {
  const HttpReply sent = server.send_json("POST", "/v1/auth/send-code", {{"email", email}});
  EXPECT_EQ(sent.status, 200) << sent.raw;
  const std::string code = server.take_mailed_code(email);
  EXPECT_EQ(code.size(), 6u) << "no mail to " << email;
  const HttpReply verified = server.send_json("POST", "/v1/auth/verify-code", verify_body(email, code, device_n));
  EXPECT_EQ(verified.status, 200) << verified.raw;
  const Json token = pick(verified.body, "/session_token");
  return verified.status == 200 && token.is_string() ? token.get<std::string>() : std::string();
}

// The sessions of one account's devices, each signed in on its device at first use; a push is taken
// only on the session of the device it names.
class DeviceTokens {
 public:
  DeviceTokens(const ServerProcess& server, std::string email) : server_(server), email_(std::move(email)) {}
  std::string operator()(int device_n) {
    std::lock_guard lock(mutex_);
    std::string& token = tokens_[device_n];
    if (token.empty()) token = sign_in(server_, email_, device_n);
    return token;
  }
  // The session of the device a push body names (device numbers 1 to 99).
  std::string for_body(const Json& body) {
    const std::string hash = body.is_object() ? body.value("device_hash", "") : "";
    for (int n = 1; n < 100; ++n) {
      if (device(n) == hash) return (*this)(n);
    }
    return (*this)(1);
  }

 private:
  const ServerProcess& server_;
  const std::string email_;
  std::mutex mutex_;
  std::map<int, std::string> tokens_;
};

// A progress shop as the app pushes it.
inline Json shop_of(uint64_t stars, uint64_t lifetime, uint64_t keys, Json ids = Json::array()) {
  return Json{{"version", 3},
              {"stars", stars},
              {"lifetimeStars", lifetime},
              {"lifetimeKeystrokes", keys},
              {"actionProgress", 2},
              {"unlockedIds", std::move(ids)},
              {"updatedAt", 1}};
}

// A full-sync push body of the device with its deltas.
inline Json push_body(int device_n, const std::string& nonce, const Json& shop, uint64_t dl, uint64_t ds, uint64_t dk) {
  return Json{{"device_hash", device(device_n)}, {"device_label", "Windows"}, {"sync_nonce", nonce},
              {"sync_cosmetics", false},         {"sync_settings", false},    {"shop", shop},
              {"delta_lifetime_stars", dl},      {"delta_spent_stars", ds},   {"delta_keystrokes", dk}};
}

// The options of a server that answers every code request at once (no cooldown).
// A kept-alive HTTPS client to the server that trusts its test certificate only.
inline void keep_alive_to(httplib::SSLClient& http, const ServerProcess& server) {
  http.set_ca_cert_path(server.ca_file().c_str());
  http.enable_server_certificate_verification(true);
  http.set_keep_alive(true);
  http.set_tcp_nodelay(true);
}

inline std::vector<std::string> quick_codes() { return {"--code-cooldown", "0"}; }

}  // namespace pawvella::testing
