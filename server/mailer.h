// Delivery of sign-in codes: SMTP, or mail files in an outbox folder.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "config.h"

namespace pawvella::server {

class Mailer {
 public:
  virtual ~Mailer() = default;
  // Empty on success, else why the mail was not delivered (never containing the code).
  [[nodiscard]] virtual std::string send_code(const std::string& email, const std::string& code,
                                              uint64_t valid_seconds) = 0;
};

// The message text of a sign-in mail, headers included.
[[nodiscard]] std::string sign_in_mail(const std::string& from, const std::string& to, const std::string& code,
                                       uint64_t valid_seconds);
// The outbox mailer when an outbox folder is set, else the SMTP mailer.
[[nodiscard]] std::unique_ptr<Mailer> make_mailer(const ServerConfig& config, std::string smtp_password);

}  // namespace pawvella::server
