#pragma once
// PNG and JPEG encoding of RgbImage pictures (stb_image_write), in memory or to a file, and the
// decoding of image files (stb_image) for golden images and textures.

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

// An 8-bit RGBA picture: rows from the top, 4 bytes a pixel, no padding.
struct RgbaImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // width * height * 4 bytes
};
// Writes an RGBA picture as a PNG file with its alpha; false (and the reason logged) when the
// picture is empty or the file fails.
bool WritePng(const std::string& path, const RgbaImage& image);
// Reads a PNG or JPEG file into `out` (pictures without alpha become opaque); false, with the
// reason in `why` ("no such file", "not a PNG or JPEG picture", ...), when it cannot.
bool ReadImageRgba(const std::string& path, RgbaImage& out, std::string& why);

}  // namespace game
