/*
 * Checks how LifecycleBehaviour turns the host's events and the pool's hand-outs into the hooks
 * Construct, Initialize, Dispose and Destroy. Life notes each hook in a journal that the tests
 * compare step by step. A pooled copy is constructed once and then alternates between Initialize
 * and Dispose as it is handed out and released. A hook that throws is logged and leaves the
 * behaviour uninitialized, so the start step can be run again.
 */
#include "platform/scene/lifecycle_behaviour.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/scene/instance_pool.h"
#include "support/test_world.h"

namespace game {
namespace {

using Journal = std::vector<std::string>;

class Life : public LifecycleBehaviour {
 public:
  void Construct() override { Note("Construct"); }
  void Initialize() override {
    Note("Initialize");
    // Thrown after the note, so a failed attempt still shows in the journal.
    if (throwOnInitialize) throw std::runtime_error("boom");
  }
  void Dispose() override { Note("Dispose"); }
  void Destroy() override { Note("Destroy"); }
  void Note(const char* what) {
    if (journal) journal->push_back(what);
  }
  Journal* journal = nullptr;
  bool throwOnInitialize = false;
};

TEST(LifecycleBehaviour, FollowsCreationStartAndDestruction) {
  Journal journal;
  test::TestWorld t;
  GameObject& o = t.world.CreateGameObject("o");
  // Kept inactive so that the journal can be set before activation runs Construct.
  o.SetActive(false);
  Life& life = o.AddComponent<Life>();
  life.journal = &journal;
  EXPECT_TRUE(journal.empty());
  o.SetActive(true);
  EXPECT_EQ(journal, Journal{"Construct"});
  t.Step();
  EXPECT_EQ(journal, (Journal{"Construct", "Initialize"}));
  EXPECT_TRUE(t.world.GetService<LifecycleManager>().IsInitialized(life));
  Destroy(o);
  t.Step();
  EXPECT_EQ(journal, (Journal{"Construct", "Initialize", "Dispose", "Destroy"}));
}

TEST(LifecycleBehaviour, PoolCopiesConstructWhileInactiveAndInitializeOnEveryHandOut) {
  Journal journal;
  test::TestWorld t;
  auto templ = GameObject::CreateDetached("fx");
  // Copies take over this pointer, so they write to the same journal as soon as Prewarm constructs
  // them.
  templ->AddComponent<Life>().journal = &journal;
  InstancePool& pool = t.world.GetService<InstancePool>();
  pool.Prewarm(*templ, 1);
  EXPECT_EQ(journal, Journal{"Construct"});

  Life& life = pool.Spawn(*templ->GetComponent<Life>());
  EXPECT_EQ(journal, Journal{"Construct"});
  t.Step();  // the after-update pass comes before the host's own Start of the next frame
  EXPECT_EQ(journal, (Journal{"Construct", "Initialize"}));
  // This frame brings the host's own Start; the final journal shows that it adds no second
  // Initialize.
  t.Step();
  pool.Despawn(life.gameObject());
  EXPECT_EQ(journal.back(), "Dispose");
  EXPECT_FALSE(t.world.GetService<LifecycleManager>().IsInitialized(life));
  pool.Spawn(*templ);
  t.Step(2);
  EXPECT_EQ(journal, (Journal{"Construct", "Initialize", "Dispose", "Initialize"}));
}

TEST(LifecycleBehaviour, AThrowingHookIsLoggedWithItsBehaviourAndLeavesItUninitialized) {
  Journal journal;
  test::TestWorld t;
  Life& life = t.world.CreateGameObject("o").AddComponent<Life>();
  life.journal = &journal;
  life.throwOnInitialize = true;
  t.Step();
  EXPECT_EQ(t.log.Count(LogLevel::Exception, "boom"), 1);
  EXPECT_EQ(t.log.entries.back().contextId, life.GetInstanceID());
  EXPECT_FALSE(life.IsInitialized());
  life.throwOnInitialize = false;
  // The failed attempt did not mark the behaviour as initialized, so running the step by hand
  // tries the hook again.
  life.RunStartStep();
  EXPECT_TRUE(life.IsInitialized());
}

}  // namespace
}  // namespace game
