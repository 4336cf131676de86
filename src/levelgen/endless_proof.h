#pragma once
// EndlessProof: the search for the proven seed of one endless depth, run beside the game while the
// player plays the depth before it. Each try is the bot's game of one generated level in a fresh
// world; a level the bot does not win is discarded and the next seed of the depth tried. The game
// thread only starts a try and looks, once a frame, whether it has ended: it never waits on one.
//
// Two worlds cannot run in one process (the level manager, the save managers and the preference
// store are the process's own), so on a desktop each try runs in a child process of the game
// (`game --prove-level SEED,DIFFICULTY`). The web build has neither threads nor child processes: it
// plays the seeds proven when it was built (BuiltInEndlessLevel), and MakeEndlessProof gives none.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "levelgen/endless_seeds.h"

namespace game {

class EndlessProof {
 public:
  virtual ~EndlessProof() = default;
  // Starts the search of `depth`, ending one in progress.
  virtual void Begin(int depth) = 0;
  // Goes on with the search without waiting: the outcome once the search has ended, none before.
  virtual std::optional<EndlessSearch> Poll() = 0;
  // The depth searched last, 0 before the first Begin.
  virtual int depth() const = 0;
};

// One try, started and then asked whether it has ended (without waiting): won, lost, or still on.
class ProofTry {
 public:
  enum class State { Running, Won, Lost };
  virtual ~ProofTry() = default;
  virtual State Poll() = 0;
};
using ProofTryStarter = std::function<std::unique_ptr<ProofTry>(std::uint64_t seed, int difficulty)>;

// The search over the tries of a depth, in turn, each started by `start` (null: the try could not
// start, which counts as not won). Logs the count of tries when it ends.
std::unique_ptr<EndlessProof> MakeEndlessProof(ProofTryStarter start);

// The proof this build runs beside the game: a child process of `executable` per try (reading the
// content of `assetsDir`); null where the build cannot start one (the web).
std::unique_ptr<EndlessProof> MakeChildProcessProof(const std::string& executable, const std::string& assetsDir);

// `game --prove-level SEED,DIFFICULTY`: the child's side, on the loaded content. Generates the level
// and has the bot play it; the exit code is 0 when it was won, 1 when it was not, 2 when it could not
// be played.
int RunLevelProof(std::uint64_t seed, int difficulty);

}  // namespace game
