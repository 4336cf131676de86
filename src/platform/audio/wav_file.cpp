/*
 * Writes and reads 16-bit PCM WAV files, converting between floats and little-endian bytes. The
 * writer builds the whole file in memory with a fixed 44-byte header; the reader loads the whole
 * file and walks its chunks, skipping those it does not know. The byte helpers work by shifts, so
 * the byte order of the machine does not matter.
 */
#include "platform/audio/wav_file.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>

namespace game {
namespace {

void PutU32(std::vector<char>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void PutU16(std::vector<char>& out, std::uint16_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>(v >> 8));
}
void PutTag(std::vector<char>& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }

std::uint32_t GetU32(const unsigned char* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint16_t GetU16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

}  // namespace

bool WriteWav(const std::filesystem::path& path, std::span<const float> samples, int sampleRate, std::string& error) {
  const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
  std::vector<char> bytes;
  bytes.reserve(44 + dataBytes);
  PutTag(bytes, "RIFF");
  // The RIFF size leaves out its own tag and size field: 44 header bytes less 8, plus the data.
  PutU32(bytes, 36 + dataBytes);
  PutTag(bytes, "WAVE");
  PutTag(bytes, "fmt ");
  PutU32(bytes, 16);
  PutU16(bytes, 1);  // PCM
  PutU16(bytes, 1);  // mono
  PutU32(bytes, static_cast<std::uint32_t>(sampleRate));
  // Bytes per second, then bytes per sample frame and bits per sample; all three follow from mono
  // 16-bit and must change together.
  PutU32(bytes, static_cast<std::uint32_t>(sampleRate) * 2);
  PutU16(bytes, 2);
  PutU16(bytes, 16);
  PutTag(bytes, "data");
  PutU32(bytes, dataBytes);
  for (float s : samples) {
    // Clamped before the conversion, as a larger value would not fit 16 bits; 1 becomes 32767 and
    // -1 becomes -32767.
    const auto v = static_cast<std::int16_t>(std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f));
    PutU16(bytes, static_cast<std::uint16_t>(v));
  }
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the buffer, so a failure at that point still shows in the test below.
  file.close();
  if (!file) {
    error = "cannot write " + path.string();
    return false;
  }
  return true;
}

bool ReadWav(const std::filesystem::path& path, WavData& out, std::string& error) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    error = "cannot read " + path.string();
    return false;
  }
  const std::vector<unsigned char> b((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0) {
    error = path.string() + " is not a WAV file";
    return false;
  }
  bool haveFormat = false;
  for (std::size_t at = 12; at + 8 <= b.size();) {
    const std::uint32_t size = GetU32(&b[at + 4]);
    const std::size_t body = at + 8;
    // Compared by subtraction, which cannot wrap because the loop condition keeps `body` within
    // the file.
    if (size > b.size() - body) break;
    if (std::memcmp(&b[at], "fmt ", 4) == 0 && size >= 16) {
      if (GetU16(&b[body]) != 1 || GetU16(&b[body + 14]) != 16) {
        error = path.string() + ": only 16-bit PCM is read";
        return false;
      }
      out.channels = GetU16(&b[body + 2]);
      out.sampleRate = static_cast<int>(GetU32(&b[body + 4]));
      haveFormat = true;
    } else if (std::memcmp(&b[at], "data", 4) == 0 && haveFormat) {
      out.samples.resize(size / 2);
      for (std::size_t i = 0; i < out.samples.size(); ++i)
        out.samples[i] = static_cast<float>(static_cast<std::int16_t>(GetU16(&b[body + 2 * i]))) / 32767.0f;
      return true;
    }
    // Chunks are padded to an even length: a size of 5 advances by 6.
    at = body + size + (size & 1);
  }
  error = path.string() + ": no format or data chunk";
  return false;
}

}  // namespace game
