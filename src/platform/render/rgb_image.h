#pragma once
// RgbImage: an 8-bit RGB picture in memory. Rows run from the top of the picture to the bottom,
// pixels from left to right, 3 bytes (red, green, blue) each, no padding: pixel (x, y) with y = 0
// the top row starts at byte (y * width + x) * 3. PNG, JPEG, RAW and PPM files take this order.

#include <cstdint>
#include <vector>

namespace game {

struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // width * height * 3 bytes

  // Sets the size; the content is black after a size change.
  void Resize(int w, int h) {
    width = w < 0 ? 0 : w;
    height = h < 0 ? 0 : h;
    pixels.assign(static_cast<std::size_t>(width) * height * 3, 0);
  }
  std::uint8_t* At(int x, int y) { return pixels.data() + (static_cast<std::size_t>(y) * width + x) * 3; }
  const std::uint8_t* At(int x, int y) const { return pixels.data() + (static_cast<std::size_t>(y) * width + x) * 3; }
};

}  // namespace game
