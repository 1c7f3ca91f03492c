// Outbox files are written atomically and user-only; SMTP goes through libcurl with TLS required.
#include "mailer.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <mutex>

#include "crypto.h"
#include "util/atomic_file.h"
#include "util/paths.h"

namespace pawvella::server {

namespace {

// Writes each mail to a file of its own. The name starts with the time in milliseconds, and the
// random id keeps two mails of the same millisecond apart.
class OutboxMailer final : public Mailer {
 public:
  OutboxMailer(std::filesystem::path dir, std::string from) : dir_(std::move(dir)), from_(std::move(from)) {}
  std::string send_code(const std::string& email, const std::string& code, uint64_t valid_seconds) override {
    // A failure to create the folder is not reported here; the result of the write below decides
    // what the caller gets.
    std::error_code ec;
    std::filesystem::create_directories(dir_, ec);
    const auto name = std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(
                                         std::chrono::system_clock::now().time_since_epoch())
                                         .count()) +
                      "-" + random_id() + ".eml";
    if (auto error = write_file_atomically(dir_ / name, sign_in_mail(from_, email, code, valid_seconds))) {
      return "cannot write to the outbox: " + *error;
    }
    return {};
  }

 private:
  std::filesystem::path dir_;
  std::string from_;
};

// The mail text and how much of it libcurl has taken so far. It lives on the stack of send_code,
// which outlasts the transfer.
struct Upload {
  std::string text;
  size_t offset = 0;
};

// libcurl calls this until it returns 0, which marks the end of the mail. With a 300-byte text and
// a 200-byte buffer the calls return 200, 100 and 0.
size_t read_upload(char* buffer, size_t size, size_t count, void* user) {
  auto* upload = static_cast<Upload*>(user);
  const size_t n = std::min(size * count, upload->text.size() - upload->offset);
  std::copy_n(upload->text.data() + upload->offset, n, buffer);
  upload->offset += n;
  return n;
}

// Each send_code uses a fresh curl handle and blocks its caller until the transfer ends. The
// members are only read after construction.
class SmtpMailer final : public Mailer {
 public:
  SmtpMailer(const ServerConfig& c, std::string password)
      : url_(c.smtp_url), user_(c.smtp_user), password_(std::move(password)), from_(c.smtp_from) {
    // libcurl's global setup has to come before the first handle and is needed once per process,
    // however many mailers are made.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  }
  std::string send_code(const std::string& email, const std::string& code, uint64_t valid_seconds) override {
    CURL* curl = curl_easy_init();
    if (!curl) return "cannot start the mail client";
    Upload upload{sign_in_mail(from_, email, code, valid_seconds)};
    // These are the envelope addresses the SMTP server acts on; the From and To lines inside the
    // mail are separate text.
    const std::string from = "<" + from_ + ">";
    const std::string to = "<" + email + ">";
    curl_slist* recipients = curl_slist_append(nullptr, to.c_str());
    curl_easy_setopt(curl, CURLOPT_URL, url_.c_str());
    // Without TLS the transfer fails, so neither the password nor the code goes out in clear text.
    curl_easy_setopt(curl, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
    if (!user_.empty()) {
      curl_easy_setopt(curl, CURLOPT_USERNAME, user_.c_str());
      curl_easy_setopt(curl, CURLOPT_PASSWORD, password_.c_str());
    }
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, from.c_str());
    // libcurl keeps only the pointer to this list, so it is freed after the transfer.
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, recipients);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, read_upload);
    curl_easy_setopt(curl, CURLOPT_READDATA, &upload);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 20L);
    // Keeps libcurl from using signals for its timeouts, which would be unsafe in a program with
    // several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    const CURLcode rc = curl_easy_perform(curl);
    curl_slist_free_all(recipients);
    curl_easy_cleanup(curl);
    // The text depends only on the result code, so it cannot contain the sign-in code.
    return rc == CURLE_OK ? std::string() : std::string("SMTP delivery failed: ") + curl_easy_strerror(rc);
  }

 private:
  std::string url_;
  std::string user_;
  std::string password_;
  std::string from_;
};

}  // namespace

std::string sign_in_mail(const std::string& from, const std::string& to, const std::string& code,
                         uint64_t valid_seconds) {
  // The empty line after Content-Type ends the headers. Minutes are rounded down: 600 seconds read
  // as 10, 90 as 1.
  return "From: " + from + "\r\nTo: " + to +
         "\r\nSubject: Pawvella sign-in code\r\n"
         "MIME-Version: 1.0\r\nContent-Type: text/plain; charset=UTF-8\r\n\r\n"
         "Pawvella code: " +
         code + "\r\n" + "Valid for " + std::to_string(valid_seconds / 60) + " minutes.\r\n";
}

// With an outbox folder set, the SMTP password goes unused and is dropped on return.
std::unique_ptr<Mailer> make_mailer(const ServerConfig& config, std::string smtp_password) {
  if (!config.outbox_dir.empty()) {
    return std::make_unique<OutboxMailer>(config.outbox_dir,
                                          config.smtp_from.empty() ? "no-reply@localhost" : config.smtp_from);
  }
  return std::make_unique<SmtpMailer>(config, std::move(smtp_password));
}

}  // namespace pawvella::server
