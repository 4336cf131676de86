#include <gtest/gtest.h>

#include "combat/throw_telegraph.h"
#include "combat_fixture.h"

namespace game {
namespace {

using namespace game::test;
using ObjectPool::Gun::BulletObjectPoolOptimized;
using ObjectPool::Gun::HitObjectPool;

// A thrower at the origin facing +Z, a player 4 units ahead, and both pools.
struct Range {
  explicit Range(float ballSpeed = 1) : ball(CombatField::BallTemplate(ballSpeed)) {
    bullets = &f.MakePool<BulletObjectPoolOptimized, Bullet>("BulletPool", &BulletObjectPoolOptimized::bulletTemplate,
                                                             *ball->GetComponent<Bullet>());
    hits = &f.MakePool<HitObjectPool, HitEffect>("HitPool", &HitObjectPool::vfxTemplate,
                                                 *effect->GetComponent<HitEffect>());
    Character& t = f.MakeCharacter("Thrower", {0, 0, 0}, Side::Enemy, 100, [&](GameObject& o) {
      ranged = &o.AddComponent<AbilityBulletAttack>();
      ranged->_layerAIEnemy = LayerSet::Of({"Player"});
      ranged->_update = true;
      ranged->_visual = &o;
      GameObject& point = o.CreateChild("ThrowPoint");
      point.transform().SetLocalPosition({0, 1, 0.8f});
      ranged->_creationPoint = &point;
      sphere = &o.CreateChild("Charge");
      sphere->SetActive(false);
      ranged->_sphere = sphere;
      ranged->_range = 9;
      ranged->_damage = 15;
      animate = &f.AddAnimation(o);
    });
    thrower = &t;
    player = &f.MakeCharacter("Player", {0, 0, 4}, Side::Player, 100);
  }
  float PlayerHP() const { return player->GetAbility<AbilityHealth>()->HP(); }

  CombatField f;
  std::unique_ptr<GameObject> ball;
  std::unique_ptr<GameObject> effect = CombatField::EffectTemplate(true);
  BulletObjectPoolOptimized* bullets = nullptr;
  HitObjectPool* hits = nullptr;
  Character* thrower = nullptr;
  Character* player = nullptr;
  AbilityBulletAttack* ranged = nullptr;
  AbilityAnimate* animate = nullptr;
  GameObject* sphere = nullptr;
};

TEST(WaterBall, BeforeThePlayersFirstAimTheThrowerHoldsStill) {
  Range r;
  r.f.manager->StartLevel = false;
  r.player->transform().SetPosition({4, 0, 0});
  r.f.Step(120);
  EXPECT_FALSE(r.ranged->currentTarget);
  EXPECT_FALSE(r.ranged->isCD);
  EXPECT_FALSE(r.sphere->activeSelf());
  EXPECT_NEAR(r.thrower->transform().eulerAngles().y, 0, 1e-4f);
}

// The visual eases by _rotationSpeed × 0.25 × the frame's time (0.01 for 2 and 0.02 s) and
// only turns about the vertical.
TEST(WaterBall, TheVisualEasesTowardTheTargetAboutTheVerticalOnly) {
  Range r;
  r.ranged->_rotationSpeed = 2;
  r.player->transform().SetPosition({4, 3, 0});  // to the right and above
  r.f.Step(1, 0.02f);
  const Quat look = math::LookRotation(Vec3(4, 3, 0) - Vec3(0, 0, 0), math::kUp);
  const Vec3 expected = math::EulerAngles(math::Lerp(math::Identity(), look, 0.01f));
  const Vec3 got = r.thrower->transform().eulerAngles();
  EXPECT_NEAR(got.y, expected.y, 1e-3f);
  EXPECT_NEAR(got.x, 0, 1e-4f);
  EXPECT_NEAR(got.z, 0, 1e-4f);
  EXPECT_GT(got.y, 0.5f);
}

// Charging shows the sphere for the charge time, then the attack plays; a target gone by the throw
// event sends the ball straight back to the pool, so throwing never runs dry.
TEST(WaterBall, ATargetGoneByTheThrowGivesTheBallBack) {
  Range r;
  r.f.Step();
  ASSERT_TRUE(r.ranged->isCD);
  EXPECT_TRUE(r.sphere->activeSelf());
  r.player->transform().SetPosition({30, 0, 0});  // leaves during the charge
  r.f.StepSeconds(1.7f);
  EXPECT_FALSE(r.sphere->activeSelf());
  EXPECT_EQ(r.animate->animator->currentState(), "Attack");
  for (int i = 0; i < 150; ++i) {
    r.ranged->CreateBullet();
    ASSERT_EQ(r.bullets->firstAvailable.get(), r.ranged->waterBall.get()) << i;
    ASSERT_FALSE(r.ranged->waterBall->gameObject().activeSelf());
  }
  EXPECT_EQ(r.bullets->bullets.size(), 20u);
  r.player->transform().SetPosition({0, 0, 4});
  r.f.Step();
  r.ranged->CreateBullet();
  EXPECT_TRUE(r.ranged->waterBall->gameObject().activeSelf()) << "still throws";
}

TEST(WaterBall, AHitDamagesTheCharacterComesBackAndSplashesWhereItStopped) {
  Range r;
  r.f.Step();
  r.ranged->CreateBullet();
  Bullet& ball = *r.ranged->waterBall;
  ASSERT_TRUE(ball.gameObject().activeSelf());
  EXPECT_NEAR(math::Distance(ball.transform().position(), {0, 1, 0.8f}), 0, 1e-4f);
  EXPECT_GT(ball.transform().forward().z, 0.9f);
  for (int i = 0; i < 60 && ball.gameObject().activeSelf(); ++i) r.f.Step();
  EXPECT_EQ(r.PlayerHP(), 85);
  EXPECT_EQ(r.f.tw.log.Count(LogLevel::Info, "Reg"), 1);
  EXPECT_FALSE(ball.gameObject().activeSelf());
  EXPECT_EQ(r.bullets->firstAvailable.get(), &ball);
  HitEffect* splash = r.hits->vfx.front().get();
  EXPECT_TRUE(splash->gameObject().activeSelf());
  EXPECT_NEAR(math::Distance(splash->transform().position(), ball.transform().position()), 0, 1e-4f);
}

struct MissCase {
  const char* name;
  bool wallInTheWay;  // a collider without a Character on the path
};

class WaterBallMiss : public ::testing::TestWithParam<MissCase> {};

// A ball that touches no character flies on to 10 units beyond its target and 0.5 up, then comes
// back and splashes there, without damage.
TEST_P(WaterBallMiss, FliesOnToTenBeyondAndHalfUpThenComesBack) {
  Range r(0.5f);
  r.f.Step();
  GameObject& mark = r.f.world.CreateGameObject("Mark");  // a target without a body
  mark.transform().SetPosition({0, 1, 3});
  if (GetParam().wallInTheWay) {
    GameObject& wall = r.f.world.CreateGameObject("Wall");
    wall.transform().SetPosition({0, 1, 6});
    wall.AddComponent<BoxCollider>().size = {3, 3, 0.5f};
  }
  r.player->gameObject().SetActive(false);
  r.ranged->waterBall = r.ranged->GetABullet();
  r.ranged->ThrowWaterBall(mark.transform(), 15);
  Bullet& ball = *r.ranged->waterBall;
  const Vec3 end = Vec3(0, 1, 3) + ball.transform().forward() * 10.0f + Vec3(0, 0.5f, 0);
  r.f.StepSeconds(1);
  ASSERT_TRUE(ball.gameObject().activeSelf()) << "halfway";
  for (int i = 0; i < 120 && ball.gameObject().activeSelf(); ++i) r.f.Step();
  EXPECT_FALSE(ball.gameObject().activeSelf());
  EXPECT_LT(math::Distance(ball.transform().position(), end), 0.4f + 1e-4f);
  EXPECT_EQ(r.bullets->firstAvailable.get(), &ball);
  EXPECT_TRUE(r.hits->vfx.front()->gameObject().activeSelf());
  EXPECT_EQ(r.f.tw.log.Count(LogLevel::Info, "Reg"), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, WaterBallMiss,
                         ::testing::Values(MissCase{"OpenAir", false}, MissCase{"ThroughAWall", true}),
                         [](const ::testing::TestParamInfo<MissCase>& p) { return std::string(p.param.name); });

TEST(WaterBall, AtSpeedZeroItHangsWhereItWasThrown) {
  Range r(0);
  r.f.Step();
  r.player->transform().SetPosition({0, 0, 8});
  r.f.Step();
  r.ranged->CreateBullet();
  Bullet& ball = *r.ranged->waterBall;
  const Vec3 at = ball.transform().position();
  r.f.StepSeconds(2);
  EXPECT_TRUE(ball.gameObject().activeSelf());
  EXPECT_NEAR(math::Distance(ball.transform().position(), at), 0, 1e-5f);
}

// The charge shows where the ball will go: a reticle on the target that follows it and closes in as
// the charge fills, and a line from the thrower to it. Once the ball is thrown the reticle stays on
// the spot it was thrown at, even after the target hops away, and goes when the ball is gone.
TEST(WaterBall, TheChargeMarksWhereTheBallWillGo) {
  Range r;
  ThrowTelegraph& telegraph = r.thrower->gameObject().AddComponent<ThrowTelegraph>();
  telegraph.Mark = &r.thrower->gameObject().CreateChild("Mark");
  telegraph.Line = &r.thrower->gameObject().CreateChild("Line").AddComponent<LineRenderer>();
  auto flat = [](Vec3 p) { return Vec2(p.x, p.z); };
  r.f.Step();
  ASSERT_TRUE(r.ranged->ThrowPending());
  ASSERT_TRUE(telegraph.showing());
  EXPECT_LT(glm::distance(flat(telegraph.markPosition()), Vec2(0, 4)), 1e-3f);
  const float wide = telegraph.Mark->transform().localScale().x;
  EXPECT_NEAR(wide, telegraph.StartScale, 0.05f);
  ASSERT_TRUE(telegraph.Line->enabled());
  EXPECT_LT(glm::distance(flat(telegraph.Line->GetPosition(0)), Vec2(0, 0)), 1e-3f);
  EXPECT_LT(glm::distance(flat(telegraph.Line->GetPosition(1)), Vec2(0, 4)), 1e-3f);

  r.player->transform().SetPosition({2, 0, 4});  // moves during the charge: the mark follows
  r.f.StepSeconds(0.8f);
  EXPECT_LT(glm::distance(flat(telegraph.markPosition()), Vec2(2, 4)), 1e-3f);
  const float closing = telegraph.Mark->transform().localScale().x;
  EXPECT_LT(closing, wide);
  EXPECT_GT(closing, 1);
  r.f.StepSeconds(1.0f);  // the charge is over; the attack plays up to its throw
  EXPECT_TRUE(telegraph.showing());
  EXPECT_NEAR(telegraph.Mark->transform().localScale().x, 1, 1e-3f);

  r.ranged->CreateBullet();                       // the throw event
  r.player->transform().SetPosition({-3, 0, 4});  // hops away as the ball leaves
  r.f.Step(10);
  ASSERT_TRUE(r.ranged->waterBall->gameObject().activeSelf());
  EXPECT_TRUE(telegraph.showing());
  EXPECT_LT(glm::distance(flat(telegraph.markPosition()), Vec2(2, 4)), 1e-3f) << "the thrown-at spot";
  for (int i = 0; i < 240 && r.ranged->waterBall->gameObject().activeSelf(); ++i) r.f.Step();
  r.f.Step();
  EXPECT_FALSE(telegraph.showing());
  EXPECT_FALSE(telegraph.Line->enabled());
}

}  // namespace
}  // namespace game
