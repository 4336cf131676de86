// `levelgen`: the level generator's command line, for whoever designs and tunes levels.
//
//   levelgen SEED DIFFICULTY OUT.json          writes the level of SEED at DIFFICULTY (1 … 30)
//   levelgen --level-sheet OUT.png [--seeds A-B] [--difficulty D | A-B]
//                                              the generated levels of seeds A … B from above, one
//                                              tile each (difficulty A-B spreads over the seeds)
//   levelgen --prove SEED DIFFICULTY           the bot plays the level headless; exit 0 when it wins
//   levelgen --table [--seeds A-B] [--difficulty D | A-B]
//                                              one row a level: its pieces and counts, and the bot's run
//   levelgen --endless-seeds FIRST-LAST        the proven seed of each endless depth, as the web build
//                                              ships them (src/levelgen/endless_seeds_table.inc)
//   --assets DIR                               the content folder (default: beside the executable
//                                              or the source tree's)
//   --bot-profile newcomer|expert              whose hand plays --prove, --table and --endless-seeds
//                                              (default: the newcomer's, as the game's proof plays)

#include <fmt/format.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/game_types.h"
#include "app/output_file.h"
#include "level/level_sheet.h"
#include "levelgen/endless_seeds.h"
#include "levelgen/generated_level.h"
#include "levelgen/layout_check.h"
#include "levelgen/level_generator.h"
#include "levelgen/level_proof.h"
#include "levelgen/level_text.h"
#include "platform/assets/assets.h"
#include "platform/assets/content.h"
#include "platform/core/log.h"
#include "teleport/teleport_ability.h"

namespace game {
namespace {

constexpr const char* kUsage =
    "usage: levelgen SEED DIFFICULTY OUT.json\n"
    "       levelgen --level-sheet OUT.png [--seeds A-B] [--difficulty D|A-B]\n"
    "       levelgen --prove SEED DIFFICULTY\n"
    "       levelgen --table [--seeds A-B] [--difficulty D|A-B]\n"
    "       levelgen --endless-seeds FIRST-LAST\n"
    "options: --assets DIR (the content folder), --bot-profile newcomer|expert (who plays; default newcomer)\n"
    "DIFFICULTY runs from 1 to 30; the same SEED and DIFFICULTY always write the same file.\n";

// Accepts a string only when all of it is one unsigned decimal number that fits 64 bits: "12"
// passes, while "", "-3", "12x" and an overflowing number fail. `out` may be changed even on
// failure ("12x" leaves 12 there), so use it only after a true result.
bool ParseU64(const std::string& s, std::uint64_t& out) {
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size() && !s.empty();
}

// A single number is a range of one, so "7" gives 7 to 7. "3-9" gives 3 to 9, "9-3" is refused
// because the order is wrong, and "-5" because the part before the dash is empty. After a true
// result lo <= hi holds, and callers subtract the two relying on that.
bool ParseRange(const std::string& s, std::uint64_t& lo, std::uint64_t& hi) {
  const auto dash = s.find('-');
  if (dash == std::string::npos) {
    if (!ParseU64(s, lo)) return false;
    hi = lo;
    return true;
  }
  return ParseU64(s.substr(0, dash), lo) && ParseU64(s.substr(dash + 1), hi) && lo <= hi;
}

// Compares in 64 bits, before any caller narrows the value to int, so a huge number cannot wrap
// round into the accepted range.
bool ValidDifficulty(std::uint64_t d) {
  return d >= static_cast<std::uint64_t>(LevelGenerator::kMinDifficulty) &&
         d <= static_cast<std::uint64_t>(LevelGenerator::kMaxDifficulty);
}

// What Parse read from the command line. The range defaults apply when --seeds or --difficulty is
// absent: seeds 1 to 100, spread over difficulties 1 to 30.
struct Args {
  std::string command;  // "write", "sheet", "prove", "table", "endless"
  std::vector<std::string> positional;
  std::string assets;
  ProofConfig proof;  // the newcomer's hand unless --bot-profile says otherwise
  std::uint64_t firstSeed = 1, lastSeed = 100;
  std::uint64_t lowDifficulty = 1, highDifficulty = 30;
};

// The difficulty of the i-th of n levels: spread evenly from low to high.
int DifficultyOf(const Args& a, std::uint64_t i, std::uint64_t n) {
  // A single level takes the low end, which also keeps n - 1 below from being a zero divisor.
  if (n <= 1 || a.lowDifficulty == a.highDifficulty) return static_cast<int>(a.lowDifficulty);
  // Multiplies before dividing, since (30 - 1) / 99 alone would truncate to 0. With the defaults
  // (n = 100), i = 0 gives 1, i = 50 gives 1 + 1450 / 99 = 15 and i = 99 gives exactly 30.
  return static_cast<int>(a.lowDifficulty + i * (a.highDifficulty - a.lowDifficulty) / (n - 1));
}

// Reads the words in one pass, so a repeated option overwrites the earlier value. It checks option
// values but not the number or meaning of the positional words, which each command checks for
// itself.
bool Parse(const std::vector<std::string>& argv, Args& a, std::string& error) {
  for (std::size_t i = 0; i < argv.size(); ++i) {
    const std::string& arg = argv[i];
    // Takes the next word as the option's value and moves `i` past it, so that the loop does not
    // read it again. `arg` was bound before the move and still names the option in the error.
    auto value = [&](std::string& out) {
      if (i + 1 >= argv.size()) {
        error = arg + " needs a value";
        return false;
      }
      out = argv[++i];
      return true;
    };
    std::string v;
    if (arg == "--assets") {
      if (!value(a.assets)) return false;
    } else if (arg == "--bot-profile") {
      // A missing value and an unknown name both end up as nullopt, so both give the message
      // below, which replaces the one set by `value`.
      const auto profile = value(v) ? BotProfile::Named(v) : std::nullopt;
      if (!profile) {
        error = "--bot-profile takes newcomer or expert";
        return false;
      }
      a.proof.profile = *profile;
    } else if (arg == "--level-sheet" || arg == "--endless-seeds") {
      a.command = arg == "--level-sheet" ? "sheet" : "endless";
      if (!value(v)) return false;
      // Sheet and EndlessSeeds read their output path or depth range as positional[0]. Because a
      // missing value has already failed the parse, that element exists whenever either command
      // runs.
      a.positional.push_back(v);
    } else if (arg == "--prove" || arg == "--table") {
      // Dropping the two dashes leaves "prove" or "table", the exact words that main compares
      // against.
      a.command = arg.substr(2);
    } else if (arg == "--seeds") {
      // ParseRange runs first and guarantees first <= last, so the subtraction cannot wrap.
      // 1-10000 differs by 9999 and passes; 1-10001 is refused. The limit also keeps the later
      // count, last - first + 1, small enough for an int.
      if (!value(v) || !ParseRange(v, a.firstSeed, a.lastSeed) || a.lastSeed - a.firstSeed >= 10000) {
        error = "--seeds takes A-B (at most 10000 seeds)";
        return false;
      }
    } else if (arg == "--difficulty") {
      if (!value(v) || !ParseRange(v, a.lowDifficulty, a.highDifficulty) || !ValidDifficulty(a.lowDifficulty) ||
          !ValidDifficulty(a.highDifficulty)) {
        error = "--difficulty takes D or A-B, from 1 to 30";
        return false;
      }
    } else if (arg.starts_with("--")) {
      error = "unknown option " + arg;
      return false;
    } else {
      a.positional.push_back(arg);
    }
  }
  // The plain form SEED DIFFICULTY OUT.json has no option to name its command.
  if (a.command.empty()) a.command = "write";
  return true;
}

// SEED and DIFFICULTY from the positional words.
bool SeedAndDifficulty(const Args& a, std::uint64_t& seed, int& difficulty, std::string& error) {
  std::uint64_t d = 0;
  // The size test comes first because it guards both index reads. Extra words are let through
  // here; Write makes its own exact count.
  if (a.positional.size() < 2 || !ParseU64(a.positional[0], seed) || !ParseU64(a.positional[1], d) ||
      !ValidDifficulty(d)) {
    error = "SEED (a whole number) and DIFFICULTY (1 to 30) are needed";
    return false;
  }
  difficulty = static_cast<int>(d);
  return true;
}

std::string Describe(const GeneratedLevel& level) {
  const TenthsRect b = level.Bounds();
  return fmt::format("{}: {} | {} enemies ({} throwers), {} coins, {} walls, {} spikes, {} blades, {} x {}, {} hops",
                     level.Name(), level.PieceList(), level.enemies.size(), level.Throwers(), level.coins.size(),
                     level.walls.size(), level.spikes.size(), level.blades.size(), TenthsText(b.width()),
                     TenthsText(b.depth()), HopsToExit(level));
}

int Write(const Args& a) {
  std::uint64_t seed = 0;
  int difficulty = 0;
  std::string error;
  // An empty `error` here means that seed and difficulty were fine and only the word count was
  // wrong, which is how the message is chosen. Exit status 2 marks bad usage; 1 marks work that
  // failed.
  if (!SeedAndDifficulty(a, seed, difficulty, error) || a.positional.size() != 3) {
    std::fprintf(stderr, "levelgen: %s\n%s", error.empty() ? "OUT.json is needed" : error.c_str(), kUsage);
    return 2;
  }
  const GeneratedLevel level = LevelGenerator::Generate(seed, difficulty);
  if (!WriteWholeFile(a.positional[2], WriteLevelJson(level), error)) {
    std::fprintf(stderr, "levelgen: %s\n", error.c_str());
    return 1;
  }
  std::printf("%s\n", Describe(level).c_str());
  return 0;
}

// Loads a generated level against the loaded templates; null (with the errors printed) on failure.
std::unique_ptr<GameObject> Load(const GeneratedLevel& level) {
  std::string errors;
  auto root = LoadLevelText(WriteLevelJson(level), level.Name() + ".json", Assets::Get(), errors);
  if (!root) std::fprintf(stderr, "levelgen: %s does not load:\n%s", level.Name().c_str(), errors.c_str());
  return root;
}

int Sheet(const Args& a) {
  const std::uint64_t n = a.lastSeed - a.firstSeed + 1;
  // Owns the loaded trees. `levels` is built from raw pointers to them, so this vector has to live
  // until WriteLevelSheet returns.
  std::vector<std::unique_ptr<GameObject>> roots;
  std::vector<AssetRef<GameObject>> levels;
  std::vector<std::string> numbers;
  for (std::uint64_t i = 0; i < n; ++i) {
    const GeneratedLevel level = LevelGenerator::Generate(a.firstSeed + i, DifficultyOf(a, i, n));
    auto root = Load(level);
    if (!root) return 1;
    levels.emplace_back(root.get(), level.Name());
    numbers.push_back(fmt::format("{}/d{}", level.seed, level.difficulty));
    // Moved last, because `root` is null afterwards. The object itself stays where it is, so the
    // pointer given to `levels` remains good.
    roots.push_back(std::move(root));
  }
  return WriteLevelSheet(a.positional[0], Assets::Get(), levels, numbers, TeleportAbility().RadiusRange);
}

// The first match wins: a run that both timed out and gave up reads "time", and "died" is what
// remains when no other outcome is recorded.
const char* Verdict(const ProofResult& r) {
  return r.won ? "won" : r.timedOut ? "time" : !r.gaveUp.empty() ? "plan" : "died";
}

int Prove(const Args& a) {
  std::uint64_t seed = 0;
  int difficulty = 0;
  std::string error;
  if (!SeedAndDifficulty(a, seed, difficulty, error)) {
    std::fprintf(stderr, "levelgen: %s\n%s", error.c_str(), kUsage);
    return 2;
  }
  const GeneratedLevel level = LevelGenerator::Generate(seed, difficulty);
  const ProofResult r = ProveLevelText(WriteLevelJson(level), level.Name() + ".json", a.proof);
  // An error and a lost level both exit with 1; the message on stderr tells them apart.
  if (!r.error.empty()) {
    std::fprintf(stderr, "levelgen: %s\n", r.error.c_str());
    return 1;
  }
  std::printf("%s\n%s: %s in %.1f s, %d teleports, %d refused, %d coins, %.0f health\n", Describe(level).c_str(),
              a.proof.profile.name.c_str(), Verdict(r), r.seconds, r.teleports, r.refused, r.coins, r.health);
  if (!r.gaveUp.empty()) std::printf("gave up: %s\n", r.gaveUp.c_str());
  return r.won ? 0 : 1;
}

int Table(const Args& a) {
  const std::uint64_t n = a.lastSeed - a.firstSeed + 1;
  std::printf("%-6s %-3s %-40s %7s %8s %5s %5s %6s %5s %-5s %7s %9s %7s %6s %6s\n", "seed", "d", "pieces", "enemies",
              "throwers", "coins", "walls", "hazard", "hops", a.proof.profile.name.c_str(), "seconds", "teleports",
              "refused", "banked", "damage");
  int won = 0;
  for (std::uint64_t i = 0; i < n; ++i) {
    const GeneratedLevel level = LevelGenerator::Generate(a.firstSeed + i, DifficultyOf(a, i, n));
    const ProofResult r = ProveLevelText(WriteLevelJson(level), level.Name() + ".json", a.proof);
    won += r.won;
    std::printf("%-6llu %-3d %-40s %7zu %8d %5zu %5zu %6zu %5d %-8s %7.1f %9d %7d %6d %6.0f\n",
                static_cast<unsigned long long>(level.seed), level.difficulty, level.PieceList().c_str(),
                level.enemies.size(), level.Throwers(), level.coins.size(), level.walls.size(),
                level.spikes.size() + level.blades.size(), HopsToExit(level), Verdict(r), r.seconds, r.teleports,
                r.refused, r.coins, r.damage);
  }
  std::printf("levels: %d won of %llu\n", won, static_cast<unsigned long long>(n));
  // Succeeds only when each level of the range was won, so a script can use the exit status as a
  // check.
  return won == static_cast<int>(n) ? 0 : 1;
}

// The proven seed of each depth, found as the game finds it, written as the table's lines.
int EndlessSeeds(const Args& a) {
  std::uint64_t first = 0, last = 0;
  // The upper bound keeps the narrowing of each depth to int within range. A single depth such as
  // "5" is accepted too.
  if (!ParseRange(a.positional[0], first, last) || first < 1 || last > 100000) {
    std::fprintf(stderr, "levelgen: --endless-seeds takes FIRST-LAST (depths from 1)\n");
    return 2;
  }
  for (std::uint64_t depth = first; depth <= last; ++depth) {
    const int d = static_cast<int>(depth);
    // FindProvenSeed chooses the candidate levels; this callback only answers whether the chosen
    // bot profile wins one.
    const EndlessSearch found = FindProvenSeed(d, [&](const GeneratedLevel& level) {
      return ProveLevelText(WriteLevelJson(level), level.Name() + ".json", a.proof).won;
    });
    // Stops at the first depth without a winning seed. The lines of earlier depths have already
    // been printed.
    if (!found.proven) {
      std::fprintf(stderr, "levelgen: no seed of depth %d was won in %d tries\n", d, found.tries);
      return 1;
    }
    std::printf("    {%d, %llu},  // try %d\n", d, static_cast<unsigned long long>(found.seed), found.tries);
    // Output sent to a file or pipe is normally buffered in blocks; flushing shows each depth as
    // soon as it is found.
    std::fflush(stdout);
  }
  return 0;
}

}  // namespace
}  // namespace game

int main(int argc, char** argv) {
  using namespace game;
  Args args;
  std::string error;
  // Help is recognised only as the first word; a later "--help" is reported as an unknown option.
  if (argc > 1 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (!Parse(std::vector<std::string>(argv + 1, argv + argc), args, error)) {
    std::fprintf(stderr, "levelgen: %s\n%s", error.c_str(), kUsage);
    return 2;
  }
  if (args.command == "write") {
    // Writing a level needs no content.
    return Write(args);
  }
  // Registration has to precede LoadContent, because templates name their component types and the
  // loader looks them up.
  RegisterAllTypes();
  const auto assetsDir = FindAssetsDir(argv[0], args.assets);
  if (assetsDir.empty() || !LoadContent(assetsDir)) {
    std::fprintf(stderr, "levelgen: the content did not load (use --assets DIR)\n");
    return 1;
  }
  // Turned off only after loading, so that messages about broken content can still reach stderr
  // while the bot's runs stay quiet.
  Log::SetStderrEnabled(false);
  if (args.command == "sheet") return Sheet(args);
  if (args.command == "prove") return Prove(args);
  if (args.command == "table") return Table(args);
  // Parse sets no command besides the five, so only "endless" is left here.
  return EndlessSeeds(args);
}
