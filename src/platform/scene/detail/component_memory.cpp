#include "platform/scene/detail/component_memory.h"

#include <array>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define GAME_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define GAME_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define GAME_POISON(p, n) ((void)(p), (void)(n))
#define GAME_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace game::detail {
namespace {

constexpr std::size_t kGranule = 16;    // block sizes are multiples of this, and so aligned
constexpr std::size_t kLargest = 1024;  // bigger components come from the global heap
constexpr std::size_t kSlabBytes = 64 * 1024;
constexpr std::size_t kClasses = kLargest / kGranule;

struct FreeBlock {
  FreeBlock* next;
};

struct SizeClass {
  FreeBlock* free = nullptr;
  std::byte* cursor = nullptr;  // the unused tail of the newest slab
  std::byte* end = nullptr;
};

struct Pools {
  std::array<SizeClass, kClasses> classes;
  std::vector<std::unique_ptr<std::byte[]>> slabs;
  std::size_t live = 0;
};

// Never destroyed: components held by other statics (templates of the asset registry) may be
// freed during the process's exit, after this function's statics would have gone.
Pools& ThePools() {
  static Pools& p = *new Pools;
  return p;
}

std::size_t ClassOf(std::size_t bytes) { return (bytes + kGranule - 1) / kGranule - 1; }

}  // namespace

void* ComponentMemory::Allocate(std::size_t bytes) {
  if (bytes == 0 || bytes > kLargest) return ::operator new(bytes);
  Pools& p = ThePools();
  const std::size_t blockBytes = (ClassOf(bytes) + 1) * kGranule;
  SizeClass& c = p.classes[ClassOf(bytes)];
  void* block;
  if (c.free) {
    GAME_UNPOISON(c.free, blockBytes);
    block = c.free;
    c.free = c.free->next;
  } else {
    if (c.cursor + blockBytes > c.end) {
      // The global heap aligns to 16 bytes (the granule) already, except where it aligns to 8
      // (the web build): there a slab has a granule to spare and starts at the next granule.
      constexpr std::size_t slack = __STDCPP_DEFAULT_NEW_ALIGNMENT__ >= kGranule ? 0 : kGranule;
      auto& slab = p.slabs.emplace_back(std::make_unique<std::byte[]>(kSlabBytes + slack));
      c.cursor = slab.get();
      if constexpr (slack > 0)
        c.cursor += (kGranule - reinterpret_cast<std::uintptr_t>(c.cursor) % kGranule) % kGranule;
      c.end = c.cursor + kSlabBytes;
    }
    block = c.cursor;
    c.cursor += blockBytes;
  }
  ++p.live;
  return block;
}

void ComponentMemory::Free(void* block, std::size_t bytes) {
  if (!block) return;
  if (bytes == 0 || bytes > kLargest) return ::operator delete(block);
  Pools& p = ThePools();
  const std::size_t blockBytes = (ClassOf(bytes) + 1) * kGranule;
  SizeClass& c = p.classes[ClassOf(bytes)];
  auto* f = static_cast<FreeBlock*>(block);
  f->next = c.free;
  c.free = f;
  GAME_POISON(block, blockBytes);
  --p.live;
}

std::size_t ComponentMemory::liveBlocks() { return ThePools().live; }

}  // namespace game::detail
