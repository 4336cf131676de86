/*
 * Checks the manager's record of initialized objects and the news it passes to perceivers.
 * Behaviours are reported to it as they initialize and are disposed, and it matches them by
 * interface, here IFoo, whatever their concrete class. A perceiver registers when it initializes
 * itself, is told of the objects already known, then hears of later ones until it is disposed.
 * Reports made while the manager is stopped, after the object was destroyed or for the second time
 * have rules of their own.
 */
#include "platform/scene/lifecycle_manager.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/scene/lifecycle_behaviour.h"
#include "support/programming_errors.h"
#include "support/test_world.h"

namespace game {
namespace {

// Not related to the behaviour classes, so finding a Foo by it takes a cast across to a second
// base.
class IFoo {
 public:
  virtual ~IFoo() = default;
};
class Foo : public LifecycleBehaviour, public IFoo {};
class Bar : public LifecycleBehaviour {};

// Keeps what it hears in arrival order, so a repeated notice would show up as an extra entry.
class FooWatcher : public LifecycleBehaviour, public LifecyclePerceiver<IFoo> {
 public:
  void PerceiveInitialized(IFoo& foo) override { seen.push_back(&foo); }
  void PerceiveDisposed(IFoo& foo) override { gone.push_back(&foo); }
  std::vector<IFoo*> seen, gone;
};

TEST(LifecycleManager, KeepsInitializedObjectsByInterfaceAndReplaysThemToNewPerceivers) {
  test::TestWorld t;
  LifecycleManager& m = t.world.GetService<LifecycleManager>();
  Foo& early = t.world.CreateGameObject("early").AddComponent<Foo>();
  t.world.CreateGameObject("bar").AddComponent<Bar>();
  t.Step();

  std::vector<IFoo*> foos;
  // The Bar is initialized too but is no IFoo, so it must be left out.
  m.GetInitialized(foos);
  EXPECT_EQ(foos, std::vector<IFoo*>{&early});

  FooWatcher& watcher = t.world.CreateGameObject("watcher").AddComponent<FooWatcher>();
  t.Step();
  EXPECT_EQ(watcher.seen, std::vector<IFoo*>{&early});  // replayed on registration
  EXPECT_EQ(m.PerceiverCount<IFoo>(), 1u);

  Foo& late = t.world.CreateGameObject("late").AddComponent<Foo>();
  t.Step();
  EXPECT_EQ(watcher.seen, (std::vector<IFoo*>{&early, &late}));
  late.RunStartStep();  // already initialized: nothing new
  EXPECT_EQ(watcher.seen.size(), 2u);

  Destroy(early.gameObject());
  t.Step();
  EXPECT_EQ(watcher.gone, std::vector<IFoo*>{&early});

  // Disposing the perceiver unregisters it and tells it every Foo is gone.
  watcher.RunReleaseStep();
  // Only late is added: early was reported gone when it was destroyed and must not be named twice.
  EXPECT_EQ(watcher.gone, (std::vector<IFoo*>{&early, &late}));
  EXPECT_EQ(m.PerceiverCount<IFoo>(), 0u);
  // Created after the watcher left, so seen must stay at two entries.
  t.world.CreateGameObject("after").AddComponent<Foo>();
  t.Step();
  EXPECT_EQ(watcher.seen.size(), 2u);
}

TEST(LifecycleManager, IgnoresReportsWhileStoppedAndDestroyedReportsCallNoPerceiver) {
  test::TestWorld t;
  LifecycleManager& m = t.world.GetService<LifecycleManager>();
  FooWatcher& watcher = t.world.CreateGameObject("watcher").AddComponent<FooWatcher>();
  t.Step();

  // Stopping the manager does not stop the behaviours: the object below still initializes, but the
  // manager keeps no record of it.
  m.SetRunning(false);
  Foo& unseen = t.world.CreateGameObject("unseen").AddComponent<Foo>();
  t.Step();
  EXPECT_TRUE(unseen.IsInitialized());
  EXPECT_FALSE(m.IsInitialized(unseen));
  EXPECT_TRUE(watcher.seen.empty());

  m.SetRunning(true);
  Foo& foo = t.world.CreateGameObject("foo").AddComponent<Foo>();
  t.Step();
  // Drops the object from the record without a PerceiveDisposed call, unlike a normal release.
  m.ReportDestroyed(foo);
  EXPECT_TRUE(watcher.gone.empty());
  EXPECT_FALSE(m.IsInitialized(foo));
  std::vector<IFoo*> foos;
  m.GetInitialized(foos);
  // Empty for two reasons: foo was just dropped, and unseen was not picked up when the manager
  // started again.
  EXPECT_TRUE(foos.empty());
}

// Told twice that an object is initialized: a programming error of the caller, reported once with
// the object named; the first report stands and perceivers hear of the object once.
TEST(LifecycleManager, ASecondInitializedReportIsAProgrammingErrorAndChangesNothing) {
  test::TestWorld t;
  LifecycleManager& m = t.world.GetService<LifecycleManager>();
  FooWatcher& watcher = t.world.CreateGameObject("watcher").AddComponent<FooWatcher>();
  Foo& foo = t.world.CreateGameObject("foo").AddComponent<Foo>();
  t.Step();
  ASSERT_TRUE(m.IsInitialized(foo));
  // Taken after the first report, so the check below sees just what the second one adds.
  const std::size_t heard = watcher.seen.size();
  // Set up right before the repeated report, so that its list holds that one message.
  test::ExpectProgrammingErrors errors;
  m.ReportInitialized(foo);
  EXPECT_EQ(errors.reports, std::vector<std::string>{"an object reported initialized twice without being disposed"});
  EXPECT_EQ(
      t.log.Count(LogLevel::Error, "Programming error: an object reported initialized twice without being disposed"),
      1);
  EXPECT_EQ(t.log.entries.back().contextId, foo.GetInstanceID());
  EXPECT_EQ(watcher.seen.size(), heard);
  EXPECT_TRUE(m.IsInitialized(foo));
}

}  // namespace
}  // namespace game
