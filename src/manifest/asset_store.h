// Read-only access to the embedded page assets.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "manifest/asset_table.h"

namespace pawvella {

class AssetStore {
 public:
  explicit AssetStore(const AssetTable& table) : table_(&table) {}

  // The decompressed bytes of the entry whose path equals `path` byte for byte; none when there is
  // no such entry or its stream does not decompress.
  std::optional<std::string> get(std::string_view path) const;
  // Every build-time script hash, then the page's own inline-script hashes.
  std::vector<std::string_view> page_hashes(std::string_view page) const;
  std::span<const AssetEntry> entries() const { return {table_->entries, table_->entry_count}; }
  std::span<const std::string_view> script_hashes() const { return {table_->script_hashes, table_->script_hash_count}; }
  // The entry with exactly this path, without decompressing it; null when there is none.
  const AssetEntry* find(std::string_view path) const;

 private:
  const AssetTable* table_;
};

// Decompresses one Brotli stream into a buffer that starts at four times the stored length and doubles.
std::optional<std::string> brotli_decompress(const unsigned char* data, size_t size);

}  // namespace pawvella
