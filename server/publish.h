// Operator commands on the server host: publish a market work from a package signed elsewhere, or hide it.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "store/store.h"

namespace pawvella::server {

struct PublishRequest {
  bool unpublish = false;
  std::string database = "pawvella-server.db";
  std::string kind;  // "skin" or "keyboard"
  std::string work_id;
  std::string slug;
  std::string package_path;
  std::string author_email;  // empty: no author
  std::string cover;
  uint64_t price = 0;
  bool featured = false;
  std::string public_key_hex;  // empty: the build's package key
};

// The request of "publish-work …" or "unpublish-work …" (the words after the command), or why not.
[[nodiscard]] std::variant<PublishRequest, std::string> parse_publish_args(bool unpublish,
                                                                           const std::vector<std::string>& args);
[[nodiscard]] std::string publish_help_text();

// Verifies the package with the key and stores it as the work's next version; empty on success, else the
// reason (the package parser's own message for a package it refuses).
[[nodiscard]] std::string publish_work(Store& store, const PublishRequest& request, uint64_t now);
[[nodiscard]] std::string unpublish_work(Store& store, const std::string& work_id);

}  // namespace pawvella::server
