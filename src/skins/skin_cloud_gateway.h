// What the stores need of the account and the cloud: who is signed in, and fire-and-forget requests.
#pragma once

#include <optional>
#include <string>

namespace pawvella {

class SkinCloudGateway {
 public:
  virtual ~SkinCloudGateway() = default;
  // The signed-in account's id; none when signed out or the session cannot be read.
  virtual std::optional<std::string> signed_in_user_id() const = 0;
  // Each starts one background request with the session's token and returns at once; the outcome is
  // dropped. PUT "/v1/sync/skins/{id}" {"package_b64"} within 25 s.
  virtual void start_skin_upload(const std::string& skin_id, const std::string& package_b64) = 0;
  // DELETE "/v1/sync/skins/{id}" within 7 s.
  virtual void start_skin_delete(const std::string& skin_id) = 0;
  // Clears the desktop pin of a cloud library item (PATCH "/v1/market/library/{id}").
  virtual void start_library_unpin(const std::string& item_id) = 0;
};

}  // namespace pawvella
