/*
 * Runs two loopback servers inside the test process: an HTTPS server that answers from a script
 * and a CONNECT proxy that relays bytes. The HTTPS handler copies a routed request, records it
 * under the instance mutex, adds a line to the process-wide arrival log under a second mutex, then
 * asks the script for the reply. The proxy has one accept thread and one thread per client, and
 * its destructor wakes them by shutting sockets down before joining. The certificate files must be
 * on disk before the HTTPS server is constructed, because its constructor loads them.
 */
#include "loopback_https_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <stdexcept>
#include <thread>

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

namespace pawvella::testing {
namespace {

std::mutex g_log_mutex;
std::vector<std::string> g_arrivals;

// The certificate is issuer and subject of its own extensions. The key identifier value "hash" is
// computed from the subject's public key, so the key must be set before this is called.
void add_extension(X509* certificate, int nid, const char* value) {
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
  if (!extension) throw std::runtime_error("cannot make a certificate extension");
  // The certificate takes a copy, appended at the end (-1), so the local extension is still ours
  // to free.
  X509_add_ext(certificate, extension, -1);
  X509_EXTENSION_free(extension);
}

std::string lower(std::string text) {
  // The unsigned char parameter matters: tolower is undefined for the negative values a plain char
  // can give.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// The zeroed address asks for port 0, so the kernel picks a free one and getsockname reads it
// back. The caller owns the returned descriptor.
int listen_loopback(int& port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 16) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    throw std::runtime_error("cannot listen on loopback");
  port = ntohs(address.sin_port);
  return fd;
}

}  // namespace

TestCertificate make_test_certificate(const std::filesystem::path& dir) {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  X509* certificate = X509_new();
  if (!key || !certificate) throw std::runtime_error("cannot make a test key");
  // Versions count from zero: 2 means X.509 v3, the first that allows extensions.
  X509_set_version(certificate, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(certificate), static_cast<long>(std::time(nullptr)));
  X509_gmtime_adj(X509_getm_notBefore(certificate), -3600);
  X509_gmtime_adj(X509_getm_notAfter(certificate), 24 * 3600);
  X509_NAME* name = X509_get_subject_name(certificate);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
  // Issuer equal to subject, together with CA:TRUE, lets a client load this same file as its
  // trusted root.
  X509_set_issuer_name(certificate, name);
  X509_set_pubkey(certificate, key);
  add_extension(certificate, NID_basic_constraints, "critical,CA:TRUE");
  // A client that connects by address matches the IP entry, not the DNS one, so both are listed.
  add_extension(certificate, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
  add_extension(certificate, NID_subject_key_identifier, "hash");
  // Signing comes last because the signature covers every field and extension set above.
  if (X509_sign(certificate, key, EVP_sha256()) == 0) throw std::runtime_error("cannot sign the test certificate");

  TestCertificate out{dir / "test-ca.pem", dir / "test-key.pem"};
  FILE* cert_file = std::fopen(out.cert_file.c_str(), "w");
  FILE* key_file = std::fopen(out.key_file.c_str(), "w");
  if (!cert_file || !key_file) throw std::runtime_error("cannot write the test certificate");
  PEM_write_X509(cert_file, certificate);
  // No cipher and no passphrase: the key is written in the clear, so the server can load it
  // without a prompt.
  PEM_write_PrivateKey(key_file, key, nullptr, nullptr, 0, nullptr, nullptr);
  std::fclose(cert_file);
  std::fclose(key_file);
  X509_free(certificate);
  EVP_PKEY_free(key);
  return out;
}

// The mutex guards script and seen, which pool threads and the test thread share.
struct LoopbackHttpsServer::Impl {
  httplib::SSLServer server;
  std::thread thread;
  mutable std::mutex mutex;
  Script script;
  std::vector<SeenRequest> seen;
  Impl(const TestCertificate& certificate) : server(certificate.cert_file.c_str(), certificate.key_file.c_str()) {}
};

LoopbackHttpsServer::LoopbackHttpsServer(const TestCertificate& certificate)
    : impl_(std::make_unique<Impl>(certificate)) {
  if (!impl_->server.is_valid()) throw std::runtime_error("the test server cannot use its certificate");
  // Every open connection holds a thread until it closes, and stalled answers hold theirs for seconds:
  // more threads than a test's callers and stalls together, so no handshake waits in the queue.
  impl_->server.new_task_queue = [] { return new httplib::ThreadPool(32); };
  // Routed handlers (not the pre-routing hook), so request bodies are read before the answer.
  auto handler = [this](const httplib::Request& request, httplib::Response& response) {
    SeenRequest seen{request.method, request.target, {}, request.body, request.remote_port};
    // A header sent twice leaves one entry, with the value met last.
    for (const auto& [name, value] : request.headers) seen.headers[lower(name)] = value;
    Script script;
    {
      std::lock_guard lock(impl_->mutex);
      impl_->seen.push_back(seen);
      // The script is copied out and called without the lock, so it may itself call requests() or
      // set_script(), and a slow one holds up no other request. Several pool threads may run it at
      // once.
      script = impl_->script;
    }
    {
      std::lock_guard lock(g_log_mutex);
      g_arrivals.push_back(std::to_string(port_) + " " + seen.method + " " + seen.path);
    }
    const ScriptedReply reply = script ? script(seen) : ScriptedReply{};
    std::this_thread::sleep_for(reply.delay_before);
    response.status = reply.status;
    for (const auto& [name, value] : reply.headers) response.set_header(name, value);
    if (reply.stall_in_body.count() > 0) {
      // The provider runs after the handler has returned, so it holds its own copy of the reply.
      // It is called again with the bytes sent so far: the default body has 11 bytes, so the first
      // call sends 5 and stalls, and the second, at offset 5, sends the other 6.
      response.set_chunked_content_provider(reply.content_type, [reply](size_t offset, httplib::DataSink& sink) {
        const size_t half = reply.body.size() / 2;
        if (offset == 0) {
          sink.write(reply.body.data(), half);
          std::this_thread::sleep_for(reply.stall_in_body);
          return true;
        }
        sink.write(reply.body.data() + half, reply.body.size() - half);
        sink.done();
        return true;
      });
    } else {
      response.set_content(reply.body, reply.content_type);
    }
  };
  impl_->server.Get(".*", handler);
  impl_->server.Post(".*", handler);
  impl_->server.Put(".*", handler);
  impl_->server.Patch(".*", handler);
  impl_->server.Delete(".*", handler);
  // The port is known before the listening thread starts, so handlers can read it without a lock.
  port_ = impl_->server.bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("the test server cannot bind");
  // The wait below matters to the destructor: stop() acts only on a running server, and a join
  // without it would hang.
  impl_->thread = std::thread([this] { impl_->server.listen_after_bind(); });
  while (!impl_->server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

LoopbackHttpsServer::~LoopbackHttpsServer() {
  impl_->server.stop();
  impl_->thread.join();
}

void LoopbackHttpsServer::set_script(Script script) {
  std::lock_guard lock(impl_->mutex);
  impl_->script = std::move(script);
}

std::vector<SeenRequest> LoopbackHttpsServer::requests() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->seen;
}

std::vector<std::string> LoopbackHttpsServer::arrival_log() {
  std::lock_guard lock(g_log_mutex);
  return g_arrivals;
}

void LoopbackHttpsServer::clear_arrival_log() {
  std::lock_guard lock(g_log_mutex);
  g_arrivals.clear();
}

int closed_loopback_port() {
  int port = 0;
  // The port was free a moment ago and has no listener now, so a connection to it is refused.
  close(listen_loopback(port));
  return port;
}

// Descriptors in open_fds are only shut down while threads run and closed at the very end, so no
// number is reused under a running pump.
struct ConnectProxy::Impl {
  int listener = -1;
  std::thread acceptor;
  std::mutex mutex;
  std::vector<std::string> tunnels;
  std::vector<int> open_fds;
  std::vector<std::thread> pumps;

  static void pump(int a, int b) {
    pollfd fds[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
    char buffer[16384];
    // There is no timeout: a quiet tunnel waits until a peer closes or the destructor shuts the
    // sockets down.
    while (poll(fds, 2, -1) > 0) {
      for (int i = 0; i < 2; ++i) {
        if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
        if (got <= 0 || write(fds[1 - i].fd, buffer, static_cast<size_t>(got)) != got) return;
      }
    }
  }

  void serve(int client) {
    // Reading byte by byte stops exactly after the blank line, so no tunnelled bytes are swallowed
    // before pump starts.
    std::string head;
    char c = 0;
    while (head.find("\r\n\r\n") == std::string::npos && read(client, &c, 1) == 1) head.push_back(c);
    const auto space = head.find(' ');
    const auto end = head.find(' ', space + 1);
    if (head.rfind("CONNECT ", 0) != 0 || end == std::string::npos) return;
    const std::string target = head.substr(space + 1, end - space - 1);
    {
      std::lock_guard lock(mutex);
      // Recorded before connecting, so a target that refuses is listed too.
      tunnels.push_back(target);
    }
    const int upstream = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(std::stoi(target.substr(target.rfind(':') + 1))));
    if (connect(upstream, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      close(upstream);
      return;
    }
    {
      std::lock_guard lock(mutex);
      open_fds.push_back(upstream);
    }
    const std::string ok = "HTTP/1.1 200 Connection established\r\n\r\n";
    if (write(client, ok.data(), ok.size()) == static_cast<ssize_t>(ok.size())) pump(client, upstream);
    shutdown(upstream, SHUT_RDWR);
    shutdown(client, SHUT_RDWR);
  }
};

ConnectProxy::ConnectProxy() : impl_(std::make_unique<Impl>()) {
  impl_->listener = listen_loopback(port_);
  impl_->acceptor = std::thread([impl = impl_.get()] {
    while (true) {
      const int client = accept4(impl->listener, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) return;
      std::lock_guard lock(impl->mutex);
      impl->open_fds.push_back(client);
      impl->pumps.emplace_back([impl, client] { impl->serve(client); });
    }
  });
}

ConnectProxy::~ConnectProxy() {
  // This makes accept4 fail and ends the acceptor; once it is joined, no new client or pump can
  // appear.
  shutdown(impl_->listener, SHUT_RDWR);
  impl_->acceptor.join();
  close(impl_->listener);
  std::vector<std::thread> pumps;
  {
    std::lock_guard lock(impl_->mutex);
    for (int fd : impl_->open_fds) shutdown(fd, SHUT_RDWR);
    pumps.swap(impl_->pumps);
  }
  // Joined without the lock, because serve() takes it and would otherwise deadlock.
  for (auto& pump : pumps) pump.join();
  for (int fd : impl_->open_fds) close(fd);
}

std::vector<std::string> ConnectProxy::tunnels() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->tunnels;
}

}  // namespace pawvella::testing
