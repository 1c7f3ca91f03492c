// The static tables the asset generator writes: compressed page files and their script hashes.
#pragma once

#include <cstddef>
#include <string_view>

namespace pawvella {

struct AssetEntry {
  std::string_view path;  // "/" + path relative to the page folder, "/" separators
  const unsigned char* data;  // the whole file as one Brotli stream
  size_t size;
};

struct PageHashEntry {
  std::string_view page;  // an HTML page's path
  const std::string_view* hashes;  // its inline scripts' hash sources
  size_t count;
};

struct AssetTable {
  const AssetEntry* entries;  // sorted by path bytes
  size_t entry_count;
  const std::string_view* script_hashes;  // "'sha256-…'", sorted by text bytes
  size_t script_hash_count;
  const PageHashEntry* pages;  // sorted by page bytes
  size_t page_count;
};

}  // namespace pawvella
