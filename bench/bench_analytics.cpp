// Game-thread costs of delivering analytics: a frame in which nothing is posted (the common case:
// it must allocate nothing), a frame that hands a full batch of 100 events to the libcurl worker,
// and a frame that queues one event. Each reports its slowest frame too (goal: under 0.1 ms).
// The collector's throughput is measured by bench/analytics_collector.py.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include "platform/analytics/analytics.h"
#include "platform/analytics/analytics_delivery.h"
#include "platform/core/log.h"
#include "platform/prefs/pref_store.h"
#include "platform/prefs/prefs.h"
#include "platform/prefs/temp_folder.h"
#include "support/alloc_counter.h"

namespace game {
namespace {

using Clock = std::chrono::steady_clock;

// Nothing listens there: posts fail at once, which the game thread never sees but in the answer.
constexpr const char* kNowhere = "http://127.0.0.1:9/events";

double Us(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

void QueueEvents(int n) {
  for (int i = 0; i < n; ++i) Analytics::GameFinished(i % 2 == 0, 3.0f, std::to_string(i));
}

void BM_DeliveryFrameWithoutPost(benchmark::State& state) {
  test::TempFolder dir;
  auto store = PrefStore::Open(dir.path);
  PrefsInstallScope installed(*store);
  Analytics::StartSession("bench");
  DeliverySettings settings;
  settings.intervalSeconds = 1e9;  // a batch that is never due: 50 events wait
  AnalyticsDelivery delivery(*store, CreateHttpTransport(kNowhere), settings);
  QueueEvents(50);
  store->Flush();
  delivery.Update(1.0 / 60);
  const std::uint64_t allocsBefore = bench::AllocCount();
  double slowest = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    delivery.Update(1.0 / 60);
    slowest = std::max(slowest, Us(Clock::now() - start));
  }
  state.counters["allocs_per_frame"] =
      static_cast<double>(bench::AllocCount() - allocsBefore) / static_cast<double>(state.iterations());
  state.counters["slowest_us"] = slowest;
  Analytics::EndSession();
}
BENCHMARK(BM_DeliveryFrameWithoutPost)->Unit(benchmark::kNanosecond);

void BM_DeliveryFrameThatPostsABatch(benchmark::State& state) {
  test::TempFolder dir;
  auto store = PrefStore::Open(dir.path);
  PrefsInstallScope installed(*store);
  Analytics::StartSession("bench");
  DeliverySettings settings;
  settings.firstRetrySeconds = 0;
  AnalyticsDelivery delivery(*store, CreateHttpTransport(kNowhere), settings);
  LogCapture quiet;  // the failed posts' line
  double slowest = 0;
  for (auto _ : state) {
    state.PauseTiming();
    QueueEvents(100);
    store->Flush();
    state.ResumeTiming();
    const auto start = Clock::now();
    delivery.Update(1.0 / 60);  // hands the 100 events to the worker
    slowest = std::max(slowest, Us(Clock::now() - start));
    state.PauseTiming();
    if (!delivery.inFlight()) state.SkipWithError("no post was made");
    while (delivery.inFlight()) delivery.Finish();  // waits for the refused connection
    store->RemoveEventsThrough(store->events().empty() ? 0 : store->events().back().id);
    state.ResumeTiming();
  }
  state.counters["slowest_us"] = slowest;
  Analytics::EndSession();
}
BENCHMARK(BM_DeliveryFrameThatPostsABatch)->Unit(benchmark::kMicrosecond)->Iterations(200);

// A frame that queues one event (a level starts or ends), with the store's end of frame.
void BM_FrameThatQueuesAnEvent(benchmark::State& state) {
  test::TempFolder dir;
  auto store = PrefStore::Open(dir.path);
  PrefsInstallScope installed(*store);
  Analytics::StartSession("bench");
  DeliverySettings settings;
  settings.intervalSeconds = 1e9;
  AnalyticsDelivery delivery(*store, CreateHttpTransport(kNowhere), settings);
  const std::uint64_t allocsBefore = bench::AllocCount();
  double slowest = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    Analytics::GameStarted("12");
    store->EndFrame();
    delivery.Update(1.0 / 60);
    slowest = std::max(slowest, Us(Clock::now() - start));
    if (store->events().size() >= PrefStore::kMaxQueuedEvents - 1) {
      state.PauseTiming();
      store->RemoveEventsThrough(store->events().back().id);
      state.ResumeTiming();
    }
  }
  state.counters["allocs_per_frame"] =
      static_cast<double>(bench::AllocCount() - allocsBefore) / static_cast<double>(state.iterations());
  state.counters["slowest_us"] = slowest;
  Analytics::EndSession();
}
BENCHMARK(BM_FrameThatQueuesAnEvent)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace game
