#include <gtest/gtest.h>

#include "support/test_world.h"

namespace game {
namespace {

using test::TestWorld;

class Marker : public Behaviour {
 public:
  // A routine that reports where its frame lives (a local kept across a wait) and ends a frame later.
  Routine Mark(const void** where) {
    int local = 0;
    *where = &local;
    co_await NextFrame();
    ++local;
  }
};

// A routine that has ended gives its frame to the next one of its size, so steady play allocates no
// frames; a routine stopped early gives its frame back too.
TEST(RoutineFrames, AnEndedRoutinesFrameIsReusedByTheNext) {
  TestWorld t;
  auto& m = t.world.CreateGameObject("m").AddComponent<Marker>();
  const void* first = nullptr;
  const void* second = nullptr;
  const void* third = nullptr;
  m.StartRoutine(m.Mark(&first));
  t.Step(2);
  const std::size_t cached = detail::CachedRoutineFrames();
  ASSERT_GE(cached, 1u);
  m.StartRoutine(m.Mark(&second));
  EXPECT_EQ(second, first);
  EXPECT_EQ(detail::CachedRoutineFrames(), cached - 1);
  m.StopAllRoutines();
  t.Step();
  EXPECT_EQ(detail::CachedRoutineFrames(), cached);
  m.StartRoutine(m.Mark(&third));
  EXPECT_EQ(third, first);
}

TEST(RoutineFrames, FramesOfEverySizeComeBackIntact) {
  for (std::size_t bytes :
       {std::size_t{1}, std::size_t{64}, std::size_t{65}, detail::kMaxRecycledFrame, detail::kMaxRecycledFrame + 1}) {
    SCOPED_TRACE(bytes);
    auto* p = static_cast<unsigned char*>(detail::AllocateRoutineFrame(bytes));
    for (std::size_t i = 0; i < bytes; ++i) p[i] = static_cast<unsigned char>(i);  // the whole size is usable
    detail::FreeRoutineFrame(p, bytes);
    void* again = detail::AllocateRoutineFrame(bytes);
    if (bytes <= detail::kMaxRecycledFrame) {
      EXPECT_EQ(again, p);
    }
    detail::FreeRoutineFrame(again, bytes);
  }
}

}  // namespace
}  // namespace game
