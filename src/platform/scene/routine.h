#pragma once
// Routine: a timed routine written as a C++20 coroutine.
//
//   Routine AbilityAttackMelee::TimeCD(float time) {
//     co_await Wait(time);   // game seconds: slowed by the time scale
//     isCD = false;
//   }
//   ...
//   StartRoutine(TimeCD(0.01f));
//
// A routine runs at once up to its first wait when started, then resumes after Update on the main
// thread. Deactivating its behaviour's object ends it; disabling the behaviour does not.
// Keep temporaries with destructors out of co_await expressions (GCC 12 mishandles some).

#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <exception>

namespace game {

namespace detail {
// Coroutine frames of routines come from per-thread free lists, one per 64-byte size class up to
// kMaxRecycledFrame bytes: a routine started in a steady frame (a cooldown, a flight, an effect's
// check) reuses the frame of one that ended, so play allocates nothing once warm. Larger frames
// go to the heap directly. Cached frames are freed when their thread ends.
inline constexpr std::size_t kMaxRecycledFrame = 4096;
void* AllocateRoutineFrame(std::size_t bytes);
void FreeRoutineFrame(void* frame, std::size_t bytes) noexcept;
// Frames waiting for reuse on this thread.
std::size_t CachedRoutineFrames();
}  // namespace detail

class Routine {
 public:
  enum class WakeKind { Time, NextFrame };

  struct promise_type {
    static void* operator new(std::size_t bytes) { return detail::AllocateRoutineFrame(bytes); }
    static void operator delete(void* frame, std::size_t bytes) noexcept { detail::FreeRoutineFrame(frame, bytes); }

    WakeKind wake = WakeKind::NextFrame;
    float waitSeconds = 0;
    bool waitUnscaled = false;

    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    // The frame stays until the scheduler destroys it.
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();
  };

  Routine() = default;
  Routine(Routine&& o) noexcept : _h(o._h) { o._h = {}; }
  Routine& operator=(Routine&& o) noexcept;
  Routine(const Routine&) = delete;
  ~Routine();

  // Hands the coroutine frame to the scheduler.
  std::coroutine_handle<promise_type> Release() {
    auto h = _h;
    _h = {};
    return h;
  }
  explicit operator bool() const { return static_cast<bool>(_h); }

 private:
  explicit Routine(std::coroutine_handle<promise_type> h) : _h(h) {}
  std::coroutine_handle<promise_type> _h;
};

// Suspends the routine for `seconds` of game time (at least until the next frame).
struct Wait {
  // A constructor, not only an aggregate: clang before 16 has no parenthesised aggregate init.
  Wait(float waitSeconds) : seconds(waitSeconds) {}
  float seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<Routine::promise_type> h) const noexcept {
    h.promise().wake = Routine::WakeKind::Time;
    h.promise().waitSeconds = seconds;
    h.promise().waitUnscaled = false;
  }
  void await_resume() const noexcept {}
};

// Suspends the routine for `seconds` of real time, ignoring the time scale.
struct WaitRealtime {
  // A constructor, not only an aggregate: clang before 16 has no parenthesised aggregate init.
  WaitRealtime(float waitSeconds) : seconds(waitSeconds) {}
  float seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<Routine::promise_type> h) const noexcept {
    h.promise().wake = Routine::WakeKind::Time;
    h.promise().waitSeconds = seconds;
    h.promise().waitUnscaled = true;
  }
  void await_resume() const noexcept {}
};

// Suspends the routine until the routine pass of the next frame.
struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<Routine::promise_type> h) const noexcept {
    h.promise().wake = Routine::WakeKind::NextFrame;
  }
  void await_resume() const noexcept {}
};

// Handle of a started routine; a default handle refers to none.
struct RoutineHandle {
  std::uint32_t id = 0;
  explicit operator bool() const { return id != 0; }
  friend bool operator==(RoutineHandle, RoutineHandle) = default;
};

}  // namespace game
