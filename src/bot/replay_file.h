#pragma once
// ReplayFile: a run written down so that it can be played again frame for frame — the build and the
// content it ran on, the seed, the preference store's values at the start, and every frame's real
// time step with the raw input events the frame applied.
//
// Text, one item a line:
//   teleport-blade-replay 2
//   frames <n>             the number of frame lines, which bounds the file's size (below)
//   build <hex>            hash of the executable that recorded it
//   content <hex>          hash of the content folder
//   seed <n>
//   scene <name>           "-" for the project's first scene
//   screen <w> <h>         pixels of the screen the pointer positions refer to
//   pref int "<key>" <n>   one line per stored value, keys and strings as JSON strings
//   pref str "<key>" "<text>"
//   f <delta> [<event>...] one line per frame, from frame 1; delta in real seconds (%a, exact)
//   end <frames>
//   checksum <hex>         FNV-1a (64 bits) of every byte before this line
// An event is "down X Y", "move X Y", "up X Y" (pixels, %.9g, exact for floats), "keydown C" or
// "keyup C" with C the key's code, or "blur" (the app lost the focus).
//
// A file is read only within its limits: at most kMaxFrames frames, and at most kHeaderBytes plus
// kBytesPerFrame for each frame it declares, so a replay of a few minutes can never make the game
// read gigabytes. Every number is finite and in range (a step of 0 to an hour, pixels within
// ±1,000,000), the scene is a scene's name as `--scene` takes it, and the checksum must match: a
// file changed or damaged since it was recorded is refused, never replayed as another run.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input/input.h"
#include "platform/prefs/pref_store.h"

namespace game {

struct ReplayFile {
  static constexpr int kVersion = 2;
  static constexpr std::size_t kMaxFrames = 60 * 60 * 60 * 10;  // ten hours at 60 frames a second
  static constexpr std::size_t kHeaderBytes = 8u << 20;         // the lines before the frames, prefs included
  static constexpr std::size_t kBytesPerFrame = 256;            // on average; a frame line is about 25
  static constexpr float kMaxFrameSeconds = 3600;

  struct Frame {
    float deltaSeconds = 1.0f / 60.0f;
    std::vector<InputEvent> events;
  };

  std::string build;
  std::string content;
  unsigned seed = 1;
  std::string scene;                          // empty: the project's first scene
  int screenWidth = 540, screenHeight = 960;  // pixels the pointer positions refer to
  std::vector<PrefStore::Value> prefs;
  std::vector<Frame> frames;  // frames[0] is frame 1

  std::string ToText() const;
  // Nullopt, with "line N: reason" (or the reason alone) in `error`, when the text is not a whole,
  // undamaged replay of this version.
  static std::optional<ReplayFile> Parse(std::string_view text, std::string& error);
  // Reads and parses a replay file, reading no more than its declared frames allow; nullopt with
  // `error` set when it cannot be read or parsed.
  static std::optional<ReplayFile> Load(const std::string& path, std::string& error);
  // The largest file that declares `frames` frames, in bytes.
  static std::size_t MaxBytes(std::size_t frames) { return kHeaderBytes + frames * kBytesPerFrame; }
  // The checksum line's value for the text before it.
  static std::string Checksum(std::string_view text);
};

// Hex text of a 64-bit hash.
std::string HexHash(std::uint64_t hash);
// FNV-1a over the bytes of every regular file under `dir` and its path relative to `dir`, in sorted
// path order: any change to the content changes it.
std::uint64_t HashContentFolder(const std::string& dir);
// FNV-1a over the bytes of the running executable: replays are only exact on the build that made them.
std::uint64_t HashRunningExecutable();

}  // namespace game
