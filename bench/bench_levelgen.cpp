// Endless mode's cost of the next level, on one core.
//   BM_Generate          — laying a level out and writing its file (difficulty 1, 10, 30).
//   BM_GenerateAndProve  — that, then the newcomer bot's game of it in a fresh world of the main
//                          scene (what one try of the proof costs, without the child process's
//                          start). Each iteration is another seed of the depth; the counters give the
//                          median and the worst in milliseconds, how much faster than real time the
//                          bot played, and the tries the search spends on one accepted level. Goal: the proof of the
//                          next level ends before a newcomer can finish the current one, at least 5x faster than real
//                          time.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "app/game_types.h"
#include "levelgen/endless_seeds.h"
#include "levelgen/generated_level.h"
#include "levelgen/level_generator.h"
#include "levelgen/level_proof.h"
#include "platform/assets/content.h"
#include "platform/core/log.h"

namespace game {
namespace {

void LoadOnce() {
  static const bool loaded = [] {
    Log::SetStderrEnabled(false);
    RegisterAllTypes();
    return LoadContent(GAME_SOURCE_ASSETS_DIR);
  }();
  (void)loaded;
}

void BM_Generate(benchmark::State& state) {
  const int difficulty = static_cast<int>(state.range(0));
  int attempt = 0;
  for (auto _ : state) {
    const std::string text = WriteLevelJson(LevelGenerator::Generate(EndlessSeed(difficulty, attempt++), difficulty));
    benchmark::DoNotOptimize(text.data());
  }
}

void BM_GenerateAndProve(benchmark::State& state) {
  LoadOnce();
  const int difficulty = static_cast<int>(state.range(0));
  std::vector<double> ms;
  double gameSeconds = 0, realSeconds = 0;
  int attempt = 0, won = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const GeneratedLevel level = LevelGenerator::Generate(EndlessSeed(difficulty, attempt++), difficulty);
    const ProofResult result = ProveLevelText(WriteLevelJson(level), level.Name());
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ms.push_back(seconds * 1000);
    realSeconds += seconds;
    gameSeconds += result.seconds;
    won += result.won ? 1 : 0;
  }
  std::sort(ms.begin(), ms.end());
  state.counters["median_ms"] = ms[ms.size() / 2];
  state.counters["worst_ms"] = ms.back();
  state.counters["x_real_time"] = realSeconds > 0 ? gameSeconds / realSeconds : 0;
  state.counters["won"] = won;
  state.counters["tries_per_accepted"] = won > 0 ? static_cast<double>(attempt) / won : 0;
}

BENCHMARK(BM_Generate)->Arg(1)->Arg(10)->Arg(30)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GenerateAndProve)->Arg(1)->Arg(10)->Arg(30)->Iterations(24)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace game
