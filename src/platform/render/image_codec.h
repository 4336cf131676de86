#pragma once
// PNG and JPEG encoding of RgbImage pictures (stb_image_write), in memory or to a file.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/render/rgb_image.h"

namespace game {

// PNG bytes of the picture; empty for an empty picture.
std::vector<std::uint8_t> EncodePng(const RgbImage& image);
// JPEG bytes at `quality` (1..100, default 90); empty for an empty picture.
std::vector<std::uint8_t> EncodeJpeg(const RgbImage& image, int quality = 90);
// Writes a PNG file; false (and the reason logged) when the picture is empty or the file fails.
bool WritePng(const std::string& path, const RgbImage& image);
// Reads a PNG or JPEG file into `out` (for golden images in tests); false when it cannot.
bool ReadImage(const std::string& path, RgbImage& out);

}  // namespace game
