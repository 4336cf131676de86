// The proof before play: the bot plays a level headless in a fresh world of the main scene. The
// levels the endless search accepts are won (and won again when played again: the proof is
// deterministic, so the level a player meets is the one that was won); a level whose exit is cut off
// is refused and the search goes on to the next seed, counting the tries; a level that does not load
// is an error, never a win.

#include "levelgen/level_proof.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "app/game_types.h"
#include "levelgen/endless_seeds.h"
#include "levelgen/generated_level.h"
#include "levelgen/level_generator.h"
#include "platform/assets/content.h"
#include "platform/core/log.h"

namespace game::test {
namespace {

std::string ReadFixture(const std::string& name) {
  std::ifstream in(std::string(GAME_TEST_DATA_DIR) + "/levelgen/" + name);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

bool Proves(const GeneratedLevel& level) { return ProveLevelText(WriteLevelJson(level), level.Name() + ".json").won; }

class LevelProof : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterAllTypes();
    ASSERT_TRUE(LoadContent(GAME_SOURCE_ASSETS_DIR));
  }
  LogCapture log;
};

TEST_F(LevelProof, TheBotWinsTheLevelsTheSearchAccepts) {
  for (int depth : {1, 10, 30}) {
    SCOPED_TRACE("depth " + std::to_string(depth));
    const EndlessSearch found = FindProvenSeed(depth, Proves);
    ASSERT_TRUE(found.proven) << found.tries << " tries";
    EXPECT_GE(found.tries, 1);
    const GeneratedLevel level = LevelGenerator::Generate(found.seed, EndlessDifficulty(depth));
    const ProofResult again = ProveLevelText(WriteLevelJson(level), level.Name() + ".json");
    EXPECT_TRUE(again.won);
    EXPECT_GT(again.health, 0);
    EXPECT_LT(again.seconds, ProofConfig().timeLimitSeconds);
  }
}

// The proof plays with a newcomer's hand by default: a time limit the expert beats on this level is
// one a person meeting it misses, and the proof says so.
TEST_F(LevelProof, TheProofPlaysAtANewcomersPace) {
  const GeneratedLevel level = LevelGenerator::Generate(EndlessSeed(10, 0), 10);
  const std::string text = WriteLevelJson(level);
  ProofConfig expert;
  expert.profile = BotProfile::Expert();
  ProofConfig newcomer;
  ASSERT_EQ(newcomer.profile.name, "newcomer");
  struct Case {
    const char* name;
    ProofConfig config;
    float limitSeconds;
    bool won;
  };
  for (Case c : {Case{"expert, 12 s", expert, 12, true}, Case{"newcomer, 12 s", newcomer, 12, false},
                 Case{"newcomer, the level's time", newcomer, ProofConfig().timeLimitSeconds, true}}) {
    SCOPED_TRACE(c.name);
    c.config.timeLimitSeconds = c.limitSeconds;
    const ProofResult r = ProveLevelText(text, level.Name() + ".json", c.config);
    EXPECT_EQ(r.won, c.won) << r.seconds << " s";
    EXPECT_EQ(r.timedOut, !c.won);
    EXPECT_EQ(r.gaveUp, "");
  }
}

TEST_F(LevelProof, ALevelWhoseExitIsCutOffIsRefusedAndTheSearchGoesOn) {
  const std::string cutOff = ReadFixture("exit_cut_off.json");
  ASSERT_FALSE(cutOff.empty());
  ProofConfig quick;
  quick.timeLimitSeconds = 20;
  const ProofResult refused = ProveLevelText(cutOff, "exit_cut_off.json", quick);
  EXPECT_EQ(refused.error, "");
  EXPECT_FALSE(refused.won);
  EXPECT_TRUE(refused.timedOut) << "the brute falls; the exit stays out of reach";
  EXPECT_GT(refused.health, 0);

  // The first try of the depth plays the cut-off level; the second is the generated one.
  int played = 0;
  const EndlessSearch found = FindProvenSeed(4, [&](const GeneratedLevel& level) {
    return ++played == 1 ? ProveLevelText(cutOff, "exit_cut_off.json", quick).won : Proves(level);
  });
  EXPECT_TRUE(found.proven);
  EXPECT_EQ(found.tries, 2);
  EXPECT_EQ(found.seed, EndlessSeed(4, 1));
}

// The web build cannot prove a level while the game runs and plays the seeds this build proved: they
// must still be won on this generator, and past the table its top-difficulty depths come round again.
TEST_F(LevelProof, TheSeedsTheBuildShipsAreWonAndComeRoundAgain) {
  const int depths = BuiltInProvenDepths();
  ASSERT_GE(depths, 100);
  for (int depth : {1, 2, 15, 30, depths}) {
    SCOPED_TRACE("depth " + std::to_string(depth));
    const EndlessLevel shipped = BuiltInEndlessLevel(depth);
    EXPECT_EQ(shipped.seed / 1000, static_cast<std::uint64_t>(depth)) << "the table runs in depth order";
    EXPECT_EQ(shipped.difficulty, EndlessDifficulty(depth));
    EXPECT_TRUE(Proves(LevelGenerator::Generate(shipped.seed, shipped.difficulty)));
  }
  const int top = FirstTopDifficultyDepth();
  EXPECT_EQ(EndlessDifficulty(top), LevelGenerator::kMaxDifficulty);
  EXPECT_LT(EndlessDifficulty(top - 1), LevelGenerator::kMaxDifficulty);
  EXPECT_EQ(BuiltInEndlessLevel(depths + 1).seed, BuiltInEndlessLevel(top).seed);
  EXPECT_EQ(BuiltInEndlessLevel(2 * depths - top + 1).seed, BuiltInEndlessLevel(depths).seed);
  EXPECT_EQ(BuiltInEndlessLevel(2 * depths - top + 2).seed, BuiltInEndlessLevel(top).seed);
}

TEST_F(LevelProof, ALevelThatDoesNotLoadIsAnErrorNotAWin) {
  for (const char* text : {"{", R"({"name": "NoLevel", "children": []})"}) {
    SCOPED_TRACE(text);
    const ProofResult r = ProveLevelText(text, "broken.json");
    EXPECT_FALSE(r.won);
    EXPECT_NE(r.error, "");
  }
}

}  // namespace
}  // namespace game::test
