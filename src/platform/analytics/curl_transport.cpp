// The desktop's transport: libcurl on a worker thread. The game thread only copies the batch's
// events into buffers the worker owns; the worker formats the lines and posts them, reusing one
// connection (keep-alive) between batches.
#ifndef __EMSCRIPTEN__

#include <curl/curl.h>
#include <fmt/format.h>
#ifdef __linux__
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "platform/analytics/analytics_transport.h"

namespace game {
namespace {

constexpr long kConnectTimeoutMs = 5000;
constexpr long kRequestTimeoutMs = 15000;

class CurlTransport final : public AnalyticsTransport {
 public:
  explicit CurlTransport(std::string url) : _url(std::move(url)) {
    _worker = std::thread([this] { Run(); });
  }

  ~CurlTransport() override {
    {
      std::lock_guard lock(_mutex);
      _stop = true;
      ++_generation;  // aborts a post in flight
    }
    _wake.notify_all();
    _worker.join();
  }

  bool Post(const std::deque<StoredEvent>& events, std::size_t count, const BatchContext& context) override {
    {
      // The worker holds the lock only to change states; if it holds it now, the next frame posts.
      std::unique_lock lock(_mutex, std::try_to_lock);
      if (!lock.owns_lock() || _state != State::Idle) return false;
      count = std::min(count, events.size());
      // Assigning into the kept slots reuses their memory from earlier batches.
      if (_slots.size() < count) _slots.resize(count);
      for (std::size_t i = 0; i < count; ++i) {
        _slots[i].id = events[i].id;
        _slots[i].timeMs = events[i].timeMs;
        _slots[i].name.assign(events[i].name);
        _slots[i].data.assign(events[i].data);
      }
      _count = count;
      _context.installId.assign(context.installId);
      _context.platform.assign(context.platform);
      _state = State::Queued;
    }
    // Woken after the lock is released, the worker does not wait for the game thread's lock.
    _wake.notify_one();
    return true;
  }

  bool Poll(DeliveryAnswer& answer) override {
    std::unique_lock lock(_mutex, std::try_to_lock);  // busy: asked again next frame
    if (!lock.owns_lock() || _state != State::Done) return false;
    answer = _answer;
    _state = State::Idle;
    return true;
  }

  void Cancel() override {
    std::lock_guard lock(_mutex);
    ++_generation;
    _state = _state == State::Sending ? State::Cancelled : State::Idle;
  }

  bool Wait(std::chrono::milliseconds timeout) override {
    std::unique_lock lock(_mutex);
    return _done.wait_for(lock, timeout, [this] { return _state == State::Idle || _state == State::Done; });
  }

 private:
  enum class State { Idle, Queued, Sending, Cancelled, Done };

  void Run() {
#ifdef __linux__
    // Below the game thread: a post never takes the game's core from it.
    setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 10);
#endif
    CURL* curl = curl_easy_init();
    std::unique_lock lock(_mutex);
    for (;;) {
      _wake.wait(lock, [this] { return _stop || _state == State::Queued; });
      if (_stop) break;
      _state = State::Sending;
      const std::uint64_t generation = _generation.load();
      lock.unlock();
      // Post leaves the slots alone until the state is idle again.
      FormatBatch(_body, std::span(_slots.data(), _count), _context);
      DeliveryAnswer answer = Perform(curl, generation);
      lock.lock();
      if (_state == State::Cancelled || generation != _generation) {
        if (_state == State::Cancelled) _state = State::Idle;
      } else {
        _answer = answer;
        _state = State::Done;
      }
      _done.notify_all();
    }
    lock.unlock();
    if (curl) curl_easy_cleanup(curl);
  }

  DeliveryAnswer Perform(CURL* curl, std::uint64_t generation) {
    DeliveryAnswer answer;
    if (!curl) {
      std::snprintf(answer.error, sizeof answer.error, "libcurl could not start");
      return answer;
    }
    char curlError[CURL_ERROR_SIZE] = {};
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/x-ndjson");
    headers = curl_slist_append(headers, "Expect:");  // no 100-continue round trip
    Progress progress{&_generation, generation};
    curl_easy_setopt(curl, CURLOPT_URL, _url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, kConnectTimeoutMs);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, kRequestTimeoutMs);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, _body.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(_body.size()));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Discard);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, curlError);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Abort);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &progress);
    const CURLcode rc = curl_easy_perform(curl);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
    curl_slist_free_all(headers);
    if (rc != CURLE_OK) {
      std::snprintf(answer.error, sizeof answer.error, "%s", curlError[0] ? curlError : curl_easy_strerror(rc));
      return answer;
    }
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    answer.status = static_cast<int>(status);
    return answer;
  }

  struct Progress {
    const std::atomic<std::uint64_t>* generation;
    std::uint64_t started;
  };
  // libcurl's progress callback: a non-zero result aborts the post (it was cancelled).
  static int Abort(void* p, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* progress = static_cast<const Progress*>(p);
    return progress->generation->load(std::memory_order_relaxed) != progress->started;
  }
  static std::size_t Discard(char*, std::size_t size, std::size_t n, void*) { return size * n; }

  const std::string _url;
  std::mutex _mutex;
  std::condition_variable _wake, _done;
  State _state = State::Idle;
  bool _stop = false;
  std::atomic<std::uint64_t> _generation{0};  // raised by Cancel; written under _mutex
  std::vector<StoredEvent> _slots;            // the batch's events, copied by Post
  std::size_t _count = 0;
  BatchContext _context;
  DeliveryAnswer _answer;
  std::string _body;  // worker only
  std::thread _worker;
};

}  // namespace

std::unique_ptr<AnalyticsTransport> CreateHttpTransport(std::string url) {
  static std::once_flag initialized;
  std::call_once(initialized, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  return std::make_unique<CurlTransport>(std::move(url));
}

}  // namespace game

#endif
