#include "account/signin_replies.h"

namespace pawvella {
namespace {

// Reads the members of one reply object; each getter marks the reply unreadable on a wrong kind.
class ReplyReader {
 public:
  explicit ReplyReader(const nlohmann::json& value) : value_(value), ok_(value.is_object()) {
    if (!ok_) return;
    const auto found = value.find("ok");
    ok_ = found != value.end() && found->is_boolean();
  }
  bool readable() const { return ok_; }
  bool accepted() const { return value_.at("ok").get<bool>(); }

  std::optional<std::string> text(const char* key) {
    const auto* member = present(key);
    if (!member) return std::nullopt;
    if (!member->is_string()) return fail<std::string>();
    return member->get<std::string>();
  }
  std::optional<uint64_t> count(const char* key) {
    const auto* member = present(key);
    if (!member) return std::nullopt;
    if (!member->is_number_unsigned()) return fail<uint64_t>();
    return member->get<uint64_t>();
  }
  std::optional<AccountUser> user(const char* key) {
    const auto* member = present(key);
    if (!member) return std::nullopt;
    auto user = read_account_user(*member);
    if (!user) return fail<AccountUser>();
    return user;
  }

 private:
  const nlohmann::json* present(const char* key) const {
    if (!ok_) return nullptr;
    const auto found = value_.find(key);
    return found == value_.end() || found->is_null() ? nullptr : &*found;
  }
  template <class T>
  std::optional<T> fail() {
    ok_ = false;
    return std::nullopt;
  }

  const nlohmann::json& value_;
  bool ok_;
};

}  // namespace

std::optional<SendCodeApiResp> read_send_code_reply(const nlohmann::json& value) {
  ReplyReader reader(value);
  if (!reader.readable()) return std::nullopt;
  SendCodeApiResp reply;
  reply.ok = reader.accepted();
  reply.email = reader.text("email");
  reply.cooldown_seconds = reader.count("cooldown_seconds");
  reply.expires_in = reader.count("expires_in");
  reply.dev_code = reader.text("dev_code");
  reply.message = reader.text("message");
  if (!reader.readable()) return std::nullopt;
  return reply;
}

std::optional<VerifyCodeApiResp> read_verify_code_reply(const nlohmann::json& value) {
  ReplyReader reader(value);
  if (!reader.readable()) return std::nullopt;
  VerifyCodeApiResp reply;
  reply.ok = reader.accepted();
  reply.code = reader.text("code");
  reply.email = reader.text("email");
  reply.cooldown_seconds = reader.count("cooldown_seconds");
  reply.dev_code = reader.text("dev_code");
  reply.session_token = reader.text("session_token");
  reply.user = reader.user("user");
  reply.message = reader.text("message");
  if (!reader.readable()) return std::nullopt;
  return reply;
}

std::optional<ProfileApiResp> read_profile_reply(const nlohmann::json& value) {
  ReplyReader reader(value);
  if (!reader.readable()) return std::nullopt;
  ProfileApiResp reply;
  reply.ok = reader.accepted();
  reply.user = reader.user("user");
  reply.message = reader.text("message");
  if (!reader.readable()) return std::nullopt;
  return reply;
}

}  // namespace pawvella
