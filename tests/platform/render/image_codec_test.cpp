// PNG and JPEG encoding: what is written decodes back to the same picture (PNG exactly, JPEG about).

#include "platform/render/image_codec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "support/temp_folder.h"

namespace game {
namespace {

// Smooth gradients with a few hard-edged blocks: what screenshots are made of.
RgbImage TestPicture() {
  RgbImage image;
  image.Resize(96, 64);
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      std::uint8_t* p = image.At(x, y);
      p[0] = static_cast<std::uint8_t>(x * 255 / (image.width - 1));
      p[1] = static_cast<std::uint8_t>(y * 255 / (image.height - 1));
      p[2] = 128;
      if (x >= 16 && x < 40 && y >= 16 && y < 40) p[0] = p[1] = p[2] = 250;
      if (x >= 56 && x < 88 && y >= 8 && y < 24) p[0] = 20, p[1] = 20, p[2] = 200;
    }
  return image;
}

RgbImage Decode(const std::vector<std::uint8_t>& bytes, const char* name) {
  const test::TempFolder tmp;
  const std::filesystem::path path = tmp / name;
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  RgbImage out;
  EXPECT_TRUE(ReadImage(path.string(), out)) << path;
  return out;
}

struct Difference {
  double mean = 0;
  int max = 0;
};

Difference Compare(const RgbImage& a, const RgbImage& b) {
  Difference d;
  for (std::size_t i = 0; i < a.pixels.size(); ++i) {
    const int off = std::abs(int(a.pixels[i]) - int(b.pixels[i]));
    d.mean += off;
    d.max = std::max(d.max, off);
  }
  d.mean /= static_cast<double>(a.pixels.size());
  return d;
}

TEST(ImageCodec, PngDecodesToTheSamePicture) {
  const RgbImage picture = TestPicture();
  const RgbImage back = Decode(EncodePng(picture), "codec.png");
  ASSERT_EQ(back.width, picture.width);
  ASSERT_EQ(back.height, picture.height);
  EXPECT_EQ(back.pixels, picture.pixels);
}

TEST(ImageCodec, JpegDecodesToAboutTheSamePicture) {
  const RgbImage picture = TestPicture();
  struct Case {
    int quality;
    double meanLimit;  // average channel error
    int maxLimit;      // worst channel error (at hard edges, where lower qualities halve the colour)
  };
  std::size_t previousSize = 0;
  for (const Case& c : {Case{30, 6.0, 160}, Case{90, 2.5, 96}, Case{100, 1.0, 8}}) {
    SCOPED_TRACE(c.quality);
    const std::vector<std::uint8_t> bytes = EncodeJpeg(picture, c.quality);
    ASSERT_GT(bytes.size(), 4u);
    EXPECT_EQ(bytes[0], 0xFF);  // start of image
    EXPECT_EQ(bytes[1], 0xD8);
    EXPECT_EQ(bytes[bytes.size() - 2], 0xFF);  // end of image
    EXPECT_EQ(bytes[bytes.size() - 1], 0xD9);
    EXPECT_GT(bytes.size(), previousSize) << "higher quality keeps more";
    previousSize = bytes.size();
    const RgbImage back = Decode(bytes, "codec.jpg");
    ASSERT_EQ(back.width, picture.width);
    ASSERT_EQ(back.height, picture.height);
    const Difference d = Compare(picture, back);
    EXPECT_LT(d.mean, c.meanLimit);
    EXPECT_LT(d.max, c.maxLimit) << "no pixel far off";
    // The blocks keep their colour in their middle, and the picture is not mirrored.
    EXPECT_NEAR(back.At(28, 28)[0], 250, 12);
    EXPECT_NEAR(back.At(72, 16)[2], 200, 12);
    EXPECT_NEAR(back.At(72, 16)[0], 20, 12);
  }
}

TEST(ImageCodec, EmptyOrOutOfRangeInput) {
  EXPECT_TRUE(EncodePng(RgbImage{}).empty());
  EXPECT_TRUE(EncodeJpeg(RgbImage{}).empty());
  RgbImage lying;  // a size without the pixels
  lying.width = 4;
  lying.height = 4;
  EXPECT_TRUE(EncodeJpeg(lying).empty());
  // Quality outside 1..100 is clamped, not refused.
  const RgbImage picture = TestPicture();
  EXPECT_EQ(EncodeJpeg(picture, 0), EncodeJpeg(picture, 1));
  EXPECT_EQ(EncodeJpeg(picture, 250), EncodeJpeg(picture, 100));
}

}  // namespace
}  // namespace game
