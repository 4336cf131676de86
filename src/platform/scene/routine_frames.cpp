#include <array>
#include <new>

#include "platform/scene/routine.h"

namespace game::detail {
namespace {

constexpr std::size_t kClassBytes = 64;
constexpr std::size_t kClasses = kMaxRecycledFrame / kClassBytes;

// A free frame holds the link to the next one of its class in its first bytes.
struct FreeFrame {
  FreeFrame* next;
};

struct FrameCache {
  std::array<FreeFrame*, kClasses> heads{};
  std::size_t count = 0;
  ~FrameCache() {
    for (FreeFrame*& head : heads)
      while (head) {
        FreeFrame* f = head;
        head = f->next;
        ::operator delete(f);
      }
  }
};

FrameCache& Cache() {
  thread_local FrameCache cache;
  return cache;
}

// 1..kClasses for sizes up to kMaxRecycledFrame; 0 for larger ones.
std::size_t ClassOf(std::size_t bytes) {
  return bytes <= kMaxRecycledFrame ? (bytes + kClassBytes - 1) / kClassBytes : 0;
}

}  // namespace

void* AllocateRoutineFrame(std::size_t bytes) {
  const std::size_t c = ClassOf(bytes);
  if (c == 0) return ::operator new(bytes);
  FrameCache& cache = Cache();
  if (FreeFrame* f = cache.heads[c - 1]) {
    cache.heads[c - 1] = f->next;
    --cache.count;
    return f;
  }
  return ::operator new(c* kClassBytes);
}

void FreeRoutineFrame(void* frame, std::size_t bytes) noexcept {
  if (!frame) return;
  const std::size_t c = ClassOf(bytes);
  if (c == 0) {
    ::operator delete(frame);
    return;
  }
  FrameCache& cache = Cache();
  auto* f = static_cast<FreeFrame*>(frame);
  f->next = cache.heads[c - 1];
  cache.heads[c - 1] = f;
  ++cache.count;
}

std::size_t CachedRoutineFrames() { return Cache().count; }

}  // namespace game::detail
