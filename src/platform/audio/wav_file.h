#pragma once
// WAV files of 16-bit PCM: what `--audio-out` writes, and what tests and tools read back.

#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace game {

// Writes mono `samples` (-1 … 1, clipped) as a 16-bit PCM WAV at `sampleRate` Hz; false (and
// `error` set) when the file cannot be written.
bool WriteWav(const std::filesystem::path& path, std::span<const float> samples, int sampleRate, std::string& error);

struct WavData {
  int sampleRate = 0;
  int channels = 0;
  std::vector<float> samples;  // interleaved, -1 … 1
};

// Reads a 16-bit PCM WAV; false (and `error` set) for anything else or a damaged file.
bool ReadWav(const std::filesystem::path& path, WavData& out, std::string& error);

}  // namespace game
