// The desktop's transport: libcurl on a worker thread. The game thread only copies the batch's
// events into buffers the worker owns; the worker formats the lines and posts them, reusing one
// connection (keep-alive) between batches.
//
// libcurl is loaded by the worker when the first batch goes out, not linked: with the TLS, HTTP/2,
// SSH, Kerberos and LDAP libraries it brings, it is some thirty shared libraries that every start
// would load before main (a third of that time) for a post that comes later, or never.
#ifndef __EMSCRIPTEN__

#include <curl/curl.h>
#include <dlfcn.h>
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
#include <type_traits>
#include <vector>

#include "platform/analytics/analytics_transport.h"

namespace game {
namespace {

constexpr long kConnectTimeoutMs = 5000;
constexpr long kRequestTimeoutMs = 15000;

// The libcurl calls the transport makes, found in the library at run time.
struct LibCurl {
  decltype(&curl_global_init) globalInit = nullptr;
  decltype(&curl_easy_init) easyInit = nullptr;
  decltype(&curl_easy_cleanup) easyCleanup = nullptr;
  decltype(&curl_easy_setopt) easySetopt = nullptr;
  decltype(&curl_easy_perform) easyPerform = nullptr;
  decltype(&curl_easy_getinfo) easyGetinfo = nullptr;
  decltype(&curl_easy_strerror) easyStrerror = nullptr;
  decltype(&curl_slist_append) slistAppend = nullptr;
  decltype(&curl_slist_free_all) slistFreeAll = nullptr;
  std::string error;  // why it cannot be used; empty when it can
};

// Loads libcurl once, on the first caller's thread, and starts it; never unloaded.
const LibCurl& LoadLibCurl() {
  static const LibCurl lib = [] {
    LibCurl l;
    void* handle = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      const char* why = dlerror();
      l.error = fmt::format("libcurl could not be loaded ({})", why ? why : "no reason given");
      return l;
    }
    bool complete = true;
    auto find = [&](auto& function, const char* name) {
      function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(handle, name));
      complete = complete && function;
    };
    find(l.globalInit, "curl_global_init");
    find(l.easyInit, "curl_easy_init");
    find(l.easyCleanup, "curl_easy_cleanup");
    find(l.easySetopt, "curl_easy_setopt");
    find(l.easyPerform, "curl_easy_perform");
    find(l.easyGetinfo, "curl_easy_getinfo");
    find(l.easyStrerror, "curl_easy_strerror");
    find(l.slistAppend, "curl_slist_append");
    find(l.slistFreeAll, "curl_slist_free_all");
    if (!complete) {
      l.error = "libcurl is too old (a function is missing)";
      return l;
    }
    if (l.globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) l.error = "libcurl could not start";
    return l;
  }();
  return lib;
}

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
    CURL* curl = nullptr;
    const LibCurl* lib = nullptr;
    std::unique_lock lock(_mutex);
    for (;;) {
      _wake.wait(lock, [this] { return _stop || _state == State::Queued; });
      if (_stop) break;
      _state = State::Sending;
      const std::uint64_t generation = _generation.load();
      lock.unlock();
      // Post leaves the slots alone until the state is idle again.
      FormatBatch(_body, std::span(_slots.data(), _count), _context);
      if (!lib) {
        lib = &LoadLibCurl();
        if (lib->error.empty()) curl = lib->easyInit();
      }
      DeliveryAnswer answer = Perform(*lib, curl, generation);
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
    if (curl) lib->easyCleanup(curl);
  }

  DeliveryAnswer Perform(const LibCurl& lib, CURL* curl, std::uint64_t generation) {
    DeliveryAnswer answer;
    if (!curl) {
      std::snprintf(answer.error, sizeof answer.error, "%s",
                    lib.error.empty() ? "libcurl could not start" : lib.error.c_str());
      return answer;
    }
    char curlError[CURL_ERROR_SIZE] = {};
    curl_slist* headers = lib.slistAppend(nullptr, "Content-Type: application/x-ndjson");
    headers = lib.slistAppend(headers, "Expect:");  // no 100-continue round trip
    Progress progress{&_generation, generation};
    lib.easySetopt(curl, CURLOPT_URL, _url.c_str());
    lib.easySetopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    lib.easySetopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    lib.easySetopt(curl, CURLOPT_NOSIGNAL, 1L);
    lib.easySetopt(curl, CURLOPT_CONNECTTIMEOUT_MS, kConnectTimeoutMs);
    lib.easySetopt(curl, CURLOPT_TIMEOUT_MS, kRequestTimeoutMs);
    lib.easySetopt(curl, CURLOPT_HTTPHEADER, headers);
    lib.easySetopt(curl, CURLOPT_POSTFIELDS, _body.data());
    lib.easySetopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(_body.size()));
    lib.easySetopt(curl, CURLOPT_WRITEFUNCTION, &Discard);
    lib.easySetopt(curl, CURLOPT_ERRORBUFFER, curlError);
    lib.easySetopt(curl, CURLOPT_NOPROGRESS, 0L);
    lib.easySetopt(curl, CURLOPT_XFERINFOFUNCTION, &Abort);
    lib.easySetopt(curl, CURLOPT_XFERINFODATA, &progress);
    const CURLcode rc = lib.easyPerform(curl);
    lib.easySetopt(curl, CURLOPT_HTTPHEADER, nullptr);
    lib.easySetopt(curl, CURLOPT_ERRORBUFFER, nullptr);
    lib.slistFreeAll(headers);
    if (rc != CURLE_OK) {
      std::snprintf(answer.error, sizeof answer.error, "%s", curlError[0] ? curlError : lib.easyStrerror(rc));
      return answer;
    }
    long status = 0;
    lib.easyGetinfo(curl, CURLINFO_RESPONSE_CODE, &status);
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
  return std::make_unique<CurlTransport>(std::move(url));
}

}  // namespace game

#endif
