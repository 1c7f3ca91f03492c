// Peak memory growth of installing a signed 64 MiB update, as a ratio against the archive plus the
// unpacked program (what the installation must hold). The server runs in a child process.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include <sodium.h>
#include <zip.h>

#include "loopback_https_server.h"
#include "updater/update_flow.h"
#include "util/atomic_file.h"

namespace {

using namespace pawvella;

// VmHWM is the kernel's high-water mark of this process's resident memory, in kB. The number
// starts after the six characters of the label; stol skips the blanks before it and stops at the
// unit. A status file without the line gives 0.
long peak_kib() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  return 0;
}

std::string b64(const std::string& bytes) {
  // The length libsodium reports includes the terminating NUL that sodium_bin2base64 writes, so
  // the last character is dropped below before the text is joined to anything.
  std::string out(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  out.pop_back();
  return out;
}

// A minisign key pair and a prehashed signature with the version in its trusted comment.
struct Signer {
  unsigned char pk[crypto_sign_PUBLICKEYBYTES], sk[crypto_sign_SECRETKEYBYTES];
  // A minisign key id is eight bytes long. The same id goes into the public key and the signature,
  // which is how a verifier matches the two.
  std::string id = "benchkey";
  Signer() { crypto_sign_keypair(pk, sk); }
  // The key blob is the algorithm mark "Ed", the id and the raw key. The whole two-line text is
  // then encoded once more, so the setting is a single base64 string.
  std::string pubkey() const {
    return b64("untrusted comment: bench\n" + b64("Ed" + id + std::string(reinterpret_cast<const char*>(pk), sizeof pk)) + "\n");
  }
  // Signs the 64-byte BLAKE2b digest of the data rather than the data itself, which the mark "ED"
  // declares. The second signature covers the first one followed by the trusted comment, so
  // neither the version in the comment nor the signature it belongs to can be swapped alone.
  std::string sign(const std::string& data, const std::string& comment) const {
    unsigned char digest[64], sig[64], global[64];
    crypto_generichash(digest, 64, reinterpret_cast<const unsigned char*>(data.data()), data.size(), nullptr, 0);
    crypto_sign_detached(sig, nullptr, digest, 64, sk);
    std::string both(reinterpret_cast<const char*>(sig), 64);
    both += comment;
    crypto_sign_detached(global, nullptr, reinterpret_cast<const unsigned char*>(both.data()), both.size(), sk);
    return b64("untrusted comment: sig\n" + b64("ED" + id + std::string(reinterpret_cast<const char*>(sig), 64)) +
               "\ntrusted comment: " + comment + "\n" + b64(std::string(reinterpret_cast<const char*>(global), 64)) + "\n");
  }
};

}  // namespace

int main() {
  if (sodium_init() < 0) return 1;
  char dir_template[] = "/tmp/pawvella-install-bench-XXXXXX";
  const std::string dir = ::mkdtemp(dir_template);
  // A program that does not compress, so the archive is as large as what it holds.
  std::string program(64u << 20, '\0');
  // The fixed seed gives the same program bytes in each run, so results can be compared.
  std::mt19937_64 random(7);
  for (size_t i = 0; i + 8 <= program.size(); i += 8) {
    const uint64_t v = random();
    std::memcpy(&program[i], &v, 8);
  }
  // The literal is split after \x7f because E is a hexadecimal digit and would otherwise be read
  // as part of the escape. The bytes overwrite the start of the random data, so the file begins
  // like an ELF program.
  std::memcpy(program.data(), "\x7f" "ELF\x02\x01\x01", 7);
  program[18] = 62;
  program[19] = 0;
  const std::string zip_path = dir + "/release.zip";
  zip_t* archive = zip_open(zip_path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, nullptr);
  // The last argument of zip_source_buffer is 0, so libzip neither owns nor frees the buffer. It
  // reads it when the archive is closed, so the program must stay unchanged until then.
  zip_file_add(archive, "pawvella", zip_source_buffer(archive, program.data(), program.size(), 0), 0);
  zip_set_file_compression(archive, 0, ZIP_CM_STORE, 0);
  zip_close(archive);
  std::string zip = *read_file(zip_path, 256u << 20);
  Signer signer;
  const std::string signature = signer.sign(zip, "version:2.0.1");
  const auto certificate = testing::make_test_certificate(dir);

  int ports[2];
  if (::pipe(ports) != 0) return 1;
  // The fork comes after the archive and signature are built, so the child has its own view of
  // both and can still serve them once the parent has released its strings.
  const pid_t child = ::fork();
  if (child == 0) {
    testing::LoopbackHttpsServer server(certificate);
    const std::string base = server.base();
    const std::string manifest = "{\"version\":\"2.0.1\",\"platforms\":{\"linux-x86_64-zip\":{\"url\":\"" + base +
                                 "/dl.zip\",\"signature\":\"" + signature + "\"}}}";
    server.set_script([&](const testing::SeenRequest& request) {
      testing::ScriptedReply reply;
      reply.body = request.path == "/dl.zip" ? zip : manifest;
      return reply;
    });
    const int port = server.port();
    if (::write(ports[1], &port, sizeof port) != sizeof port) _exit(1);
    ::pause();
    _exit(0);
  }
  int port = 0;
  // Blocks until the child has written its port, which it does after the server is constructed and
  // its script is set. No request can therefore come too early.
  if (::read(ports[0], &port, sizeof port) != sizeof port) return 1;
  // Swapping with an empty temporary frees the buffer; clear() would keep the capacity and with it
  // the 64 MiB.
  std::string().swap(program);  // the parent keeps only what the installation itself allocates

  const std::string target = dir + "/pawvella";
  std::ofstream(target) << "old";
  UpdaterSettings settings;
  settings.endpoints = {"https://127.0.0.1:" + std::to_string(port) + "/latest.json"};
  settings.extra_ca_file = certificate.cert_file.string();
  settings.pubkey = signer.pubkey();
  UpdaterState state;
  UpdaterHooks hooks;
  hooks.install_target = target;
  // Taken before the string is emptied, since the ratio at the end still needs the size.
  const size_t archive_bytes = zip.size();
  std::string().swap(zip);
  // Starts the peak over from what the process holds now.
  std::ofstream("/proc/self/clear_refs") << "5";
  const long before = peak_kib();
  const auto error = install_app_update(settings, state, hooks);
  const long after = peak_kib();
  ::kill(child, SIGTERM);
  ::waitpid(child, nullptr, 0);
  // The folder is removed before the error is looked at, so a failed installation leaves nothing
  // behind either.
  std::system(("rm -rf '" + dir + "'").c_str());
  if (error) {
    std::fprintf(stderr, "install failed: %s\n", error->c_str());
    return 1;
  }
  // Both parts are turned into KiB to match the peak. The stored archive is slightly over 64 MiB,
  // so this is about 131072 KiB, and a ratio of 1.2 allows roughly 157286 KiB of growth.
  const double held = static_cast<double>(archive_bytes + (64u << 20)) / 1024.0;
  std::printf("peak growth: %ld KiB; archive + unpacked: %.0f KiB\n", after - before, held);
  std::printf("growth / (archive + unpacked): %.2f (goal <= 1.2)\n", (after - before) / held);
  return 0;
}
