#pragma once
// ReplayFile: a run written down so that it can be played again frame for frame — the build and the
// content it ran on, the seed, the preference store's values at the start, and every frame's real
// time step with the raw input events the frame applied.
//
// Text, one item a line:
//   teleport-blade-replay 1
//   build <hex>            hash of the executable that recorded it
//   content <hex>          hash of the content folder
//   seed <n>
//   scene <name>           "-" for the project's first scene
//   screen <w> <h>         pixels of the screen the pointer positions refer to
//   pref int "<key>" <n>   one line per stored value, keys and strings as JSON strings
//   pref str "<key>" "<text>"
//   f <delta> [<event>...] one line per frame, from frame 1; delta in real seconds (%a, exact)
//   end <frames>
// An event is "down X Y", "move X Y", "up X Y" (pixels, %.9g, exact for floats), "keydown C" or
// "keyup C" with C the key's code, or "blur" (the app lost the focus).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input/input.h"
#include "platform/prefs/pref_store.h"

namespace game {

struct ReplayFile {
  static constexpr int kVersion = 1;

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
  // Nullopt, with "line N: reason" in `error`, when the text is not a replay of this version.
  static std::optional<ReplayFile> Parse(std::string_view text, std::string& error);
};

// Hex text of a 64-bit hash.
std::string HexHash(std::uint64_t hash);
// FNV-1a over the bytes of every regular file under `dir` and its path relative to `dir`, in sorted
// path order: any change to the content changes it.
std::uint64_t HashContentFolder(const std::string& dir);
// FNV-1a over the bytes of the running executable: replays are only exact on the build that made them.
std::uint64_t HashRunningExecutable();

}  // namespace game
