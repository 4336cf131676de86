// Costs of the preference store: a SetInt on the game thread, whole frames of writes (the game
// thread must never wait on the disk), the writer thread's commit per frame, and producing and
// storing one save record.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/log.h"
#include "platform/prefs/pref_store.h"
#include "platform/prefs/temp_folder.h"
#include "save/player_save.h"
#include "save/save_text.h"
#include "support/alloc_counter.h"

namespace game {
namespace {

using Clock = std::chrono::steady_clock;

std::vector<std::string> Keys(int n) {
  std::vector<std::string> keys;
  for (int i = 0; i < n; ++i) keys.push_back("counter_" + std::to_string(i));
  return keys;
}

void BM_SetInt(benchmark::State& state) {
  test::TempFolder dir;
  auto store = PrefStore::Open(dir.path);
  const auto keys = Keys(60);
  for (const auto& k : keys) store->SetInt(k, 0);
  store->EndFrame();
  for (const auto& k : keys) store->SetInt(k, 1);  // every key already listed for this frame
  const std::uint64_t allocsBefore = bench::AllocCount();
  int i = 0;
  for (auto _ : state) {
    store->SetInt(keys[static_cast<std::size_t>(i % 60)], i);
    ++i;
  }
  state.counters["allocs_per_SetInt"] =
      static_cast<double>(bench::AllocCount() - allocsBefore) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SetInt)->Unit(benchmark::kNanosecond);

// Game-thread time of frames of 60 writes and the frame's end, as fast as the game thread can go,
// so the writer thread is always busy: p99 and maximum in µs over 10,000 frames.
void BM_FramesOf60Writes(benchmark::State& state) {
  const auto keys = Keys(60);
  std::vector<double> frameUs(10000);
  for (auto _ : state) {
    test::TempFolder dir;
    auto store = PrefStore::Open(dir.path);
    const std::uint64_t allocsBefore = bench::AllocCount();
    for (std::size_t f = 0; f < frameUs.size(); ++f) {
      const auto start = Clock::now();
      for (std::size_t k = 0; k < keys.size(); ++k) store->SetInt(keys[k], static_cast<int>(f * 60 + k));
      store->EndFrame();
      frameUs[f] = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
    }
    const double allocsPerFrame = static_cast<double>(bench::AllocCount() - allocsBefore) / frameUs.size();
    state.PauseTiming();
    store->Flush();
    const PrefWriterStats stats = store->writerStats();
    std::vector<double> sorted = frameUs;
    std::sort(sorted.begin(), sorted.end());
    state.counters["p99_us"] = sorted[sorted.size() * 99 / 100];
    state.counters["max_us"] = sorted.back();
    state.counters["mean_us"] = [&] {
      double sum = 0;
      for (double v : sorted) sum += v;
      return sum / sorted.size();
    }();
    state.counters["game_allocs_per_frame"] = allocsPerFrame;
    state.counters["commits"] = static_cast<double>(stats.commits);
    state.counters["commit_mean_ms"] = 1000 * stats.totalCommitSeconds / std::max<double>(1, stats.commits);
    state.counters["checkpoints"] = static_cast<double>(stats.checkpoints);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_FramesOf60Writes)->Unit(benchmark::kMillisecond)->Iterations(1);

// The writer thread's commit of one frame of 60 writes, at the game's pace of 60 frames a second
// (each frame is then its own transaction with a full sync).
void BM_WriterCommitPerFrame(benchmark::State& state) {
  const auto keys = Keys(60);
  for (auto _ : state) {
    test::TempFolder dir;
    auto store = PrefStore::Open(dir.path);
    auto next = Clock::now();
    for (int f = 0; f < 300; ++f) {
      for (std::size_t k = 0; k < keys.size(); ++k) store->SetInt(keys[k], f);
      store->EndFrame();
      next += std::chrono::microseconds(16667);
      std::this_thread::sleep_until(next);
    }
    store->Flush();
    const PrefWriterStats stats = store->writerStats();
    state.counters["commits"] = static_cast<double>(stats.commits);
    state.counters["commit_mean_ms"] = 1000 * stats.totalCommitSeconds / std::max<double>(1, stats.commits);
    state.counters["commit_max_ms"] = 1000 * stats.maxCommitSeconds;
  }
}
BENCHMARK(BM_WriterCommitPerFrame)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// Producing a player record's text (three upgrades) and handing it to the store: one Save().
void BM_SaveRecord(benchmark::State& state) {
  test::TempFolder dir;
  auto store = PrefStore::Open(dir.path);
  PlayerSave::PlayerSaveData record;
  record.SaveUpgrades = {
      {TypesUpgrades::Sword, "Sword_Katana"}, {TypesUpgrades::Skin, "Skin_Ninja"}, {TypesUpgrades::Tp, "Tp_Lightning"}};
  int frame = 0;
  for (auto _ : state) {
    record.NeedSave = false;
    store->SetString("save_PlayerSave+PlayerSaveData", WriteSaveText(record));
    if (++frame % 60 == 0) store->EndFrame();
  }
}
BENCHMARK(BM_SaveRecord)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace game
