#include "manifest/asset_store.h"

#include <algorithm>
#include <brotli/decode.h>
#include <memory>

namespace pawvella {
namespace {

constexpr size_t kWorkBufferBytes = 4096;

}  // namespace

std::optional<std::string> brotli_decompress(const unsigned char* data, size_t size) {
  std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> state(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
  if (!state) return std::nullopt;
  // Decoded straight into the result, which grows geometrically: page text packs about four to one.
  std::string out(std::max(kWorkBufferBytes, size * 4), '\0');
  size_t used = 0;
  size_t available_in = size;
  const uint8_t* next_in = data;
  for (;;) {
    size_t available_out = out.size() - used;
    uint8_t* next_out = reinterpret_cast<uint8_t*>(out.data()) + used;
    const BrotliDecoderResult result =
        BrotliDecoderDecompressStream(state.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
    used = out.size() - available_out;
    if (result == BROTLI_DECODER_RESULT_SUCCESS) {
      if (available_in != 0) return std::nullopt;
      out.resize(used);
      return out;
    }
    if (result != BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) return std::nullopt;  // an error, or a stream that ends too early
    out.resize(out.size() * 2);
  }
}

const AssetEntry* AssetStore::find(std::string_view path) const {
  const AssetEntry* begin = table_->entries;
  const AssetEntry* end = begin + table_->entry_count;
  const AssetEntry* it =
      std::lower_bound(begin, end, path, [](const AssetEntry& entry, std::string_view key) { return entry.path < key; });
  return it != end && it->path == path ? it : nullptr;
}

std::optional<std::string> AssetStore::get(std::string_view path) const {
  const AssetEntry* entry = find(path);
  if (!entry) return std::nullopt;
  return brotli_decompress(entry->data, entry->size);
}

std::vector<std::string_view> AssetStore::page_hashes(std::string_view page) const {
  std::vector<std::string_view> out(table_->script_hashes, table_->script_hashes + table_->script_hash_count);
  const PageHashEntry* begin = table_->pages;
  const PageHashEntry* end = begin + table_->page_count;
  const PageHashEntry* it = std::lower_bound(
      begin, end, page, [](const PageHashEntry& entry, std::string_view key) { return entry.page < key; });
  if (it != end && it->page == page) out.insert(out.end(), it->hashes, it->hashes + it->count);
  return out;
}

}  // namespace pawvella
