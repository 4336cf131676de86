// The order of a behaviour's events in the situations that matter to game code.

#include <gtest/gtest.h>

#include <functional>

#include "support/case_names.h"
#include "support/test_world.h"

namespace game {
namespace {

using test::Recorder;
using test::TestWorld;
using Journal = std::vector<std::string>;

// One scenario: act drives a fresh world and may add its own marks such as "--" to the journal,
// and expected is the whole journal, marks included.
struct EventCase {
  const char* name;
  std::function<void(World&, Journal&)> act;
  Journal expected;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// EventCase; without it a failing case would be printed as raw bytes.
void PrintTo(const EventCase& c, std::ostream* os) { *os << test::CaseLabel(c); }

class EventOrder : public testing::TestWithParam<EventCase> {};

TEST_P(EventOrder, MatchesTheHostContract) {
  Journal journal;  // outlives the world, which still writes to it at teardown
  TestWorld t;
  GetParam().act(t.world, journal);
  // The world is still alive here, so events written at its teardown come too late to count and do
  // not belong in an expected list.
  EXPECT_EQ(journal, GetParam().expected);
}

// The recorder writes lines of the form "object name.event", which is why the names given to the
// objects show up in the expected lists.
Recorder& Add(GameObject& o, Journal& j) { return o.AddComponent<Recorder>(&j); }

const EventCase kCases[] = {
    {"CreateActive",
     [](World& w, Journal& j) {
       // The object is active, so Awake and OnEnable come with the component. Start waits for a
       // step, and the second step shows that it is not repeated.
       Add(w.CreateGameObject("A"), j);
       w.Step(1 / 60.f);
       w.Step(1 / 60.f);
     },
     {"A.Awake", "A.OnEnable", "A.Start"}},
    {"CreateInactiveThenActivateLater",
     [](World& w, Journal& j) {
       GameObject& a = w.CreateGameObject("A");
       a.SetActive(false);
       // Nothing is written while the object is inactive, not even by a step, so the "--" mark
       // comes first in the expected list.
       Add(a, j);
       w.Step(1 / 60.f);
       j.push_back("--");
       a.SetActive(true);
       w.Step(1 / 60.f);
     },
     {"--", "A.Awake", "A.OnEnable", "A.Start"}},
    {"DisabledComponentStillAwakes",
     [](World& w, Journal& j) {
       GameObject& a = w.CreateGameObject("A");
       a.SetActive(false);
       // Awake depends on the object being active, OnEnable and Start also on the component being
       // enabled. Activation therefore gives Awake alone, and the other two follow the later
       // SetEnabled(true).
       Add(a, j).SetEnabled(false);
       a.SetActive(true);
       w.Step(1 / 60.f);
       j.push_back("--");
       a.GetComponent<Recorder>()->SetEnabled(true);
       w.Step(1 / 60.f);
     },
     {"A.Awake", "--", "A.OnEnable", "A.Start"}},
    {"DeactivateParent",
     [](World& w, Journal& j) {
       GameObject& p = w.CreateGameObject("P");
       GameObject& c = p.CreateChild("C");
       Add(p, j);
       Add(c, j);
       w.Step(1 / 60.f);
       j.push_back("--");
       // Switching the parent reaches the child's component too, parent first both ways. Awake and
       // Start do not come back on reactivation.
       p.SetActive(false);
       j.push_back("--");
       p.SetActive(true);
     },
     {"P.Awake", "P.OnEnable", "C.Awake", "C.OnEnable", "P.Start", "C.Start", "--", "P.OnDisable", "C.OnDisable",
      "--", "P.OnEnable", "C.OnEnable"}},
    {"DisableComponentOnly",
     [](World& w, Journal& j) {
       Recorder& r = Add(w.CreateGameObject("A"), j);
       w.Step(1 / 60.f);
       r.SetEnabled(false);
       // Repeats the state already set, so it must add no second OnDisable to the expected list.
       r.SetEnabled(false);
       r.SetEnabled(true);
     },
     {"A.Awake", "A.OnEnable", "A.Start", "A.OnDisable", "A.OnEnable"}},
    {"DestroyParentWithChildren",
     [](World& w, Journal& j) {
       GameObject& p = w.CreateGameObject("P");
       GameObject& c = p.CreateChild("C");
       Add(p, j);
       Add(c, j);
       w.Step(1 / 60.f);
       j.push_back("--");
       // Destroy only queues the object, so "queued" lands before any teardown event. The step
       // then tears down the child fully before the parent, the reverse of the parent-first order
       // of deactivation.
       w.Destroy(p);
       j.push_back("queued");
       w.Step(1 / 60.f);
     },
     {"P.Awake", "P.OnEnable", "C.Awake", "C.OnEnable", "P.Start", "C.Start", "--", "queued", "C.OnDisable",
      "C.OnDestroy", "P.OnDisable", "P.OnDestroy"}},
    {"DestroyNeverAwokenObject",
     [](World& w, Journal& j) {
       GameObject& a = w.CreateGameObject("A");
       a.SetActive(false);
       Add(a, j);
       // A component that had no Awake gets no OnDisable or OnDestroy either, hence the empty
       // list.
       w.Destroy(a);
       w.Step(1 / 60.f);
     },
     {}},
    {"InstantiateUnderInactiveParent",
     [](World& w, Journal& j) {
       auto templ = GameObject::CreateDetached("T");
       Add(*templ, j);
       GameObject& parent = w.CreateGameObject("Parent");
       parent.SetActive(false);
       // Adding the recorder to the detached template wrote nothing. The copy keeps the name "T"
       // but sleeps under its inactive parent until that parent is activated.
       w.Instantiate(*templ, &parent.transform());
       w.Step(1 / 60.f);
       j.push_back("--");
       parent.SetActive(true);
       w.Step(1 / 60.f);
     },
     {"--", "T.Awake", "T.OnEnable", "T.Start"}},
    {"InstantiateRunsAwakeAndOnEnableBeforeReturning",
     [](World& w, Journal& j) {
       auto templ = GameObject::CreateDetached("T");
       Add(*templ, j);
       Add(templ->CreateChild("C"), j);
       j.push_back("before");
       // Awake and OnEnable of the root run as a pair before those of the child, all inside this
       // call. Start is missing from the list because no step follows.
       w.Instantiate(*templ);
       j.push_back("after");
     },
     {"before", "T.Awake", "T.OnEnable", "C.Awake", "C.OnEnable", "after"}},
    {"AddComponentToActiveObject",
     [](World& w, Journal& j) {
       GameObject& a = w.CreateGameObject("A");
       w.Step(1 / 60.f);
       // The object has already lived through a frame, yet the new component still gets Awake and
       // OnEnable inside the call and Start in the next step.
       Add(a, j);
       j.push_back("added");
       w.Step(1 / 60.f);
     },
     {"A.Awake", "A.OnEnable", "added", "A.Start"}},
    {"QuitNotifiesThenTearsDown",
     [](World& w, Journal& j) {
       Add(w.CreateGameObject("A"), j);
       w.Step(1 / 60.f);
       // No step follows, so the quit notice, OnDisable and OnDestroy must all be written before
       // Quit returns.
       w.Quit();
     },
     {"A.Awake", "A.OnEnable", "A.Start", "A.OnApplicationQuit", "A.OnDisable", "A.OnDestroy"}},
};

// The case name becomes part of the test's name, so it has to be unique in the table and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Scene, EventOrder, testing::ValuesIn(kCases),
                         [](const auto& p) { return std::string(p.param.name); });

// Destroys another object, and itself, from Update: both stay usable until the end of the frame.
class Destroyer : public Behaviour {
 public:
  void Update() override {
    // The short circuit leaves frames alone while there is no victim. With one, the first Update
    // makes it 1 and returns, the second makes it 2 and acts, and later ones would return again.
    if (!victim || ++frames != 2) return;
    game::Destroy(*victim);
    *victimAliveAfterCall = victim->name() == "Victim" && !victim->destroyed();
    game::Destroy(gameObject());
  }
  GameObject* victim = nullptr;
  int frames = 0;
  bool* victimAliveAfterCall = nullptr;
};

TEST(SceneDestroy, DuringUpdateTakesEffectAtEndOfFrame) {
  Journal j;
  TestWorld t;
  GameObject& victim = t.world.CreateGameObject("Victim");
  Recorder& rec = victim.AddComponent<Recorder>(&j);
  rec.noteUpdates = true;
  GameObject& killer = t.world.CreateGameObject("Killer");
  Destroyer& d = killer.AddComponent<Destroyer>();
  d.victim = &victim;
  bool aliveAfterCall = false;
  // The flag lives in the test, not in the component, because the Destroyer itself is gone by the
  // time the flag is checked.
  d.victimAliveAfterCall = &aliveAfterCall;
  // Liveness is asked through handles: after the second step the plain references to these objects
  // dangle and must not be used.
  Ref<GameObject> victimRef(victim), killerRef(killer);
  Ref<Recorder> recRef(rec);
  t.Step();  // starts
  j.clear();
  t.Step();
  EXPECT_TRUE(aliveAfterCall);
  EXPECT_FALSE(victimRef);
  EXPECT_FALSE(killerRef);
  EXPECT_FALSE(recRef);
  // Update and LateUpdate of the frame still ran: the object lives until the end of it.
  EXPECT_EQ(j, (Journal{"Victim.Update", "Victim.LateUpdate", "Victim.OnDisable", "Victim.OnDestroy"}));
  EXPECT_EQ(t.world.rootCount(), 0u);
}

TEST(SceneDestroy, OneComponentOnly) {
  Journal j;
  TestWorld t;
  GameObject& a = t.world.CreateGameObject("A");
  Recorder& r = a.AddComponent<Recorder>(&j);
  Ref<Recorder> ref(r);
  // Destroyed before its first frame, the component still gets its Start in the coming step and is
  // then disabled and destroyed at the end of it.
  t.world.Destroy(r);
  EXPECT_TRUE(ref);
  t.Step();
  EXPECT_FALSE(ref);
  EXPECT_EQ(a.GetComponent<Recorder>(), nullptr);
  EXPECT_EQ(j, (Journal{"A.Awake", "A.OnEnable", "A.Start", "A.OnDisable", "A.OnDestroy"}));
  // An object's transform cannot be destroyed on its own: the request is refused with one logged
  // error.
  t.world.Destroy(a.transform());
  EXPECT_EQ(t.log.Count(LogLevel::Error), 1);
}

TEST(SceneDestroy, DelayedDestroyCountsGameTime) {
  TestWorld t;
  GameObject& a = t.world.CreateGameObject("A");
  Ref<GameObject> ref(a);
  t.world.time.timeScale = 0.5f;
  t.world.Destroy(a, 1.0f);
  // At half speed the 1.0 s delay takes 2.0 s of stepping. 1.9 s gives 0.95 s of game time, too
  // little; 0.2 s more gives 1.05 s.
  t.StepSeconds(1.9f);
  EXPECT_TRUE(ref);
  t.StepSeconds(0.2f);
  EXPECT_FALSE(ref);
}

TEST(SceneUpdate, OnlyEnabledActiveStartedBehavioursUpdate) {
  TestWorld t;
  GameObject& a = t.world.CreateGameObject("A");
  Recorder& r = a.AddComponent<Recorder>();
  t.Step();
  EXPECT_EQ(r.updates, 1);  // Start and Update in the first frame
  r.SetEnabled(false);
  t.Step();
  EXPECT_EQ(r.updates, 1);
  r.SetEnabled(true);
  t.Step();
  EXPECT_EQ(r.updates, 2);
  a.SetActive(false);
  // Three frames while inactive add nothing, so both counts stay at the two frames in which the
  // component was enabled and active.
  t.Step(3);
  EXPECT_EQ(r.updates, 2);
  EXPECT_EQ(r.lateUpdates, 2);
}

}  // namespace
}  // namespace game
