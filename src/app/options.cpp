/*
 * Turns command-line arguments into an Options value by way of one table that pairs each option's
 * name and help text with a small function that checks and stores its value. ParseOptions walks
 * the arguments, looks each one up in the table, then checks the combinations once everything has
 * been read. UsageText prints the same table, so a new entry is parsed and documented together.
 * CheckOptionFiles works on the finished Options and asks the file system about the paths in it,
 * while LogThresholdFor derives a log level from the run mode and the tool options. Errors come
 * back as text in a string the caller passes in.
 */
#include "app/options.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <limits>
#include <utility>

#include "app/output_file.h"
#include "bot/bot_profile.h"
#include "platform/analytics/analytics_transport.h"
#include "platform/assets/content.h"

namespace game {
namespace {

// One row of the option table, read by ParseOptions to match and apply an argument and by
// UsageText to print it.
struct OptionSpec {
  // Includes the leading dashes and is compared whole, so abbreviations do not match.
  const char* name;
  // Also decides the parsing: non-null makes a value mandatory, null makes "--name=value" an
  // error. The text itself appears in the help and in error messages.
  const char* arg;  // null for a flag
  const char* help;
  // Stores the value and returns false to refuse it. It may write to the Options before checking,
  // because ParseOptions discards the whole object on a refusal. A flag receives an empty string.
  std::function<bool(Options&, const std::string&)> apply;
};

// Accepts a decimal number only if it fills the whole string: "12" passes, while "", "12x", " 12"
// and "+12" fail, as does a number too large for long. A minus sign is accepted, so callers check
// the range themselves.
bool ParseLong(const std::string& s, long& out) {
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size();
}

// A finite number ("inf" and "nan" are not insets).
bool ParseFloat(const std::string& s, float& out) {
  // std::stof throws both on text that is no number and on a value out of float's range; either
  // becomes a plain false.
  try {
    std::size_t used = 0;
    out = std::stof(s, &used);
    // stof stops at the first character it cannot use, so "1.5x" yields 1.5 with used at 3 of 4;
    // comparing the lengths refuses it.
    return used == s.size() && std::isfinite(out);
  } catch (...) {
    return false;
  }
}

// "all", "N" or "A-B" with 1 <= A <= B.
bool ParseLevelRange(const std::string& v, Options& o) {
  // Records that a level run was asked for, which the checks at the end of ParseOptions rely on.
  o.levelRun = true;
  if (v == "all") {
    o.firstLevel = 1;
    // -1 stands for the last shipped level, whose number is not known here.
    o.lastLevel = -1;
    return true;
  }
  long a = 0, b = 0;
  // Splits at the first dash: "3-7" gives 3 and 7. "-5" leaves an empty first half, which
  // ParseLong refuses, and "3--7" gives 3 and -7, which the order check below refuses.
  const auto dash = v.find('-');
  if (dash == std::string::npos) {
    if (!ParseLong(v, a)) return false;
    // A single number is a range of one level: "5" becomes 5 to 5.
    b = a;
  } else if (!ParseLong(v.substr(0, dash), a) || !ParseLong(v.substr(dash + 1), b)) {
    return false;
  }
  // The upper bound also keeps both numbers within int for the casts below.
  if (a < 1 || b < a || b > 100000) return false;
  o.firstLevel = static_cast<int>(a);
  o.lastLevel = static_cast<int>(b);
  return true;
}

// The table is built on the first call and lives until the program ends, so pointers to its
// entries stay valid. Its order is the order of the help text.
const std::vector<OptionSpec>& Specs() {
  static const std::vector<OptionSpec> specs = {
      {"--headless", nullptr, "run without a window or rendering (fixed 1/60 s frames)",
       [](Options& o, const std::string&) {
         // Shares one field with --offscreen, so if both are given the later one wins.
         o.mode = Options::Mode::Headless;
         return true;
       }},
      {"--offscreen", nullptr, "render without a display (SDL offscreen driver), for tests and screenshots",
       [](Options& o, const std::string&) {
         o.mode = Options::Mode::Offscreen;
         return true;
       }},
      {"--frames", "N", "run N frames, then quit (headless default: 600)",
       [](Options& o, const std::string& v) { return ParseLong(v, o.frames) && o.frames >= 0; }},
      {"--size", "WxH", "window or off-screen size in pixels (default 540x960)",
       [](Options& o, const std::string& v) {
         const auto x = v.find('x');
         long w, h;
         // "540x960" splits at index 3 into 540 and 960. A second "x" stays in the right half,
         // where ParseLong refuses it.
         if (x == std::string::npos || !ParseLong(v.substr(0, x), w) || !ParseLong(v.substr(x + 1), h)) return false;
         // Checked while still long, so the narrowing to int below cannot change a value.
         if (w < 16 || h < 16 || w > 8192 || h > 8192) return false;
         o.width = static_cast<int>(w);
         o.height = static_cast<int>(h);
         return true;
       }},
      {"--fullscreen", nullptr, "open the window full screen",
       [](Options& o, const std::string&) {
         o.fullscreen = true;
         return true;
       }},
      {"--screenshot", "FILE", "write a PNG of the last frame",
       [](Options& o, const std::string& v) {
         o.screenshot = v;
         // An empty path is refused because an empty field means the option was not given; the
         // later checks test for exactly that. The other file and folder options follow the same
         // rule.
         return !v.empty();
       }},
      {"--input", "FILE", "play scripted pointer and key events (see scripted_input.h)",
       [](Options& o, const std::string& v) {
         o.inputScript = v;
         return !v.empty();
       }},
      {"--data-dir", "DIR", "folder of the preference store (default $XDG_DATA_HOME/teleport-blade)",
       [](Options& o, const std::string& v) {
         o.dataDir = v;
         return !v.empty();
       }},
      {"--assets", "DIR", "content folder to load instead of the built-in one",
       [](Options& o, const std::string& v) {
         o.assetsDir = v;
         return !v.empty();
       }},
      {"--scene", "NAME", "scene to start with instead of the project's first scene",
       [](Options& o, const std::string& v) {
         o.scene = v;
         // A name of scenes/, not a path: "demo", never "scenes/demo.json" or "../elsewhere".
         return IsSceneName(v);
       }},
      {"--audio-out", "FILE", "write a WAV of the sound mixed in a headless or off-screen run",
       [](Options& o, const std::string& v) {
         o.audioOut = v;
         return !v.empty();
       }},
      {"--check-content", nullptr,
       "load every content file, print every error and every level no player can win, exit non-zero on any",
       [](Options& o, const std::string&) {
         o.checkContent = true;
         return true;
       }},
      {"--level-sheet", "FILE", "draw every level from above into one labelled PNG grid and exit",
       [](Options& o, const std::string& v) {
         o.levelSheet = v;
         return !v.empty();
       }},
      {"--print-analytics", nullptr, "print the queued analytics events as JSON lines and exit",
       [](Options& o, const std::string&) {
         o.printAnalytics = true;
         return true;
       }},
      {"--stats", nullptr, "print frame-time statistics as the last line",
       [](Options& o, const std::string&) {
         o.stats = true;
         return true;
       }},
      {"--unpaced", nullptr, "draw each frame as soon as the last one is done (no display sync): for timing runs",
       [](Options& o, const std::string&) {
         o.unpaced = true;
         return true;
       }},
      {"--flat", nullptr, "render without lighting and shadows",
       [](Options& o, const std::string&) {
         o.flat = true;
         return true;
       }},
      {"--render-scale", "F",
       "3D resolution as a fraction of the screen's (0.25 to 1), or \"auto\" to follow the "
       "frame times; default: auto in a window, 1 off-screen",
       [](Options& o, const std::string& v) {
         // Tested before the number is parsed, since "auto" is not one. renderScale keeps its
         // earlier value and the mode tells the two cases apart.
         if (v == "auto") {
           o.renderScaleMode = Options::RenderScale::Auto;
           return true;
         }
         o.renderScaleMode = Options::RenderScale::Fixed;
         // Both ends are included, so "0.25" and "1" pass.
         return ParseFloat(v, o.renderScale) && o.renderScale >= 0.25f && o.renderScale <= 1.0f;
       }},
      {"--shadows", "map|blob|off|auto",
       "shadows from a shadow map, as soft blobs under characters, hazards and coins (cheap), none, "
       "or auto: the map, and blobs once frames run slow (blobs from the start in a browser); "
       "default: auto in a window, map off-screen",
       [](Options& o, const std::string& v) {
         // Default is left out of the names: it marks that the option was not given and cannot be
         // chosen by hand.
         static const std::pair<const char*, Options::Shadows> kNames[] = {{"map", Options::Shadows::Map},
                                                                           {"blob", Options::Shadows::Blob},
                                                                           {"off", Options::Shadows::Off},
                                                                           {"auto", Options::Shadows::Auto}};
         for (const auto& [name, value] : kNames)
           if (v == name) {
             o.shadows = value;
             return true;
           }
         return false;
       }},
      {"--safe-area", "T,B", "safe-area insets at the top and bottom, in reference pixels",
       [](Options& o, const std::string& v) {
         const auto c = v.find(',');
         // "44,34" gives 44 at the top and 34 at the bottom. Both parts are required, and zero is
         // a valid inset.
         return c != std::string::npos && ParseFloat(v.substr(0, c), o.safeTop) &&
                ParseFloat(v.substr(c + 1), o.safeBottom) && o.safeTop >= 0 && o.safeBottom >= 0;
       }},
      {"--seed", "N", "seed of the random generator (default 1)",
       [](Options& o, const std::string& v) {
         long s;
         if (!ParseLong(v, s) || s < 0 || s > static_cast<long>(std::numeric_limits<std::uint32_t>::max()))
           return false;
         o.seed = static_cast<unsigned>(s);
         return true;
       }},
      {"--autoplay", nullptr, "a bot plays the game through pointer events, as a finger would",
       [](Options& o, const std::string&) {
         o.autoplay = true;
         return true;
       }},
      {"--levels", "all|N|A-B",
       "with --autoplay: play these levels (1-based) each from a fresh start and print a table",
       [](Options& o, const std::string& v) { return ParseLevelRange(v, o); }},
      {"--bot-profile", "NAME",
       "with --autoplay: whose hand plays, \"expert\" (default) or \"newcomer\" (a person's reaction, hold "
       "and aim, who knows the range only from the ring on the floor)",
       [](Options& o, const std::string& v) {
         o.botProfile = v;
         return BotProfile::Named(v).has_value();
       }},
      {"--level-time-limit", "SECONDS", "game seconds a level may take in a --levels run (default 120)",
       [](Options& o, const std::string& v) { return ParseFloat(v, o.levelTimeLimit) && o.levelTimeLimit > 0; }},
      {"--prove-level", "SEED,DIFFICULTY",
       "the bot plays the generated level of SEED at DIFFICULTY (1-30) headless and exits: 0 won, 1 not won",
       [](Options& o, const std::string& v) {
         const auto c = v.find(',');
         long seed, difficulty;
         if (c == std::string::npos || !ParseLong(v.substr(0, c), seed) || !ParseLong(v.substr(c + 1), difficulty))
           return false;
         o.proveLevel = true;
         o.proveSeed = static_cast<unsigned long>(seed);
         o.proveDifficulty = static_cast<int>(difficulty);
         // The range is checked after the fields are stored: "42,7" passes, while "42,31" returns
         // false and the filled Options is dropped.
         return seed >= 0 && difficulty >= 1 && difficulty <= 30;
       }},
      {"--record", "FILE", "write every frame's input and time step, to replay the run exactly",
       [](Options& o, const std::string& v) {
         o.recordFile = v;
         return !v.empty();
       }},
      {"--replay", "FILE", "play a recorded run back (its own store state, not the player's)",
       [](Options& o, const std::string& v) {
         o.replayFile = v;
         return !v.empty();
       }},
      {"--log-level", "info|warning|error",
       "least severe log entries written (default: warning in a window, info otherwise)",
       [](Options& o, const std::string& v) {
         o.logLevel = ParseLogLevel(v);
         // The optional is tested before it is read. Exception is a level of its own but is
         // refused as a threshold here.
         return o.logLevel && *o.logLevel != LogLevel::Exception;
       }},
      {"--analytics-url", "URL",
       "post the analytics events to this collector (http:// or https://; \"\" for none); "
       "default: $TELEPORT_BLADE_ANALYTICS_URL or the project's, in a window only",
       [](Options& o, const std::string& v) {
         // Assigning even an empty string sets the optional, which keeps "post nowhere" distinct
         // from the option being absent.
         o.analyticsUrl = v;
         return v.empty() || IsDeliveryUrl(v);
       }},
      {"--help", nullptr, "show this help",
       [](Options& o, const std::string&) {
         o.help = true;
         return true;
       }},
  };
  return specs;
}

}  // namespace

// Expects the arguments without the program name, since the first element is already parsed as an
// option. A repeated option is applied again, so its later value replaces the earlier one.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error) {
  Options o;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i], value;
    bool inlineValue = false;
    // Splits at the first "=", and only when the argument starts with "--": "--screenshot=a=b.png"
    // gives the value "a=b.png".
    if (auto eq = name.find('='); eq != std::string::npos && name.rfind("--", 0) == 0) {
      value = name.substr(eq + 1);
      name = name.substr(0, eq);
      // Kept apart from the value so that "--screenshot=" counts as given but empty, and does not
      // swallow the next argument.
      inlineValue = true;
    }
    const OptionSpec* spec = nullptr;
    for (const auto& s : Specs())
      if (name == s.name) spec = &s;
    if (!spec) {
      error = "unknown option " + args[i];
      return std::nullopt;
    }
    if (spec->arg && !inlineValue) {
      if (i + 1 >= args.size()) {
        error = std::string(spec->name) + " needs " + spec->arg;
        return std::nullopt;
      }
      // Takes the next argument whatever it looks like and steps past it, so "--frames -5" hands
      // "-5" to the option's own check.
      value = args[++i];
    } else if (!spec->arg && inlineValue) {
      error = std::string(spec->name) + " takes no value";
      return std::nullopt;
    }
    if (!spec->apply(o, value)) {
      // Reads arg without a null test, which holds as long as every flag's apply returns true; a
      // flag that could fail would need its own message.
      error = "bad value \"" + value + "\" for " + spec->name + " (expected " + spec->arg + ")";
      return std::nullopt;
    }
  }
  // The combinations are checked after the loop, so the order of options on the command line does
  // not matter.
  if (o.levelRun && !o.autoplay) {
    error = "--levels needs --autoplay";
    return std::nullopt;
  }
  // Compares with the default name, so an explicit "--bot-profile expert" passes without
  // --autoplay.
  if (o.botProfile != "expert" && !o.autoplay) {
    error = "--bot-profile needs --autoplay";
    return std::nullopt;
  }
  if (!o.recordFile.empty() && !o.replayFile.empty()) {
    error = "--record and --replay cannot be used together";
    return std::nullopt;
  }
  if (o.levelRun && (!o.recordFile.empty() || !o.replayFile.empty())) {
    error = "--levels plays many runs; it cannot be recorded or replayed";
    return std::nullopt;
  }
  if (o.mode == Options::Mode::Headless && !o.screenshot.empty()) {
    error = "--screenshot needs rendering, which --headless leaves out (use --offscreen)";
    return std::nullopt;
  }
  return o;
}

bool CheckOptionFiles(const Options& o, std::string& error) {
  namespace fs = std::filesystem;
  // Passing an error code keeps these queries from throwing; a failed query simply reads as false.
  std::error_code ec;
  if (!o.inputScript.empty() && !fs::is_regular_file(o.inputScript, ec)) {
    error = fs::exists(o.inputScript, ec) ? "--input " + o.inputScript + " is not a file"
                                          : "--input " + o.inputScript + ": no such file";
    return false;
  }
  // A folder that does not exist yet is accepted here, unlike the one for --assets below, which
  // must already be there.
  if (!o.dataDir.empty() && fs::exists(o.dataDir, ec) && !fs::is_directory(o.dataDir, ec)) {
    error = "--data-dir " + o.dataDir + " is not a folder";
    return false;
  }
  if (!o.assetsDir.empty() && !fs::is_directory(o.assetsDir, ec)) {
    error = "--assets " + o.assetsDir + " is not a folder";
    return false;
  }
  // The cue list written beside the sound file is checked under the same option name. Its path
  // stays empty when --audio-out is absent; otherwise the bare suffix would be checked as a file.
  const std::pair<const char*, std::string> outputs[] = {
      {"--record", o.recordFile},
      {"--screenshot", o.screenshot},
      {"--audio-out", o.audioOut},
      {"--audio-out", o.audioOut.empty() ? "" : o.audioOut + ".cues.txt"},
      {"--level-sheet", o.levelSheet}};
  // Stops at the first refused path, with the message CheckOutputFile has set.
  for (const auto& [option, path] : outputs)
    if (!path.empty() && !CheckOutputFile(option, path, error)) return false;
  return true;
}

LogLevel LogThresholdFor(const Options& o) {
  if (o.logLevel) return *o.logLevel;
  const bool tool = o.checkContent || !o.levelSheet.empty() || o.printAnalytics || o.levelRun;
  // A tool run gets Info even though its mode is still Window: --print-analytics alone logs from
  // Info, a plain game from Warning.
  return o.mode == Options::Mode::Window && !tool ? LogLevel::Warning : LogLevel::Info;
}

std::string UsageText() {
  std::string out = "Usage: game [options]\n\nA teleporting sword fighter for touch screens.\n\nOptions:\n";
  for (const auto& s : Specs()) {
    std::string left = std::string("  ") + s.name + (s.arg ? std::string(" ") + s.arg : "");
    // Pads short entries to a 24-character column. The test matters because resize would cut
    // longer ones, such as the 31 characters of "--prove-level SEED,DIFFICULTY" with its indent;
    // those push their help text to the right instead.
    if (left.size() < 24) left.resize(24, ' ');
    out += left + " " + s.help + "\n";
  }
  out +=
      "\nOutput files (--record, --screenshot, --audio-out and its FILE.cues.txt, --level-sheet) are written only\n"
      "as regular files: a FILE that exists as a folder, a device, a pipe or a symbolic link (even one to a\n"
      "regular file) is refused before the run starts.\n";
  return out;
}

}  // namespace game
