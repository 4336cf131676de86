// Timed routines: game-time waits, next-frame waits, stopping, and what ends them.

#include <gtest/gtest.h>

#include "support/test_world.h"

namespace game {
namespace {

using test::TestWorld;

class Waiter : public Behaviour {
 public:
  // The first count rises inside StartRoutine and the second only after the wait. The resume
  // moment is read from unscaled time, so a test can measure a scaled wait in real seconds.
  Routine WaitThenMark(float seconds) {
    ++started;
    co_await Wait(seconds);
    resumedAt = world()->time.unscaledTime;
    ++finished;
  }
  Routine EveryFrame() {
    for (;;) {
      ++ticks;
      co_await NextFrame();
    }
  }
  Routine StopsItself() {
    // The wait makes the stop come from a resumed routine rather than from inside the StartRoutine
    // call.
    co_await NextFrame();
    StopAllRoutines();
    ++finished;  // runs on to the next suspension
    co_await NextFrame();
    ++finished;  // never reached
  }
  Routine Nested() {
    co_await Wait(0.1f);
    StartRoutine(WaitThenMark(0.1f));
    co_await Wait(1);
  }
  int started = 0, finished = 0, ticks = 0;
  double resumedAt = -1;
};

struct Fixture {
  TestWorld t;
  Waiter& w = t.world.CreateGameObject("W").AddComponent<Waiter>();
};

TEST(Routines, RunAtOnceToTheFirstWait) {
  Fixture f;
  RoutineHandle h = f.w.StartRoutine(f.w.WaitThenMark(1));
  EXPECT_TRUE(h);
  EXPECT_EQ(f.w.started, 1);
  EXPECT_EQ(f.w.finished, 0);
}

TEST(Routines, WaitOfOneSecondAtTimeScaleOneFifthTakesFiveRealSeconds) {
  Fixture f;
  f.t.world.time.timeScale = 0.2f;
  f.w.StartRoutine(f.w.WaitThenMark(1));
  // One game second at scale 0.2 is 1 / 0.2 = 5 real seconds, or 300 frames at 60 a second. 299
  // frames fall short and 301 are past it, which leaves a frame for rounding on each side.
  f.t.Step(299);
  EXPECT_EQ(f.w.finished, 0);
  f.t.Step(2);
  EXPECT_EQ(f.w.finished, 1);
  EXPECT_NEAR(f.w.resumedAt, 5.0, 1.0 / 60 + 1e-6);
}

TEST(Routines, ZeroWaitAndNextFrameResumeInTheNextFrame) {
  Fixture f;
  f.w.StartRoutine(f.w.EveryFrame());
  f.w.StartRoutine(f.w.WaitThenMark(0));
  EXPECT_EQ(f.w.ticks, 1);
  f.t.Step();
  EXPECT_EQ(f.w.ticks, 2);
  EXPECT_EQ(f.w.finished, 1);
  f.t.Step(10);
  // One tick from the start call, one from the single step and ten from these: 12, so one tick a
  // frame.
  EXPECT_EQ(f.w.ticks, 12);
}

TEST(Routines, TimeScaleZeroFreezesGameTimeWaits) {
  Fixture f;
  f.t.world.time.timeScale = 0;
  f.w.StartRoutine(f.w.WaitThenMark(0.01f));
  f.t.Step(100);
  EXPECT_EQ(f.w.finished, 0);
  f.t.world.time.timeScale = 1;
  // One frame of 1/60 s, about 0.0167, already covers the 0.01 wait.
  f.t.Step(1);
  EXPECT_EQ(f.w.finished, 1);
}

TEST(Routines, StopOneStopAllAndSelfStop) {
  Fixture f;
  RoutineHandle a = f.w.StartRoutine(f.w.WaitThenMark(0.5f));
  f.w.StartRoutine(f.w.WaitThenMark(0.5f));
  f.w.StopRoutine(a);
  f.t.StepSeconds(1);
  EXPECT_EQ(f.w.finished, 1);
  f.w.StartRoutine(f.w.EveryFrame());
  f.w.StopAllRoutines();
  f.t.Step(3);
  // The one tick ran inside StartRoutine, before the stop.
  EXPECT_EQ(f.w.ticks, 1);
  // The routine that was not stopped above left this at 1.
  f.w.finished = 0;
  f.w.StartRoutine(f.w.StopsItself());
  f.t.Step(5);
  EXPECT_EQ(f.w.finished, 1);
  EXPECT_EQ(f.t.world.runningRoutineCount(), 0u);
}

TEST(Routines, EndOnDeactivationSurviveDisabling) {
  Fixture f;
  f.w.StartRoutine(f.w.EveryFrame());
  f.w.SetEnabled(false);
  f.t.Step(2);
  EXPECT_EQ(f.w.ticks, 3) << "disabling the behaviour does not end its routines";
  f.w.SetEnabled(true);
  f.w.gameObject().SetActive(false);
  f.t.Step(2);
  f.w.gameObject().SetActive(true);
  f.t.Step(2);
  EXPECT_EQ(f.w.ticks, 3) << "deactivation ended it for good";
  // Starting on an inactive object is refused with an error.
  f.w.gameObject().SetActive(false);
  EXPECT_FALSE(f.w.StartRoutine(f.w.EveryFrame()));
  EXPECT_EQ(f.t.log.Count(LogLevel::Error), 1);
}

TEST(Routines, EndWhenTheOwnerIsDestroyedAndMayStartOthers) {
  Fixture f;
  f.w.StartRoutine(f.w.Nested());
  // Nested starts its inner routine at about 0.1 s, and that one is due at about 0.2 s. At 0.15 s
  // it has started, and at 0.25 s it has finished.
  f.t.StepSeconds(0.15f);
  EXPECT_EQ(f.w.started, 1);
  f.t.StepSeconds(0.1f);
  EXPECT_EQ(f.w.finished, 1);
  f.w.StartRoutine(f.w.EveryFrame());
  // Nested is still in its one-second wait and EveryFrame loops without end, so a count of zero
  // shows that the destroy ended both.
  f.t.world.Destroy(f.w.gameObject());
  f.t.Step(3);
  EXPECT_EQ(f.t.world.runningRoutineCount(), 0u);
}

}  // namespace
}  // namespace game
