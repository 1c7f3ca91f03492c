// Little-endian field writing and reading shared by the animated cursor writer and reader.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pawvella {

inline void put_u16(std::string& out, uint16_t value) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>(value >> 8));
}

inline void put_u32(std::string& out, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

// The caller checks that the bytes are there.
inline uint32_t get_u16(std::string_view bytes, size_t at) {
  return static_cast<uint32_t>(static_cast<uint8_t>(bytes[at])) |
         static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 1])) << 8;
}

inline uint32_t get_u32(std::string_view bytes, size_t at) {
  return get_u16(bytes, at) | get_u16(bytes, at + 2) << 16;
}

}  // namespace pawvella
