#include "platform/ui/font.h"

#include <fstream>
#include <iterator>

#include "platform/core/log.h"

#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>

namespace game {
namespace {
constexpr int kFirstAscii = 32, kAsciiCount = 95;      // ' ' .. '~'
constexpr int kFirstLatin = 160, kLatinCount = 96;     // NBSP .. 'ÿ'
constexpr int kGlyphCount = kAsciiCount + kLatinCount;
}  // namespace

std::vector<std::uint32_t> DecodeUtf8(std::string_view text) {
  std::vector<std::uint32_t> out;
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    if (extra < 0 || i + static_cast<std::size_t>(extra) >= text.size()) {
      out.push_back('?');
      ++i;
      continue;
    }
    std::uint32_t cp = extra == 0 ? c : c & (0x3F >> extra);
    bool ok = true;
    for (int k = 1; k <= extra; ++k) {
      const auto n = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
      ok &= (n & 0xC0) == 0x80;
      cp = (cp << 6) | (n & 0x3F);
    }
    out.push_back(ok ? cp : '?');
    i += ok ? static_cast<std::size_t>(extra) + 1 : 1;
  }
  return out;
}

std::unique_ptr<Font> Font::Load(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<unsigned char> ttf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  stbtt_fontinfo info;
  if (ttf.empty() || !stbtt_InitFont(&info, ttf.data(), stbtt_GetFontOffsetForIndex(ttf.data(), 0))) {
    Log::Error(fmt::format("Font {}: cannot read a TrueType font", path));
    return nullptr;
  }
  std::unique_ptr<Font> font(new Font());
  std::vector<unsigned char> alpha(static_cast<std::size_t>(kAtlasSize) * kAtlasSize);
  font->_packed.resize(sizeof(stbtt_packedchar) * kGlyphCount);
  auto* chars = reinterpret_cast<stbtt_packedchar*>(font->_packed.data());
  stbtt_pack_context pack{};
  stbtt_PackBegin(&pack, alpha.data(), kAtlasSize, kAtlasSize, 0, 1, nullptr);
  stbtt_PackSetOversampling(&pack, 2, 1);
  stbtt_pack_range ranges[2] = {};
  ranges[0] = {kBakeSize, kFirstAscii, nullptr, kAsciiCount, chars, 0, 0};
  ranges[1] = {kBakeSize, kFirstLatin, nullptr, kLatinCount, chars + kAsciiCount, 0, 0};
  const bool packed = stbtt_PackFontRanges(&pack, ttf.data(), 0, ranges, 2) != 0;
  stbtt_PackEnd(&pack);
  if (!packed) Log::Error(fmt::format("Font {}: some glyphs did not fit the atlas", path));
  int ascent = 0, descent = 0, gap = 0;
  stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
  const float scale = stbtt_ScaleForPixelHeight(&info, kBakeSize);
  font->_ascent = static_cast<float>(ascent) * scale;
  font->_lineGap = static_cast<float>(ascent - descent + gap) * scale;
  font->_atlas.resize(alpha.size() * 4);
  for (std::size_t i = 0; i < alpha.size(); ++i) {
    font->_atlas[i * 4 + 0] = font->_atlas[i * 4 + 1] = font->_atlas[i * 4 + 2] = 255;
    font->_atlas[i * 4 + 3] = alpha[i];
  }
  return font;
}

int Font::GlyphIndex(std::uint32_t cp) const {
  if (cp >= kFirstAscii && cp < kFirstAscii + kAsciiCount) return static_cast<int>(cp) - kFirstAscii;
  if (cp >= kFirstLatin && cp < kFirstLatin + kLatinCount) return kAsciiCount + static_cast<int>(cp) - kFirstLatin;
  return '?' - kFirstAscii;
}

float Font::Measure(std::string_view line, float pixelHeight) const {
  const auto* chars = reinterpret_cast<const stbtt_packedchar*>(_packed.data());
  float width = 0;
  for (std::uint32_t cp : DecodeUtf8(line)) width += chars[GlyphIndex(cp)].xadvance;
  return width * pixelHeight / kBakeSize;
}

void Font::Layout(std::string_view line, Vec2 origin, float pixelHeight, std::vector<GlyphQuad>& out) const {
  const auto* chars = reinterpret_cast<const stbtt_packedchar*>(_packed.data());
  const float s = pixelHeight / kBakeSize;
  float x = 0, y = 0;
  for (std::uint32_t cp : DecodeUtf8(line)) {
    stbtt_aligned_quad q;
    stbtt_GetPackedQuad(chars, kAtlasSize, kAtlasSize, GlyphIndex(cp), &x, &y, &q, 0);
    if (q.x1 > q.x0)
      out.push_back({origin + Vec2(q.x0, q.y0) * s, origin + Vec2(q.x1, q.y1) * s, {q.s0, q.t0}, {q.s1, q.t1}});
  }
}

}  // namespace game
