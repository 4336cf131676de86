/*
 * Turns a TrueType file into a glyph atlas and lays out lines of text from it. Load checks the
 * file's structure before stb_truetype reads it, then packs two character ranges into one record
 * array. GlyphIndex maps a code point to its place in that array, so its arithmetic must match the
 * order in which Load packs the ranges. Measure and Layout both decode UTF-8 and scale from the
 * bake size, which keeps widths and positions in step.
 */
#include "platform/ui/font.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "platform/core/log.h"

#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>

namespace game {
namespace {
constexpr int kFirstAscii = 32, kAsciiCount = 95;   // ' ' .. '~'
constexpr int kFirstLatin = 160, kLatinCount = 96;  // NBSP .. 'ÿ'
constexpr int kGlyphCount = kAsciiCount + kLatinCount;
// Big-endian reads; a position past the end yields 0 instead of touching memory outside the
// buffer.
std::uint32_t U16(const std::vector<unsigned char>& b, std::size_t at) {
  return at + 2 <= b.size() ? (std::uint32_t{b[at]} << 8) | b[at + 1] : 0;
}
std::uint32_t U32(const std::vector<unsigned char>& b, std::size_t at) { return (U16(b, at) << 16) | U16(b, at + 2); }

// The font reader trusts the file's offsets. A font is content that can be replaced, so its table
// directory, and the tables whose offsets lead further into the file, are checked to lie inside it
// first. Returns the reason it is not usable, or empty.
std::string CheckTrueType(const std::vector<unsigned char>& ttf) {
  if (ttf.size() < 12) return "too short";
  const std::uint32_t version = U32(ttf, 0);
  if (version != 0x00010000 && version != 0x74727565 /* true */) return "not a TrueType font";
  const std::size_t tables = U16(ttf, 4);
  // The header takes 12 bytes and each directory entry 16, so ten tables need at least 172 bytes.
  if (12 + 16 * tables > ttf.size()) return "its table directory runs past the end";
  struct Table {
    std::size_t offset = 0, length = 0;
    bool found = false;
  };
  auto find = [&](const char* tag) {
    Table t;
    for (std::size_t i = 0; i < tables; ++i) {
      const std::size_t at = 12 + 16 * i;
      if (std::equal(tag, tag + 4, ttf.begin() + static_cast<long>(at))) {
        t = {U32(ttf, at + 8), U32(ttf, at + 12), true};
        break;
      }
    }
    return t;
  };
  for (std::size_t i = 0; i < tables; ++i) {
    const std::size_t offset = U32(ttf, 12 + 16 * i + 8), length = U32(ttf, 12 + 16 * i + 12);
    // Comparing the length with what remains after the offset avoids a sum that could wrap where
    // size_t has 32 bits.
    if (offset > ttf.size() || length > ttf.size() - offset) return "a table runs past the end";
  }
  const Table head = find("head"), hhea = find("hhea"), hmtx = find("hmtx"), maxp = find("maxp"), cmap = find("cmap"),
              loca = find("loca"), glyf = find("glyf");
  if (!head.found || !hhea.found || !hmtx.found || !maxp.found || !cmap.found || !loca.found || !glyf.found)
    return "a table it needs is missing";
  // These minimum lengths cover the fixed fields read below, such as the two bytes at 50 in head
  // and at 34 in hhea.
  if (head.length < 54 || hhea.length < 36 || maxp.length < 6 || cmap.length < 4) return "a table is too short";
  const std::size_t glyphs = U16(ttf, maxp.offset + 4), metrics = U16(ttf, hhea.offset + 34);
  const bool longOffsets = U16(ttf, head.offset + 50) != 0;
  // The first `metrics` glyphs take 4 bytes each and the rest 2: 100 glyphs with 80 metrics need
  // 360 bytes.
  if (metrics == 0 || metrics > glyphs || hmtx.length < 4 * metrics + 2 * (glyphs - metrics))
    return "its metrics do not match its glyphs";
  // The index has one entry more than there are glyphs, as the last entry marks where the final
  // glyph ends.
  if (loca.length < (glyphs + 1) * (longOffsets ? 4 : 2)) return "its glyph index is too short";
  for (std::size_t g = 0; g <= glyphs; ++g) {
    // Short entries store half the real offset, hence the doubling.
    const std::size_t at = longOffsets ? U32(ttf, loca.offset + 4 * g) : 2 * std::size_t{U16(ttf, loca.offset + 2 * g)};
    if (at > glyf.length) return "a glyph lies outside its glyph table";
  }
  const std::size_t subtables = U16(ttf, cmap.offset + 2);
  if (4 + 8 * subtables > cmap.length) return "its character map runs past its table";
  for (std::size_t i = 0; i < subtables; ++i) {
    const std::size_t offset = U32(ttf, cmap.offset + 4 + 8 * i + 4);
    if (offset + 8 > cmap.length) return "its character map runs past its table";
    const std::uint32_t format = U16(ttf, cmap.offset + offset);
    const std::size_t length = format >= 8 ? U32(ttf, cmap.offset + offset + 4) : U16(ttf, cmap.offset + offset + 2);
    if (length > cmap.length - offset) return "its character map runs past its table";
  }
  return {};
}

}  // namespace

std::vector<std::uint32_t> DecodeUtf8(std::string_view text) {
  std::vector<std::uint32_t> out;
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    // A stray continuation byte, or a sequence cut off by the end of the text, costs one byte and
    // gives one '?'.
    if (extra < 0 || i + static_cast<std::size_t>(extra) >= text.size()) {
      out.push_back('?');
      ++i;
      continue;
    }
    // The mask keeps the lead byte's payload bits. For C3 A9, 0xC3 & 0x1F is 3, and 3 shifted by 6
    // plus 0x29 gives 233, 'é'.
    std::uint32_t cp = extra == 0 ? c : c & (0x3F >> extra);
    bool ok = true;
    for (int k = 1; k <= extra; ++k) {
      const auto n = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
      ok &= (n & 0xC0) == 0x80;
      cp = (cp << 6) | (n & 0x3F);
    }
    out.push_back(ok ? cp : '?');
    // After a broken sequence only the lead byte is skipped, so C3 41 reads as '?' followed by
    // 'A'.
    i += ok ? static_cast<std::size_t>(extra) + 1 : 1;
  }
  return out;
}

std::unique_ptr<Font> Font::Load(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<unsigned char> ttf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  stbtt_fontinfo info;
  // This has to come before stbtt_InitFont, which does no bounds checks. A file that cannot be
  // opened leaves the buffer empty and ends here as "too short".
  if (const std::string why = CheckTrueType(ttf); !why.empty()) {
    Log::Error(fmt::format("Font {}: cannot read a TrueType font ({})", path, why));
    return nullptr;
  }
  if (!stbtt_InitFont(&info, ttf.data(), 0)) {
    Log::Error(fmt::format("Font {}: cannot read a TrueType font", path));
    return nullptr;
  }
  std::unique_ptr<Font> font(new Font());
  std::vector<unsigned char> alpha(static_cast<std::size_t>(kAtlasSize) * kAtlasSize);
  font->_packed.resize(sizeof(stbtt_packedchar) * kGlyphCount);
  auto* chars = reinterpret_cast<stbtt_packedchar*>(font->_packed.data());
  stbtt_pack_context pack{};
  stbtt_PackBegin(&pack, alpha.data(), kAtlasSize, kAtlasSize, 0, 1, nullptr);
  // Glyphs are baked at twice the horizontal resolution; the packed records allow for it, so
  // advances stay in bake-size pixels.
  stbtt_PackSetOversampling(&pack, 2, 1);
  stbtt_pack_range ranges[2] = {};
  ranges[0] = {kBakeSize, kFirstAscii, nullptr, kAsciiCount, chars, 0, 0};
  ranges[1] = {kBakeSize, kFirstLatin, nullptr, kLatinCount, chars + kAsciiCount, 0, 0};
  const bool packed = stbtt_PackFontRanges(&pack, ttf.data(), 0, ranges, 2) != 0;
  stbtt_PackEnd(&pack);
  // An incomplete pack is logged but not fatal: the font is still returned.
  if (!packed) Log::Error(fmt::format("Font {}: some glyphs did not fit the atlas", path));
  int ascent = 0, descent = 0, gap = 0;
  stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
  const float scale = stbtt_ScaleForPixelHeight(&info, kBakeSize);
  font->_ascent = static_cast<float>(ascent) * scale;
  // stb_truetype gives the descent as a negative number below the baseline, so subtracting it adds
  // to the height.
  font->_lineGap = static_cast<float>(ascent - descent + gap) * scale;
  font->_atlas.resize(alpha.size() * 2);
  for (std::size_t i = 0; i < alpha.size(); ++i) {
    font->_atlas[i * 2] = 255;
    font->_atlas[i * 2 + 1] = alpha[i];
  }
  return font;
}

// 'A' (65) maps to 33, and 'é' (233) to 95 + 233 - 160 = 168. Anything outside both ranges gets
// the record of '?', so the result is a valid index for any input.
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
    // The call also moves `x` on by the glyph's advance, so it must run even for glyphs that add
    // no quad.
    stbtt_GetPackedQuad(chars, kAtlasSize, kAtlasSize, GlyphIndex(cp), &x, &y, &q, 0);
    if (q.x1 > q.x0)
      out.push_back({origin + Vec2(q.x0, q.y0) * s, origin + Vec2(q.x1, q.y1) * s, {q.s0, q.t0}, {q.s1, q.t1}});
  }
}

}  // namespace game
