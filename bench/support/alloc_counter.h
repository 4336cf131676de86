#pragma once
// Counts heap allocations of the whole process through a replaced global operator new.
// Linked into every benchmark; read AllocCount() before and after the measured work.

#include <cstdint>

namespace game::bench {
std::uint64_t AllocCount();
}
