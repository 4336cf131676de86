#pragma once
// Command-line options of the `game` executable.

#include <optional>
#include <string>
#include <vector>

#include "platform/core/log.h"

namespace game {

struct Options {
  enum class Mode { Window, Headless, Offscreen };
  Mode mode = Mode::Window;
  long frames = -1;               // -1: run until quit
  int width = 540, height = 960;  // window or off-screen size in pixels
  bool fullscreen = false;
  std::string screenshot;   // PNG of the last frame
  std::string inputScript;  // scripted pointer and key events
  std::string dataDir;      // folder of prefs.db; empty: the user's data folder
  std::string assetsDir;    // content folder; empty: beside the executable or the source tree
  std::string scene;        // scene to start with; empty: the project's first scene
  std::string audioOut;     // WAV of everything mixed (headless and off-screen runs); empty: none
  bool checkContent = false;
  std::string levelSheet;  // PNG of every level from above; empty: play
  bool printAnalytics = false;
  bool stats = false;
  bool flat = false;
  bool unpaced = false;
  // 3D resolution as a fraction of the screen's: chosen and adjusted from the frame times (Auto),
  // or fixed. Default: Auto in a window, fixed at 1 off-screen, where runs must repeat exactly.
  enum class RenderScale { Default, Fixed, Auto };
  RenderScale renderScaleMode = RenderScale::Default;
  float renderScale = 1;
  // How shadows are drawn: "map" (the shadow map), "blob" (soft discs under characters, hazards
  // and coins), "off", or "auto": the map, dropping to discs when frames run slow (discs from the
  // start in the web build). Default: auto in a window, the map off-screen.
  enum class Shadows { Default, Map, Blob, Off, Auto };
  Shadows shadows = Shadows::Default;
  float safeTop = 0, safeBottom = 0;  // safe-area insets in reference pixels
  unsigned seed = 1;
  bool autoplay = false;               // the bot plays, through pointer events only
  int firstLevel = 0, lastLevel = -1;  // --levels: 1-based range; lastLevel -1: every shipped level
  bool levelRun = false;               // --levels given: play each level from a fresh start, print a table
  float levelTimeLimit = 120.0f;       // game seconds a level may take in a --levels run
  std::string botProfile = "expert";   // --bot-profile: whose hand the bot plays with
  bool proveLevel = false;             // --prove-level: the bot plays one generated level, headless
  unsigned long proveSeed = 0;         // its seed
  int proveDifficulty = 1;             // and its difficulty, 1 to 30
  std::string recordFile;              // --record: write the run's input and time steps
  std::string replayFile;              // --replay: play such a file back
  std::optional<LogLevel> logLevel;    // --log-level; none: LogThresholdFor's default
  // --analytics-url: where the run posts its analytics events; "" posts nowhere. Unset: a
  // window's run takes $TELEPORT_BLADE_ANALYTICS_URL, else the project settings' address;
  // headless and off-screen runs post nowhere.
  std::optional<std::string> analyticsUrl;
  bool help = false;
};

// Parses argv; on a bad option returns nullopt and sets `error`.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error);
// Checks what the options name on disk: --input is a file, --data-dir (when it exists) and
// --assets are folders, and every output file (--record, --screenshot, --audio-out, --level-sheet)
// is a regular file or a new name. False with `error` set otherwise; the game then exits with code 2.
bool CheckOptionFiles(const Options& options, std::string& error);
std::string UsageText();
// The log threshold of a run: --log-level, else warnings and above for the game in a window (a
// diagnostic line every sword strike would bury them), info for headless and off-screen runs and
// the tools.
LogLevel LogThresholdFor(const Options& options);

}  // namespace game
