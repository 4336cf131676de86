#pragma once
// Memory of components: slabs per size class, so the components of one class (same size) made one
// after another sit side by side. The per-frame loops that call Update on thousands of behaviours
// then walk memory in order, a few objects per cache line, instead of one scattered line per
// behaviour between its object's and transform's allocations. Freed blocks are reused by the next
// component of that size; slabs are kept for the life of the process. Main thread only, like the
// object table. Sanitizer builds poison free blocks, so a use after free is still reported.

#include <cstddef>

namespace game::detail {

class ComponentMemory {
 public:
  static void* Allocate(std::size_t bytes);
  static void Free(void* block, std::size_t bytes);
  // Blocks handed out and not yet freed (tests).
  static std::size_t liveBlocks();
};

}  // namespace game::detail
