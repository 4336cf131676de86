/*
 * Checks that an obstacle hurts the player repeatedly for as long as contact lasts, and that a
 * moving one shuttles between two end points. The contact tests call the obstacle's enter and exit
 * handlers by hand, so the same expectations run for trigger and for collision contacts, while one
 * further test lets the physics step deliver the touch. Game time advances only through the
 * field's steps, so damage is read as health after a given number of seconds. The path tests use
 * fixed 0.02 s frames to make each position predictable.
 */
#include "combat/obstacle.h"

#include <gtest/gtest.h>

#include "combat/moving_obstacle.h"
#include "combat_fixture.h"
#include "platform/physics/collision.h"

namespace game {
namespace {

using namespace game::test;

enum class Contact { Trigger, Collision };

// Spikes dealing 10 a tick, touched by the player (100 HP) through either kind of contact.
struct Spikes {
  // The obstacle gets no collider, so physics cannot add contacts of its own and Touch is the sole
  // source of them. The closing step lets the new components start before the first hit.
  explicit Spikes(Contact k) : kind(k) {
    GameObject& o = f.world.CreateGameObject("Spikes");
    obstacle = &o.AddComponent<Obstacle>();
    obstacle->Damage = 10;
    player = &f.MakeCharacter("Player", {0, 0, 0}, Side::Player, 100);
    enemy = &f.MakeCharacter("Enemy", {1, 0, 0}, Side::Enemy, 100);
    f.Step();
  }
  void Touch(Character& who, bool begin) {
    Collider& c = *who.gameObject().GetComponent<Collider>();
    if (kind == Contact::Trigger) {
      begin ? obstacle->OnTriggerEnter(c) : obstacle->OnTriggerExit(c);
      return;
    }
    // Built by hand with just the collider and the object of the touching character filled in.
    Collision collision;
    collision.collider = &c;
    collision.gameObject = &who.gameObject();
    begin ? obstacle->OnCollisionEnter(collision) : obstacle->OnCollisionExit(collision);
  }
  float HP(Character& who) const { return who.GetAbility<AbilityHealth>()->HP(); }

  CombatField f;
  Contact kind;
  Obstacle* obstacle = nullptr;
  Character* player = nullptr;
  Character* enemy = nullptr;
};

class ObstacleContact : public ::testing::TestWithParam<Contact> {};

// Held for 2.5 game seconds the contact ticks at 0, 1 and 2 s; leaving stops it, and coming back
// ticks again at once.
TEST_P(ObstacleContact, TicksAtOnceThenEverySecondAndAgainAtOnceOnReentry) {
  Spikes s(GetParam());
  s.Touch(*s.player, true);
  EXPECT_EQ(s.HP(*s.player), 90);
  s.f.StepSeconds(0.9f);
  EXPECT_EQ(s.HP(*s.player), 90);
  s.f.StepSeconds(0.2f);
  EXPECT_EQ(s.HP(*s.player), 80);
  // The steps add up to 0.9 + 0.2 + 1.4 = 2.5 s, so the ticks at 0, 1 and 2 s leave 100 - 3 * 10 =
  // 70.
  s.f.StepSeconds(1.4f);  // 2.5 s of contact
  EXPECT_EQ(s.HP(*s.player), 70);
  s.Touch(*s.player, false);
  s.f.StepSeconds(2);
  EXPECT_EQ(s.HP(*s.player), 70);
  s.Touch(*s.player, true);
  EXPECT_EQ(s.HP(*s.player), 60);
  s.Touch(*s.player, false);
  // No frame passes between leaving and returning, so this tick cannot depend on a step or on the
  // old one-second wait running out.
  s.Touch(*s.player, true);  // out and straight back in
  EXPECT_EQ(s.HP(*s.player), 50);
}

TEST_P(ObstacleContact, AnEnemyTouchingItTakesNothing) {
  Spikes s(GetParam());
  s.Touch(*s.enemy, true);
  s.f.StepSeconds(2);
  s.Touch(*s.enemy, false);
  EXPECT_EQ(s.HP(*s.enemy), 100);
  EXPECT_FALSE(s.obstacle->_character);
  // The count spans both enter and exit: the collision path logs one line in total, the trigger
  // path none.
  EXPECT_EQ(s.f.tw.log.Count(LogLevel::Info, "Errro"), GetParam() == Contact::Collision ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Kinds, ObstacleContact, ::testing::Values(Contact::Trigger, Contact::Collision),
                         [](const ::testing::TestParamInfo<Contact>& p) {
                           return std::string(p.param == Contact::Trigger ? "Trigger" : "Collision");
                         });

// The contact comes from the physics step too: the player standing in a trigger box.
TEST(Obstacle, ThePhysicsStepDeliversTheTouch) {
  CombatField f;
  Character& player = f.MakeCharacter("Player", {0, 0, 0}, Side::Player, 100);
  GameObject& o = f.world.CreateGameObject("Spikes");
  o.transform().SetPosition({0, 0.5f, 0});
  auto& box = o.AddComponent<BoxCollider>();
  box.size = {1, 1, 1};
  box.isTrigger = true;
  o.AddComponent<Obstacle>().Damage = 25;
  // Ticks near 0 and 1 s fit into 1.5 s, so 100 - 2 * 25 = 50 remains.
  f.StepSeconds(1.5f);
  EXPECT_EQ(player.GetAbility<AbilityHealth>()->HP(), 50);
}

struct MoveCase {
  const char* name;
  float start, finish, placedAt;  // along x
  float speed;
  int frames;     // of 0.02 s
  float at;       // expected x afterwards
  float heading;  // expected x of the target afterwards
};

class MovingObstaclePath : public ::testing::TestWithParam<MoveCase> {};

TEST_P(MovingObstaclePath, TravelsAtItsSpeedAndTurnsWithinHalfAUnitOfAnEnd) {
  const MoveCase& tc = GetParam();
  CombatField f;
  GameObject& a = f.world.CreateGameObject("Start");
  a.transform().SetPosition({tc.start, 0, 0});
  GameObject& b = f.world.CreateGameObject("Finish");
  b.transform().SetPosition({tc.finish, 0, 0});
  GameObject& o = f.world.CreateGameObject("Blade");
  // Kept inactive until both ends and the speed are set, because the ends are read as the blade
  // comes alive.
  o.SetActive(false);
  o.transform().SetPosition({tc.placedAt, 0, 0});
  auto& mover = o.AddComponent<MovingObstacle>();
  mover.startPos = &a;
  mover.finishPos = &b;
  mover.Speed = tc.speed;
  o.SetActive(true);
  b.transform().SetPosition({100, 0, 0});  // read once, when the blade was made
  f.Step(tc.frames, 0.02f);
  // The position sums up to 96 small float steps and needs the looser tolerance; the target is not
  // accumulated.
  EXPECT_NEAR(o.transform().position().x, tc.at, 1e-4f);
  EXPECT_NEAR(mover._target.x, tc.heading, 1e-6f);
}

// At speed 5 a frame covers 0.1. In the second case 95 frames reach 9.5, half a unit from the end,
// and the 96th goes back to 9.4. In the third a step of 1 from 0 is cut off at 0.7, and the turn
// is already made in that frame. In the last the blade ends up swinging between 0.6, where it
// turns back, and 0.5, where both ends are near and the finish wins; an even frame count leaves it
// at 0.5.
INSTANTIATE_TEST_SUITE_P(Cases, MovingObstaclePath,
                         ::testing::Values(MoveCase{"FiveUnitsASecond", 0, 10, 0, 5, 50, 5, 10},
                                           MoveCase{"TurnsBackWithinHalfAUnit", 0, 10, 0, 5, 96, 9.4f, 0},
                                           MoveCase{"StepPastTheEndStopsOnIt", -10, 0.7f, 0, 50, 1, 0.7f, -10},
                                           MoveCase{"WithinHalfOfBothEndsHeadsForTheFinish", 0, 0.6f, 0.3f, 5, 50, 0.5f,
                                                    0.6f}),
                         [](const ::testing::TestParamInfo<MoveCase>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace game
