/*
 * Steps a small test world and compares what the Animator did with times worked out by hand. The
 * fixture puts an Animator and an EventJournal on one object, with a one-shot attack clip that
 * leads into a looping idle clip; its tests step frames of 1/60 s and read the journal, the
 * current state or the log. The last two tests do without the fixture: one checks bone poses on
 * two copies of a template, the other parses clips from JSON and matches the error reports.
 */
#include "platform/anim/animator.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/anim/animation_system.h"
#include "support/test_world.h"

namespace game {
namespace {

using test::TestWorld;

// Writes every event it handles as "state:name", and runs an optional action on one name.
class EventJournal : public Behaviour {
 public:
  bool OnAnimationEvent(std::string_view name) override {
    // Refused before it is recorded, so this name never appears in seen.
    if (name == "Unhandled") return false;
    auto* animator = gameObject().GetComponent<Animator>();
    // The state is read at delivery, so an end event stamped "Attack" proves the state had not yet
    // moved on.
    seen.push_back(animator->currentState() + ":" + std::string(name));
    // Runs after the entry is stored, so the triggering event is itself in the journal. Calling an
    // empty std::function would throw, hence the second check.
    if (name == actionOn && action) action(*this);
    return true;
  }
  std::vector<std::string> seen;
  std::string actionOn;
  std::function<void(EventJournal&)> action;
};

AnimationClip MakeClip(const char* name, float length, bool loop, std::vector<AnimationEvent> events) {
  AnimationClip c;
  c.name = name;
  c.length = length;
  c.loop = loop;
  c.events = std::move(events);
  c.Normalize();
  return c;
}

class AnimatorTest : public ::testing::Test {
 protected:
  AnimatorTest() {
    attack = MakeClip("Swing", 1.0f, false, {{0.0f, "Start"}, {0.5f, "AttackMelee"}, {1.0f, "OffCD"}});
    idle = MakeClip("Breathe", 0.5f, true, {{0.25f, "Tick"}});
    GameObject& o = tw.world.CreateGameObject("Hero");
    animator = &o.AddComponent<Animator>();
    // The states point at the fixture's clips, so a test may replace attack.events or idle.events
    // later and the animator plays the new list. Attack's last field names the state that follows
    // it.
    animator->states = {{"Idle", {&idle, "Breathe"}, 1, ""}, {"Attack", {&attack, "Swing"}, 1, "Idle"}};
    journal = &o.AddComponent<EventJournal>();
  }
  // Declared before the world so that they outlive it: members are destroyed in reverse order, and
  // the animator's states point at these clips.
  AnimationClip attack, idle;
  TestWorld tw;
  Animator* animator = nullptr;
  EventJournal* journal = nullptr;
};

TEST_F(AnimatorTest, EachEventOncePerPlayInOrderAndTheEndEventBeforeTheStateMovesOn) {
  animator->Play("Attack");
  tw.Step(66);  // 1.1 s: the attack ends and Idle begins
  EXPECT_EQ(journal->seen, (std::vector<std::string>{"Attack:Start", "Attack:AttackMelee", "Attack:OffCD"}));
  EXPECT_EQ(animator->currentState(), "Idle");
  // Idle has already run about 0.1 s, so this ends near 0.6 s, past the tick at 0.25 s and short
  // of the next at 0.75 s.
  tw.Step(30);  // Idle loops: one tick per 0.5 s cycle
  EXPECT_EQ(std::count(journal->seen.begin(), journal->seen.end(), "Idle:Tick"), 1);
  journal->seen.clear();
  animator->Play("Attack");  // a new play raises its events again
  tw.Step(66);
  EXPECT_EQ(std::count(journal->seen.begin(), journal->seen.end(), "Attack:AttackMelee"), 1);
  EXPECT_EQ(std::count(journal->seen.begin(), journal->seen.end(), "Attack:OffCD"), 1);
}

TEST_F(AnimatorTest, EventsFollowGameTimeSlowedByTheTimeScale) {
  tw.world.time.timeScale = 0.2f;
  animator->Play("Attack");
  tw.Step(120);  // 2 s real = 0.4 s game
  EXPECT_EQ(journal->seen, (std::vector<std::string>{"Attack:Start"}));
  tw.Step(60);  // 0.6 s game
  EXPECT_EQ(journal->seen.back(), "Attack:AttackMelee");
  tw.world.time.timeScale = 1;
  // Full speed adds 0.5 s, taking the clip from 0.6 s to 1.1 s, past its end event.
  tw.Step(30);
  EXPECT_EQ(journal->seen.back(), "Attack:OffCD");
}

TEST_F(AnimatorTest, NoEventsAfterTheObjectIsDeactivated) {
  animator->Play("Attack");
  // About 0.33 s: after Start, before AttackMelee at 0.5 s. The 120 frames that follow would cross
  // both remaining events if the animator still ran.
  tw.Step(20);
  animator->gameObject().SetActive(false);
  tw.Step(120);
  EXPECT_EQ(journal->seen, (std::vector<std::string>{"Attack:Start"}));
  EXPECT_EQ(tw.world.GetService<AnimationSystem>().animatorCount(), 0u);
}

TEST_F(AnimatorTest, HandlerThatDeactivatesTheObjectStopsTheRestOfTheFrame) {
  // Both events fall due in the same frame, so the second is already due when the first one's
  // handler deactivates the object.
  attack.events = {{0.2f, "AttackMelee"}, {0.2f, "OffCD"}};
  journal->actionOn = "AttackMelee";
  journal->action = [](EventJournal& j) { j.gameObject().SetActive(false); };
  animator->Play("Attack");
  tw.Step(60);
  EXPECT_EQ(journal->seen, (std::vector<std::string>{"Attack:AttackMelee"}));
}

TEST_F(AnimatorTest, PlayFromAHandlerEndsTheOldPlayAtOnce) {
  journal->actionOn = "AttackMelee";
  journal->action = [this](EventJournal&) { animator->Play("Idle"); };
  animator->Play("Attack");
  tw.Step(70);
  // The state would be Idle by now, about 1.17 s in, even if the attack had run out normally; only
  // the absent OffCD shows it was cut off.
  EXPECT_EQ(std::count(journal->seen.begin(), journal->seen.end(), "Attack:OffCD"), 0);
  EXPECT_EQ(animator->currentState(), "Idle");
}

TEST_F(AnimatorTest, UnknownStateLogsAndPlaysNothing) {
  animator->Play("Idle");
  tw.Step(3);
  animator->Play("Atack");
  EXPECT_EQ(animator->currentState(), "Idle");
  EXPECT_TRUE(tw.log.Contains("no state \"Atack\""));
}

TEST_F(AnimatorTest, UnhandledEventIsLoggedOnceAndOthersStillArrive) {
  idle.events = {{0.1f, "Unhandled"}, {0.2f, "Tick"}};
  animator->Play("Idle");
  tw.Step(60);  // two cycles
  // The refused event falls due in both cycles, at 0.1 s and 0.6 s, yet only one error is
  // expected.
  EXPECT_EQ(tw.log.Count(LogLevel::Error), 1);
  EXPECT_TRUE(tw.log.Contains("\"Unhandled\""));
  EXPECT_EQ(std::count(journal->seen.begin(), journal->seen.end(), "Idle:Tick"), 2);
}

TEST_F(AnimatorTest, DefaultStatePlaysOnEnableAndAgainAfterReactivation) {
  animator->defaultState = "Idle";
  // The copy carries defaultState from its creation, so it is in Idle before any frame is stepped.
  GameObject& spare = tw.world.Instantiate(animator->gameObject());
  auto* copy = spare.GetComponent<Animator>();
  EXPECT_EQ(copy->currentState(), "Idle");
  copy->Play("Attack");
  // Only about 0.17 s, so Attack is still playing when the object goes inactive; reactivation must
  // restart the default state, not resume Attack.
  tw.Step(10);
  spare.SetActive(false);
  spare.SetActive(true);
  EXPECT_EQ(copy->currentState(), "Idle");
  EXPECT_EQ(copy->stateTime(), 0.0f);
}

TEST(AnimatorPose, BonesFollowTheKeysAndCopiesMoveTheirOwnBones) {
  TestWorld tw;
  AnimationClip clip;
  clip.length = 1;
  clip.loop = false;
  BoneTrack arm;
  arm.bone = "Arm";
  // Halfway between the keys, at 0.5 s, the turn is 45° and the height below is 1.5.
  arm.rotation = {{0, math::Identity()}, {1, math::Euler(90, 0, 0)}};
  arm.position = {{0, {0, 1, 0}}, {1, {0, 2, 0}}};
  clip.tracks = {arm};
  clip.Normalize();

  auto tmpl = GameObject::CreateDetached("Body");
  tmpl->CreateChild("Torso").CreateChild("Arm");
  tmpl->AddComponent<Animator>().states = {{"Raise", {&clip, "Raise"}, 1, ""}};
  tmpl->GetComponent<Animator>()->defaultState = "Raise";
  GameObject& a = tw.world.Instantiate(*tmpl);
  tw.Step(30);  // 0.5 s
  // Made from the same template and clip 0.5 s later, so shared play time or shared bones would
  // show in armB.
  GameObject& b = tw.world.Instantiate(*tmpl);
  Transform& armA = a.transform().GetChild(0).GetChild(0);
  Transform& armB = b.transform().GetChild(0).GetChild(0);
  EXPECT_NEAR(armA.localPosition().y, 1.5f, 1e-3f);
  EXPECT_NEAR(math::Angle(armA.localRotation(), math::Euler(45, 0, 0)), 0.0f, 0.5f);
  EXPECT_NEAR(armB.localPosition().y, 1.0f, 1e-3f);  // the new copy starts from its own beginning
  tw.Step(60);
  EXPECT_NEAR(armA.localPosition().y, 2.0f, 1e-4f);  // held at the end
  EXPECT_TRUE(a.GetComponent<Animator>()->finished());
}

TEST(AnimationClipJson, ParsesAClipAndNamesTheFaultyMember) {
  ClipError error;
  // Rotation keys and events are both listed latest first, so the checks below need them put in
  // time order. An event exactly at the clip's length, 0.8 s, is accepted.
  auto clip = AnimationClip::FromJson(nlohmann::json::parse(R"({
      "length": 0.8, "loop": false,
      "tracks": [{"bone": "UpperArm.R", "rotation": [{"time": 0.3, "euler": [-90, 0, 0]}, {"time": 0, "euler": [0, 0, 0]}]}],
      "events": [{"time": 0.8, "name": "OffCD"}, {"time": 0.35, "name": "AttackMelee"}]})"),
                                      "Swing", &error);
  ASSERT_TRUE(clip) << error.message;
  EXPECT_EQ(clip->name, "Swing");
  ASSERT_EQ(clip->events.size(), 2u);
  EXPECT_EQ(clip->events[0].name, "AttackMelee");  // sorted by time
  Quat q;
  // Midway between the keys at 0 and 0.3 s, hence half of -90°.
  ASSERT_TRUE(clip->SampleRotation(clip->tracks[0], 0.15f, q));
  EXPECT_NEAR(math::Angle(q, math::Euler(-45, 0, 0)), 0.0f, 0.5f);

  // Each text is paired with a fragment of the expected report, which starts with the JSON pointer
  // of the member at fault.
  const std::pair<const char*, const char*> bad[] = {
      {R"({"loop": true})", "/length: missing"},
      {R"({"length": -1})", "/length: expected a positive"},
      {R"({"length": 1, "tracks": [{"rotation": []}]})", "/tracks/0/bone"},
      {R"({"length": 1, "tracks": [{"bone": "A", "position": [{"time": 0, "value": [1, 2]}]}]})",
       "/tracks/0/position/0/value"},
      {R"({"length": 1, "events": [{"time": 2, "name": "X"}]})", "/events/0/time: expected a time within"},
      {R"({"length": 1, "events": [{"time": 0.5}]})", "/events/0/name"},
  };
  for (const auto& [text, expected] : bad) {
    // Cleared each round so that an earlier report cannot satisfy the match.
    error = {};
    EXPECT_FALSE(AnimationClip::FromJson(nlohmann::json::parse(text), "x", &error)) << text;
    const std::string line = error.pointer + ": " + error.message;
    EXPECT_NE(line.find(expected), std::string::npos) << text << " -> " << line;
  }
  std::string fileError;
  EXPECT_FALSE(AnimationClip::LoadFile("/nonexistent/clip.json", &fileError));
  EXPECT_NE(fileError.find("/nonexistent/clip.json"), std::string::npos);
}

}  // namespace
}  // namespace game
