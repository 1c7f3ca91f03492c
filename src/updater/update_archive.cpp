#include "updater/update_archive.h"

#include <cstring>
#include <memory>
#include <sys/stat.h>

#include <zip.h>

namespace pawvella {
namespace {

UnpackError failed(std::string text) { return UnpackError{std::move(text)}; }

struct ArchiveCloser {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct FileCloser {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};

bool is_zip(std::string_view bytes) { return bytes.size() >= 4 && bytes.compare(0, 4, "PK\x03\x04", 4) == 0; }

}  // namespace

bool is_elf64_x86_64(std::string_view bytes) {
  constexpr unsigned char kMachineX8664 = 62;
  return bytes.size() >= 64 && bytes.compare(0, 4, "\x7f" "ELF") == 0 && bytes[4] == 2 /* 64-bit */ &&
         bytes[5] == 1 /* little-endian */ && static_cast<unsigned char>(bytes[18]) == kMachineX8664 && bytes[19] == 0;
}

std::variant<std::string, UnpackError> unpack_update(std::string_view download, uint64_t max_unpacked_bytes) {
  // Releases are ZIP archives; a bare executable is refused like any other format.
  if (!is_zip(download)) return failed("invalid updater binary format");
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(download.data(), download.size(), 0, &error);
  if (!source) return failed(std::string("the update archive cannot be read: ") + zip_error_strerror(&error));
  std::unique_ptr<zip_t, ArchiveCloser> archive(zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error));
  if (!archive) {
    zip_source_free(source);
    std::string text = std::string("the update archive cannot be read: ") + zip_error_strerror(&error);
    zip_error_fini(&error);
    return failed(std::move(text));
  }
  const zip_int64_t entries = zip_get_num_entries(archive.get(), 0);
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (entries < 1 || zip_stat_index(archive.get(), 0, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_NAME) ||
      std::strcmp(stat.name, kInstalledBinaryName) != 0)
    return failed("binary for the current target not found in the archive");
  if (entries != 1) return failed("the update archive must hold only the binary");
  zip_uint8_t system = 0;
  zip_uint32_t attributes = 0;
  if (zip_file_get_external_attributes(archive.get(), 0, 0, &system, &attributes) == 0 && system == ZIP_OPSYS_UNIX) {
    const mode_t type = static_cast<mode_t>(attributes >> 16) & S_IFMT;
    if (type != 0 && type != S_IFREG) return failed("the binary in the update archive is not a regular file");
  }
  if (!(stat.valid & ZIP_STAT_SIZE) || stat.size > max_unpacked_bytes)
    return failed("the binary in the update archive is larger than " + std::to_string(max_unpacked_bytes) + " bytes");
  std::unique_ptr<zip_file_t, FileCloser> file(zip_fopen_index(archive.get(), 0, 0));
  if (!file) return failed(std::string("the update archive cannot be read: ") + zip_strerror(archive.get()));
  std::string out(static_cast<size_t>(stat.size), '\0');
  const zip_int64_t read = zip_fread(file.get(), out.data(), out.size());
  char extra = 0;
  // The stated size is what was allocated; an entry that inflates further is refused.
  if (read != static_cast<zip_int64_t>(out.size()) || zip_fread(file.get(), &extra, 1) != 0)
    return failed("the binary in the update archive is damaged");
  if (!is_elf64_x86_64(out)) return failed("the binary in the update archive is not an x86-64 Linux executable");
  return out;
}

}  // namespace pawvella
