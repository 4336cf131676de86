/*
 * Tests list helpers that come in two families: one compares elements by value, the other compares
 * object pointers and Refs by instance identity. Within both, the swap-back removals fill the gap
 * with the last element and so change the order, while the plain removals keep it. The identity
 * tests use objects that share a name, to prove that names play no part in matching.
 */
#include "framework/internal_list_extensions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

#include "platform/scene/game_object.h"

namespace game {
namespace {

using L = InternalListExtensions;

TEST(InternalListExtensions, RemoveAtSwapBackMovesOnlyTheLastElement) {
  struct Case {
    std::vector<int> list;
    int index;
    std::vector<int> expected;
  };
  // Removing index 1 from {1, 2, 3, 4} puts the 4 in the gap and gives {1, 4, 3}. Removing the
  // last index moves nothing, and a single element leaves an empty list.
  const Case cases[] = {
      {{1, 2, 3, 4}, 1, {1, 4, 3}},
      {{1, 2, 3, 4}, 3, {1, 2, 3}},
      {{1, 2, 3, 4}, 0, {4, 2, 3}},
      {{7}, 0, {}},
  };
  // Taken by value because the call changes the list.
  for (Case c : cases) {
    L::RemoveAtSwapBack(c.list, c.index);
    EXPECT_EQ(c.list, c.expected) << "index " << c.index;
  }
  std::vector<int> empty;
  EXPECT_THROW(L::RemoveAtSwapBack(empty, 0), std::out_of_range);
  std::vector<int> two{1, 2};
  EXPECT_THROW(L::RemoveAtSwapBack(two, 2), std::out_of_range);
  EXPECT_THROW(L::RemoveAtSwapBack(two, -1), std::out_of_range);
  EXPECT_THROW(L::Swap(two, 0, 5), std::out_of_range);
  EXPECT_THROW(L::LastItem(empty), std::out_of_range);
}

TEST(InternalListExtensions, ValueOperations) {
  std::vector<int> list{1, 2, 1, 3, 1};
  EXPECT_EQ(L::RemoveAll(list, 1), 3);
  EXPECT_EQ(list, (std::vector<int>{2, 3}));

  list = {1, 2, 3, 4, 2};
  // Two 2s and one 4 are removed, which makes 3. The 9 is not in the list and adds nothing.
  EXPECT_EQ(L::RemoveAll(list, std::vector<int>{2, 4, 9}), 3);
  EXPECT_EQ(list, (std::vector<int>{1, 3}));

  list = {1, 2, 3, 4};
  EXPECT_TRUE(L::RemoveAndSwapBack(list, 2));
  EXPECT_EQ(list, (std::vector<int>{1, 4, 3}));
  EXPECT_FALSE(L::RemoveAndSwapBack(list, 9));
  EXPECT_EQ(list, (std::vector<int>{1, 4, 3}));

  EXPECT_TRUE(L::Replace(list, 4, 8));
  // The first call turned the only 4 into an 8, so there is nothing left to replace.
  EXPECT_FALSE(L::Replace(list, 4, 8));
  EXPECT_EQ(list, (std::vector<int>{1, 8, 3}));
  L::Swap(list, 0, 2);
  EXPECT_EQ(list, (std::vector<int>{3, 8, 1}));
  EXPECT_EQ(L::LastItem(list), 1);

  EXPECT_TRUE(L::ContainsAny(list, {5, 8}));
  EXPECT_FALSE(L::ContainsAny(list, {5, 6}));
  EXPECT_FALSE(L::ContainsAny(std::vector<int>{}, {5}));
}

TEST(InternalListExtensions, ShuffleAndRandomItem) {
  Random random(42);
  const std::vector<int> source{1, 2, 3, 4, 5, 6, 7, 8};
  for (int round = 0; round < 20; ++round) {
    std::vector<int> shuffled = L::GetShuffledList(source, random);
    std::sort(shuffled.begin(), shuffled.end());
    // Sorting the shuffled copy must give back the source, so no element was lost or doubled.
    EXPECT_EQ(shuffled, source);
  }
  EXPECT_EQ(source, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_TRUE(L::GetShuffledList(std::vector<int>{}, random).empty());

  EXPECT_EQ(L::RandomItem(std::vector<GameObject*>{}, random), nullptr);
  std::vector<int> seen;
  // With 200 even draws from 8 values, the chance of missing a given one is (7/8)^200, about
  // 2.5e-12.
  for (int i = 0; i < 200; ++i) seen.push_back(L::RandomItem(source, random));
  for (int v : source) EXPECT_NE(std::find(seen.begin(), seen.end(), v), seen.end()) << v;
}

// The root is declared first because the initializers of the references below call into it.
// Members are initialized in declaration order.
class InternalListIdentity : public ::testing::Test {
 protected:
  std::unique_ptr<GameObject> root = GameObject::CreateDetached("root");
  GameObject& a = root->CreateChild("same");
  GameObject& b = root->CreateChild("same");
  GameObject& c = root->CreateChild("c");
};

TEST_F(InternalListIdentity, PointersMatchByInstanceId) {
  std::vector<GameObject*> list;
  EXPECT_TRUE(L::AddUniqueByID(list, &a));
  EXPECT_FALSE(L::AddUniqueByID(list, &a));
  EXPECT_TRUE(L::AddUniqueByID(list, &b));  // same name, other object
  EXPECT_EQ(list.size(), 2u);
  EXPECT_EQ(L::IndexOfByID(list, &b), 1);
  EXPECT_FALSE(L::ContainsByID(list, &c));

  EXPECT_FALSE(L::RemoveByIDSwapBack(list, &c));
  EXPECT_EQ(list, (std::vector<GameObject*>{&a, &b}));

  list = {&a, &b, &c, &a};
  EXPECT_TRUE(L::RemoveByIDSwapBack(list, &a));
  // Only the first match goes, and the last element moves into index 0. That element is also a, so
  // the result looks as if the end had been cut off.
  EXPECT_EQ(list, (std::vector<GameObject*>{&a, &b, &c}));
  EXPECT_TRUE(L::RemoveByID(list, &a));
  // Order is kept here; a swap-back removal would have given {c, b}.
  EXPECT_EQ(list, (std::vector<GameObject*>{&b, &c}));

  list = std::vector<GameObject*>{&a, &b, &a, &c, &a};
  EXPECT_EQ(L::RemoveAllByID(list, &a), 3);
  EXPECT_EQ(list, (std::vector<GameObject*>{&b, &c}));
}

TEST_F(InternalListIdentity, RefsMatchByIdentityAndOnlyUnsetOnesAreEmpty) {
  Ref<Object> dead;
  {
    auto gone = GameObject::CreateDetached("gone");
    dead = Ref<Object>(gone.get());
  }
  std::vector<Ref<Object>> list{Ref<Object>(&a), Ref<Object>(), dead, Ref<Object>(), Ref<Object>(&b)};
  EXPECT_TRUE(L::ContainsByID(list, dead));  // a destroyed object keeps its identity
  // The list does hold unset Refs, but an unset one never counts as a match.
  EXPECT_FALSE(L::ContainsByID(list, Ref<Object>()));
  // The two unset Refs are removed and counted. The one to the destroyed object stays, which
  // leaves 5 - 2 = 3 elements.
  EXPECT_EQ(L::CheckEmptyItems(list), 2);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[1], dead);
  EXPECT_TRUE(L::RemoveByIDSwapBack(list, Ref<Object>(&a)));
  // The list was a, dead, b, so b moves from the end into the gap at index 0.
  EXPECT_EQ(list[0], Ref<Object>(&b));
}

}  // namespace
}  // namespace game
