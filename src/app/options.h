#pragma once
// Command-line options of the `game` executable.

#include <optional>
#include <string>
#include <vector>

namespace game {

struct Options {
  enum class Mode { Window, Headless, Offscreen };
  Mode mode = Mode::Window;
  long frames = -1;              // -1: run until quit
  int width = 540, height = 960; // window or off-screen size in pixels
  bool fullscreen = false;
  std::string screenshot;        // PNG of the last frame
  std::string inputScript;       // scripted pointer and key events
  std::string dataDir;           // folder of prefs.db; empty: the user's data folder
  std::string assetsDir;         // content folder; empty: beside the executable or the source tree
  std::string scene;             // scene to start with; empty: the project's first scene
  bool checkContent = false;
  bool printAnalytics = false;
  bool stats = false;
  bool flat = false;
  float safeTop = 0, safeBottom = 0;  // safe-area insets in reference pixels
  unsigned seed = 1;
  bool autoplay = false;          // the bot plays, through pointer events only
  int firstLevel = 0, lastLevel = -1;  // --levels: 1-based range; lastLevel -1: every shipped level
  bool levelRun = false;          // --levels given: play each level from a fresh start, print a table
  float levelTimeLimit = 120.0f;  // game seconds a level may take in a --levels run
  std::string recordFile;         // --record: write the run's input and time steps
  std::string replayFile;         // --replay: play such a file back
  bool help = false;
};

// Parses argv; on a bad option returns nullopt and sets `error`.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error);
std::string UsageText();

}  // namespace game
