// Pictures of files: a cached or decoded thumbnail, else the file type's icon.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace pawvella {

// Rows top-down, three bytes per pixel (red, green, blue), no padding.
struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;
};

class Thumbnailer {
 public:
  virtual ~Thumbnailer() = default;
  // A picture that fits `size` × `size` (larger is allowed); none when there is none.
  virtual std::optional<RgbImage> render(const std::filesystem::path& path, int size) = 0;
};

}  // namespace pawvella
