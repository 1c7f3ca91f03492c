// Release artefacts made at test time: a minisign key pair and signatures from Debian's minisign,
// ZIP archives built with libzip, and executables that pass the ELF check.
#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <sodium.h>
#include <sys/stat.h>
#include <zip.h>

namespace pawvella::testing {

// Makes release artefacts for the updater tests and hands them back as strings. MinisignKeys runs
// the minisign tool to write a key pair and later to sign bytes through files in its directory,
// and make_zip likewise writes a scratch file and reads it back. Files are read and written in
// binary so that signed and archived bytes stay exact. The file names are reused, so a later call
// replaces an earlier result on disk while the returned strings stay valid.
inline std::string read_all(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream out;
  out << in.rdbuf();
  return out.str();
}

inline void write_all(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string base64(const std::string& bytes) {
  // The encoded length counts a closing NUL: three bytes need 4 + 1 = 5. pop_back then removes
  // that NUL from the string.
  std::string out(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  out.pop_back();
  return out;
}

inline void run(const std::string& command) {
  // The tool's output is discarded, so a failure shows only as this exception with the command in
  // it.
  if (std::system((command + " >/dev/null 2>&1").c_str()) != 0) throw std::runtime_error("failed: " + command);
}

// A key pair without a password, made by the minisign tool.
class MinisignKeys {
 public:
  explicit MinisignKeys(std::filesystem::path dir) : dir_(std::move(dir)) {
    std::filesystem::create_directories(dir_);
    run("minisign -G -f -W -p '" + pub().string() + "' -s '" + sec().string() + "'");
  }
  std::string pubkey_base64() const { return base64(read_all(pub())); }
  // The Base64 signature text of these bytes.
  std::string sign(const std::string& bytes, const std::string& trusted_comment, bool legacy = false) const {
    const auto file = dir_ / "artefact";
    write_all(file, bytes);
    // With the former signature gone, the text read below can only come from this run.
    std::filesystem::remove(dir_ / "artefact.minisig");
    run(std::string("minisign -S ") + (legacy ? "-l " : "") + "-s '" + sec().string() + "' -t '" + trusted_comment +
        "' -m '" + file.string() + "'");
    return base64(read_all(dir_ / "artefact.minisig"));
  }

 private:
  std::filesystem::path pub() const { return dir_ / "key.pub"; }
  std::filesystem::path sec() const { return dir_ / "key.sec"; }
  std::filesystem::path dir_;
};

// Bytes that pass the x86-64 ELF64 check, followed by a marker.
inline std::string fake_elf(const std::string& marker) {
  // An ELF64 header is 64 bytes long. The fields set below are the magic, the 64-bit class,
  // little-endian order, the version and machine 62, which is x86-64; the rest stay zero.
  std::string bytes(64, '\0');
  bytes.replace(0, 4, "\x7f" "ELF");
  bytes[4] = 2;
  bytes[5] = 1;
  bytes[6] = 1;
  bytes[18] = 62;
  return bytes + marker;
}

struct ZipEntry {
  std::string name;
  std::string bytes;
  mode_t unix_mode = S_IFREG | 0755;
};

inline std::string make_zip(const std::filesystem::path& scratch, const std::vector<ZipEntry>& entries) {
  std::filesystem::remove(scratch);
  int error = 0;
  zip_t* archive = zip_open(scratch.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!archive) throw std::runtime_error("cannot create a zip");
  for (const ZipEntry& entry : entries) {
    // The final 0 leaves the buffer with the caller. libzip reads it at zip_close, so the entries
    // must live until then.
    zip_source_t* source = zip_source_buffer(archive, entry.bytes.data(), entry.bytes.size(), 0);
    const zip_int64_t index = zip_file_add(archive, entry.name.c_str(), source, ZIP_FL_ENC_UTF_8);
    // ZIP keeps the Unix mode in the upper 16 bits: 0100755 is 0x81ED and is stored as 0x81ED0000.
    zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                     static_cast<zip_uint32_t>(entry.unix_mode) << 16);
  }
  // The archive is written to disk here, so it can be read back only after this call.
  if (zip_close(archive) != 0) throw std::runtime_error("cannot write the zip");
  return read_all(scratch);
}

}  // namespace pawvella::testing
