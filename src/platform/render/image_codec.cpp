/*
 * Converts between pixel arrays in memory and PNG or JPEG data, using the stb libraries. The
 * encoders check the picture's size first, then let stb pass its output piece by piece to a
 * callback that grows a byte vector. Writing to disk encodes the whole picture in memory before
 * opening the file, so a picture that fails to encode never truncates an existing one. Reading
 * goes the other way: stb decodes to a fixed channel count and the pixels are copied out before
 * its buffer is freed.
 */
#include "platform/render/image_codec.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "platform/core/log.h"

// Private copies of the encoders: static functions, so no other library's copy can clash.
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#include <stb_image.h>

namespace game {
namespace {

// May be called several times for one picture, so it adds to the end; context is the output
// vector.
void Append(void* context, void* data, int size) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(context);
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  out->insert(out->end(), bytes, bytes + size);
}

// Rows must be packed without padding: a 4 x 2 picture needs exactly 4 * 2 * 3 = 24 bytes. The
// cast comes first so the product is not computed in int.
bool Valid(const RgbImage& image) {
  return image.width > 0 && image.height > 0 &&
         image.pixels.size() == static_cast<std::size_t>(image.width) * image.height * 3;
}

}  // namespace

std::vector<std::uint8_t> EncodePng(const RgbImage& image) {
  std::vector<std::uint8_t> out;
  if (!Valid(image)) return out;
  stbi_write_png_to_func(Append, &out, image.width, image.height, 3, image.pixels.data(), image.width * 3);
  return out;
}

std::vector<std::uint8_t> EncodeJpeg(const RgbImage& image, int quality) {
  std::vector<std::uint8_t> out;
  if (!Valid(image)) return out;
  // Quality outside the range is pulled in: 0 becomes 1 and 150 becomes 100.
  stbi_write_jpg_to_func(Append, &out, image.width, image.height, 3, image.pixels.data(), std::clamp(quality, 1, 100));
  return out;
}

bool WritePng(const std::string& path, const RgbImage& image) {
  const std::vector<std::uint8_t> bytes = EncodePng(image);
  if (bytes.empty()) {
    Log::Error(fmt::format("PNG {}: empty picture", path));
    return false;
  }
  std::FILE* f = std::fopen(path.c_str(), "wb");
  bool ok = f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // Closing flushes buffered bytes, so a full disk may show up only here.
  if (f && std::fclose(f) != 0) ok = false;
  if (!ok) Log::Error(fmt::format("PNG {}: cannot write the file", path));
  return ok;
}

bool WritePng(const std::string& path, const RgbaImage& image) {
  std::vector<std::uint8_t> bytes;
  const bool valid = image.width > 0 && image.height > 0 &&
                     image.pixels.size() == static_cast<std::size_t>(image.width) * image.height * 4;
  if (valid) stbi_write_png_to_func(Append, &bytes, image.width, image.height, 4, image.pixels.data(), image.width * 4);
  if (bytes.empty()) {
    Log::Error(fmt::format("PNG {}: empty picture", path));
    return false;
  }
  std::FILE* f = std::fopen(path.c_str(), "wb");
  const bool ok = f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  if (f && std::fclose(f) != 0) return false;
  if (!ok) Log::Error(fmt::format("PNG {}: cannot write the file", path));
  return ok;
}

bool ReadImage(const std::string& path, RgbImage& out) {
  int w = 0, h = 0, channels = 0;
  // The final 3 forces RGB output whatever the file holds; channels receives the file's own count.
  unsigned char* data = stbi_load(path.c_str(), &w, &h, &channels, 3);
  if (!data) return false;
  out.Resize(w, h);
  std::copy(data, data + static_cast<std::size_t>(w) * h * 3, out.pixels.begin());
  stbi_image_free(data);
  return true;
}

bool ReadImageRgba(const std::string& path, RgbaImage& out, std::string& why) {
  std::error_code ec;
  // The error_code overloads report failure without throwing.
  if (!std::filesystem::is_regular_file(path, ec)) {
    why = std::filesystem::exists(path, ec) ? "not a file" : "no such file";
    return false;
  }
  int w = 0, h = 0, channels = 0;
  unsigned char* data = stbi_load(path.c_str(), &w, &h, &channels, 4);
  if (!data) {
    const char* reason = stbi_failure_reason();
    why = fmt::format("not a readable PNG or JPEG picture ({})", reason ? reason : "unknown");
    return false;
  }
  out.width = w;
  out.height = h;
  // Copies before the free, since stb owns data.
  out.pixels.assign(data, data + static_cast<std::size_t>(w) * h * 4);
  stbi_image_free(data);
  return true;
}

}  // namespace game
