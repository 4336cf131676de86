/*
 * Checks that a slot list hands out indices from 0, reuses released ones newest first, and can
 * tell when its free list is corrupt.
 */
#include "platform/core/slot_list.h"

#include <gtest/gtest.h>

namespace game {
namespace {

TEST(SlotList, GivenBackSlotsAreReusedLastFirstBeforeTheListGrows) {
  SlotList<int> slots;
  const int a = slots.Acquire(), b = slots.Acquire(), c = slots.Acquire();
  EXPECT_EQ((std::vector<int>{a, b, c}), (std::vector<int>{0, 1, 2}));
  slots[static_cast<std::size_t>(b)] = 7;
  slots.Release(a);
  slots.Release(b);
  EXPECT_EQ(slots[static_cast<std::size_t>(b)], 7) << "a given-back slot keeps its value for its owner to clear";
  // Slot 1 was released after slot 0, so it returns first; only then does the list grow to index
  // 3.
  EXPECT_EQ(slots.Acquire(), b);
  EXPECT_EQ(slots.Acquire(), a);
  EXPECT_EQ(slots.Acquire(), 3);
  EXPECT_EQ(slots.size(), 4u);
  EXPECT_EQ(slots.freeCount(), 0u);
  EXPECT_TRUE(slots.FreeListValid());
}

TEST(SlotList, ASlotGivenBackTwiceOrNeverHandedOutIsAnInvalidFreeList) {
  SlotList<int> twice;
  twice.Release(twice.Acquire());
  EXPECT_TRUE(twice.FreeListValid());
  twice.Release(0);
  EXPECT_FALSE(twice.FreeListValid());
  SlotList<int> stranger;
  stranger.Acquire();
  // Only slot 0 exists here, so 5 is out of range.
  stranger.Release(5);
  EXPECT_FALSE(stranger.FreeListValid());
}

}  // namespace
}  // namespace game
