/*
 * Looks for a generated level that the bot can win, trying one seed of a depth after another. The
 * caller drives the search through Poll, which starts a try, checks on it or moves to the next.
 * With the child process starter, each try runs the game again; RunLevelProof is that side, and
 * its exit code is the only answer ChildTry reads.
 */
#include "levelgen/endless_proof.h"

#include <cstdio>
#include <string>
#include <vector>

#include "levelgen/level_generator.h"
#include "levelgen/level_proof.h"
#include "levelgen/level_text.h"
#include "platform/assets/assets.h"
#include "platform/core/child_process.h"
#include "platform/core/log.h"

namespace game {
namespace {

// Holds at most one try. Depth 0 means idle, and a null `_try` tells the next Poll to start one.
class Search : public EndlessProof {
 public:
  explicit Search(ProofTryStarter start) : _start(std::move(start)) {}

  void Begin(int depth) override {
    // Dropped first, so the outcome of an earlier depth's try cannot count for the new one.
    _try.reset();
    _depth = depth;
    _attempt = 0;
    _search = {};
    _ended = false;
  }

  std::optional<EndlessSearch> Poll() override {
    if (_depth == 0) return std::nullopt;
    // A finished search keeps giving the same outcome until the next Begin.
    if (_ended) return _search;
    if (!_try) {
      _try = _start ? _start(EndlessSeed(_depth, _attempt), EndlessDifficulty(_depth)) : nullptr;
      // Counted even when the start failed, so a starter that always fails still uses up its tries
      // and ends the search.
      ++_search.tries;
      if (!_try) return NextTry();
    }
    switch (_try->Poll()) {
      case ProofTry::State::Running:
        return std::nullopt;
      case ProofTry::State::Won:
        _try.reset();
        _search.proven = true;
        // `_attempt` has not moved since the try began, so this gives the seed that was won.
        _search.seed = EndlessSeed(_depth, _attempt);
        return End();
      case ProofTry::State::Lost:
        _try.reset();
        return NextTry();
    }
    return std::nullopt;
  }

  int depth() const override { return _depth; }

 private:
  std::optional<EndlessSearch> NextTry() {
    // Only advances the counter; the next Poll starts the try. With a limit of 3, attempts 0, 1
    // and 2 run.
    if (++_attempt < kMaxEndlessTries) return std::nullopt;
    return End();
  }
  std::optional<EndlessSearch> End() {
    // Set here alone, and Poll checks it first, so the result is logged once per search.
    _ended = true;
    if (_search.proven)
      Log::InfoF("Endless: depth {} proven: seed {}, {} {}", _depth, _search.seed, _search.tries,
                 _search.tries == 1 ? "try" : "tries");
    else
      Log::InfoF("Endless: depth {}: none of {} tries was won; the level proven when the game was built is played",
                 _depth, _search.tries);
    return _search;
  }

  ProofTryStarter _start;
  std::unique_ptr<ProofTry> _try;
  int _depth = 0;
  int _attempt = 0;
  EndlessSearch _search;
  bool _ended = false;
};

class ChildTry : public ProofTry {
 public:
  explicit ChildTry(ChildProcess process) : _process(std::move(process)) {}
  State Poll() override {
    const std::optional<int> code = _process.Poll();
    if (!code) return State::Running;
    // Codes 1 (not won) and 2 (could not be played) both count as lost, as does any other nonzero
    // code.
    return *code == 0 ? State::Won : State::Lost;
  }

 private:
  ChildProcess _process;
};

}  // namespace

std::unique_ptr<EndlessProof> MakeEndlessProof(ProofTryStarter start) {
  return std::make_unique<Search>(std::move(start));
}

std::unique_ptr<EndlessProof> MakeChildProcessProof(const std::string& executable, const std::string& assetsDir) {
  if (!ChildProcess::Supported() || executable.empty()) return nullptr;
  // Both strings are captured by value because the starter outlives this call.
  return MakeEndlessProof([executable, assetsDir](std::uint64_t seed, int difficulty) -> std::unique_ptr<ProofTry> {
    // Seed and difficulty travel as one argument: seed 42 at difficulty 3 gives "42,3".
    std::vector<std::string> args = {"--prove-level", std::to_string(seed) + "," + std::to_string(difficulty)};
    if (!assetsDir.empty()) args.insert(args.end(), {"--assets", assetsDir});
    std::string error;
    auto process = ChildProcess::Start(executable, args, error);
    if (!process) {
      Log::ErrorF("Endless: the proof of seed {} could not start: {}", seed, error);
      return nullptr;
    }
    return std::make_unique<ChildTry>(std::move(*process));
  });
}

int RunLevelProof(std::uint64_t seed, int difficulty) {
  const GeneratedLevel generated = LevelGenerator::Generate(seed, difficulty);
  const std::string name = "seed " + std::to_string(seed);
  // The bot plays the level from its written JSON text, so the proof covers that form too.
  const ProofResult result = ProveLevelText(WriteLevelJson(generated), name);
  if (!result.error.empty()) {
    Log::ErrorF("prove-level: {}: {}", name, result.error);
    return 2;
  }
  std::printf("prove-level: %s, difficulty %d: %s in %.1f s, %d teleports\n", name.c_str(), difficulty,
              result.won ? "won" : (result.timedOut ? "out of time" : "lost"), result.seconds, result.teleports);
  return result.won ? 0 : 1;
}

}  // namespace game
