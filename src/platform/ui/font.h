#pragma once
// Font: a TrueType font baked once into an alpha atlas (stb_truetype) for the UI's text. Covers
// printable ASCII and Latin-1; other characters show as '?'.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.h"

namespace game {

// One glyph to draw: a rectangle in pixels (top-left origin) and its atlas coordinates.
struct GlyphQuad {
  Vec2 min, max;
  Vec2 uvMin, uvMax;
};

// The font of the UI's text, under the content folder.
inline constexpr const char* kUiFontFile = "fonts/DejaVuSans.ttf";

class Font {
 public:
  static constexpr int kAtlasSize = 1024;  // pixels per side
  static constexpr float kBakeSize = 48;   // pixel height the atlas is baked at

  // Loads and bakes a .ttf file; null (and the reason logged) when it cannot.
  static std::unique_ptr<Font> Load(const std::string& path);

  // The atlas as two bytes a pixel, grey and alpha: white, with the coverage in alpha (half the
  // memory of RGBA on the GPU, and read the same).
  const std::vector<std::uint8_t>& atlasGreyAlpha() const { return _atlas; }
  // Frees the atlas's pixels once they are on the GPU (2 MiB); the metrics stay.
  void ReleaseAtlas() { std::vector<std::uint8_t>().swap(_atlas); }
  // Width in pixels of a UTF-8 line at `pixelHeight`.
  float Measure(std::string_view line, float pixelHeight) const;
  // Appends the glyphs of a UTF-8 line whose baseline starts at `origin` (pixels, +y down).
  void Layout(std::string_view line, Vec2 origin, float pixelHeight, std::vector<GlyphQuad>& out) const;
  // Distance from the baseline up to the top of capitals, and the line height, at `pixelHeight`.
  float ascent(float pixelHeight) const { return _ascent * pixelHeight / kBakeSize; }
  float lineHeight(float pixelHeight) const { return _lineGap * pixelHeight / kBakeSize; }

 private:
  Font() = default;
  int GlyphIndex(std::uint32_t codepoint) const;
  std::vector<std::uint8_t> _atlas;
  std::vector<std::uint8_t> _packed;  // the baked character records (stbtt_packedchar[])
  float _ascent = 0, _lineGap = 0;
};

// Splits UTF-8 into code points; bad bytes read as '?'.
std::vector<std::uint32_t> DecodeUtf8(std::string_view text);

}  // namespace game
