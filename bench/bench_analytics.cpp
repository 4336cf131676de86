// Game-thread costs of delivering analytics: a frame in which nothing is posted (the common case:
// it must allocate nothing), a frame that hands a full batch of 100 events to the libcurl worker,
// and a frame that queues one event (with the store's end of frame). Each reports its slowest
// frame too (goal: under 0.1 ms). A small responder on loopback answers the posts with 204.
// The collector's throughput is measured by bench/analytics_collector.py.

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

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

double Us(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

// Frame times in 0.1 µs steps up to 10 ms, without allocating while it counts; a loaded machine
// preempts the odd frame, so the percentiles say more than the single slowest one.
class FrameTimes {
 public:
  void Add(double us) {
    ++_counts[std::min<std::size_t>(static_cast<std::size_t>(us * 10), _counts.size() - 1)];
    ++_total;
    _slowest = std::max(_slowest, us);
  }
  double Percentile(double p) const {
    std::uint64_t seen = 0;
    for (std::size_t i = 0; i < _counts.size(); ++i)
      if ((seen += _counts[i]) >= static_cast<std::uint64_t>(p * static_cast<double>(_total))) return (i + 1) / 10.0;
    return _slowest;
  }
  void Report(benchmark::State& state) const {
    state.counters["median_us"] = Percentile(0.5);
    state.counters["p99_us"] = Percentile(0.99);
    state.counters["p99.9_us"] = Percentile(0.999);
    state.counters["slowest_us"] = _slowest;
  }

 private:
  std::array<std::uint64_t, 100000> _counts{};
  std::uint64_t _total = 0;
  double _slowest = 0;
};

// The smallest collector: answers every post on loopback with 204, keeping the connection open.
class Responder {
 public:
  Responder() {
    _listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(_listener, reinterpret_cast<sockaddr*>(&at), sizeof at);
    listen(_listener, 4);
    socklen_t size = sizeof at;
    getsockname(_listener, reinterpret_cast<sockaddr*>(&at), &size);
    url = "http://127.0.0.1:" + std::to_string(ntohs(at.sin_port)) + "/events";
    _thread = std::thread([this] { Serve(); });
  }
  ~Responder() {
    shutdown(_listener, SHUT_RDWR);
    close(_listener);
    _thread.join();
  }
  std::string url;

 private:
  void Serve() {
    for (int client; (client = accept(_listener, nullptr, nullptr)) >= 0;) {
      std::string in;
      char buf[1 << 16];
      for (ssize_t n; (n = read(client, buf, sizeof buf)) > 0;) {
        in.append(buf, static_cast<std::size_t>(n));
        // One request: its headers, then Content-Length bytes of body.
        for (std::size_t end; (end = in.find("\r\n\r\n")) != std::string::npos;) {
          const auto at = in.find("Content-Length: ");
          const std::size_t length = at < end ? std::stoul(in.substr(at + 16)) : 0;
          if (in.size() < end + 4 + length) break;
          in.erase(0, end + 4 + length);
          const char answer[] = "HTTP/1.1 204 No Content\r\nContent-Length: 0\r\n\r\n";
          if (write(client, answer, sizeof answer - 1) < 0) break;
        }
      }
      close(client);
    }
  }
  int _listener = -1;
  std::thread _thread;
};

// Steps frames until the post in flight is answered.
void Settle(AnalyticsDelivery& delivery) {
  while (delivery.inFlight()) {
    std::this_thread::sleep_for(std::chrono::microseconds(50));
    delivery.Update(0);
  }
}

void QueueEvents(int n) {
  for (int i = 0; i < n; ++i) Analytics::GameFinished(i % 2 == 0, 3.0f, std::to_string(i));
}

// A store in a fresh folder, a session, and a delivery posting to a local collector.
struct DeliveryScene {
  test::TempFolder dir;
  std::unique_ptr<PrefStore> store = PrefStore::Open(dir.path);
  PrefsInstallScope installed{*store};
  Responder collector;
  std::unique_ptr<AnalyticsDelivery> delivery;

  // The session starts before the delivery reads what the store holds.
  DeliveryScene() {
    Analytics::StartSession("bench");
    delivery = std::make_unique<AnalyticsDelivery>(*store, CreateHttpTransport(collector.url));
  }

  // One answered post, so that the next batch waits for its time.
  void DeliverOne() {
    QueueEvents(1);
    store->Flush();
    delivery->Update(0);
    Settle(*delivery);
  }
};

// 50 events wait for the next 30 s of play after an answered post (play time stands still, so the
// batch never falls due and the worker stays idle).
void BM_DeliveryFrameWithoutPost(benchmark::State& state) {
  DeliveryScene scene;
  auto& store = scene.store;
  auto& delivery = *scene.delivery;
  scene.DeliverOne();
  QueueEvents(50);
  store->Flush();
  delivery.Update(0);
  if (delivery.inFlight() || store->events().size() != 50) state.SkipWithError("the batch should wait");
  const std::uint64_t allocsBefore = bench::AllocCount();
  static FrameTimes times;
  times = {};
  for (auto _ : state) {
    const auto start = Clock::now();
    delivery.Update(0);
    times.Add(Us(Clock::now() - start));
  }
  state.counters["allocs_per_frame"] =
      static_cast<double>(bench::AllocCount() - allocsBefore) / static_cast<double>(state.iterations());
  times.Report(state);
  Analytics::EndSession();
}
BENCHMARK(BM_DeliveryFrameWithoutPost)->Unit(benchmark::kNanosecond);

void BM_DeliveryFrameThatPostsABatch(benchmark::State& state) {
  DeliveryScene scene;
  auto& store = scene.store;
  auto& delivery = *scene.delivery;
  static FrameTimes times;
  times = {};
  for (auto _ : state) {
    state.PauseTiming();
    QueueEvents(100);
    store->Flush();
    for (auto spin = Clock::now(); Clock::now() - spin < std::chrono::microseconds(300);) {
    }
    state.ResumeTiming();
    const auto start = Clock::now();
    delivery.Update(1.0 / 60);  // hands the 100 events to the worker
    times.Add(Us(Clock::now() - start));
    state.PauseTiming();
    if (!delivery.inFlight()) state.SkipWithError("no post was made");
    Settle(delivery);
    if (!store->events().empty()) state.SkipWithError("the batch was not delivered");
    state.ResumeTiming();
  }
  times.Report(state);
  Analytics::EndSession();
}
BENCHMARK(BM_DeliveryFrameThatPostsABatch)->Unit(benchmark::kMicrosecond)->Iterations(200);

// The transport's share of a posting frame: copying 100 events for the worker and waking it.
void BM_TransportPost(benchmark::State& state) {
  Responder collector;
  auto transport = CreateHttpTransport(collector.url);
  std::deque<StoredEvent> events;
  for (int i = 0; i < 100; ++i)
    events.push_back(
        {i + 1, 1717236000123, "GameFinished",
         R"({"success":true,"score":3.0,"level":"12","session":"0123456789abcdef0123456789abcdef","build":"bench"})"});
  const BatchContext context{"0123456789abcdef0123456789abcdef", "linux"};
  static FrameTimes times;
  times = {};
  for (auto _ : state) {
    const auto start = Clock::now();
    transport->Post(events, events.size(), context);
    times.Add(Us(Clock::now() - start));
    state.PauseTiming();
    DeliveryAnswer answer;
    while (!transport->Poll(answer)) transport->Wait(std::chrono::milliseconds(100));
    state.ResumeTiming();
  }
  times.Report(state);
}
BENCHMARK(BM_TransportPost)->Unit(benchmark::kMicrosecond)->Iterations(200);

// A frame that queues one event (a level starts or ends), with the store's end of frame.
void BM_FrameThatQueuesAnEvent(benchmark::State& state) {
  DeliveryScene scene;
  auto& store = scene.store;
  auto& delivery = *scene.delivery;
  scene.DeliverOne();
  const std::uint64_t allocsBefore = bench::AllocCount();
  static FrameTimes times;
  times = {};
  for (auto _ : state) {
    const auto start = Clock::now();
    Analytics::GameStarted("12");
    store->EndFrame();
    delivery.Update(0);
    times.Add(Us(Clock::now() - start));
    if (store->events().size() >= PrefStore::kMaxQueuedEvents - 1) {
      state.PauseTiming();
      store->RemoveEventsThrough(store->events().back().id);
      state.ResumeTiming();
    }
  }
  state.counters["allocs_per_frame"] =
      static_cast<double>(bench::AllocCount() - allocsBefore) / static_cast<double>(state.iterations());
  times.Report(state);
  Analytics::EndSession();
}
BENCHMARK(BM_FrameThatQueuesAnEvent)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace game
