#include <gtest/gtest.h>

#include <vector>

#include "combat_fixture.h"
#include "fx/color_changer.h"
#include "platform/scene/instance_pool.h"
#include "store/ability_upgrade.h"

namespace game {
namespace {

using namespace game::test;

struct DamageCase {
  const char* name;
  std::vector<float> hits;  // dealt in one frame, in order
  float hp;                 // expected afterwards (of 100)
  int flashes;              // hits that started the flash
};

class HealthDamage : public ::testing::TestWithParam<DamageCase> {};

// The flash counts as started when its countdown is reset to its duration.
TEST_P(HealthDamage, SubtractsFlashesAndTreatsZeroAsDead) {
  const DamageCase& tc = GetParam();
  CombatField f;
  ColorChanger* flash = nullptr;
  Character& c = f.MakeCharacter("Dummy", {0, 0, 0}, Side::Neutral, 100,
                                 [&](GameObject& o) { flash = &o.CreateChild("Flash").AddComponent<ColorChanger>(); });
  auto& health = *c.GetAbility<AbilityHealth>();
  health.ColorChanger = flash;
  f.Step();
  ASSERT_EQ(health.HP(), 100);
  int flashes = 0;
  for (float hit : tc.hits) {
    flash->timeChange = -1;
    flash->itsTimetoChange = false;
    health.GiveDamage(hit);
    if (flash->itsTimetoChange && flash->timeChange == flash->time) ++flashes;
  }
  EXPECT_EQ(health.HP(), tc.hp);
  EXPECT_EQ(flashes, tc.flashes);
}

INSTANTIATE_TEST_SUITE_P(Cases, HealthDamage,
                         ::testing::Values(DamageCase{"ExactKill", {100}, 0, 1}, DamageCase{"Overkill", {250}, 0, 1},
                                           DamageCase{"SecondHitInTheSameFrameAfterDeath", {60, 40, 30}, 0, 2},
                                           DamageCase{"ZeroDamageFlashesOnly", {0}, 100, 1},
                                           DamageCase{"NegativeDamageHealsAboveMax", {-30}, 130, 1},
                                           DamageCase{"TwoWounds", {30, 25}, 45, 2}),
                         [](const ::testing::TestParamInfo<DamageCase>& p) { return std::string(p.param.name); });

TEST(Health, WithoutAFlashTakesDamageAllTheSame) {
  CombatField f;
  auto& health = *f.MakeCharacter("Dummy", {0, 0, 0}, Side::Neutral, 50).GetAbility<AbilityHealth>();
  f.Step();
  health.GiveDamage(20);
  EXPECT_EQ(health.HP(), 30);
}

// Notes the kills counted at the moment its object goes off.
class KillWitness : public Behaviour {
 public:
  void OnDisable() override { killsWhenOff = LevelManager::Instance->_enemyKilled; }
  int killsWhenOff = -1;
};

struct EnemyDeathCase {
  const char* name;
  bool animated;
};

class EnemyDeath : public ::testing::TestWithParam<EnemyDeathCase> {};

// The kill is counted while the enemy still stands; it then goes off, and with an animation
// ability a body lies where it stood, under the level's root.
TEST_P(EnemyDeath, CountsTheKillThenGoesOffAndLeavesABodyWhenAnimated) {
  CombatField f;
  KillWitness* witness = nullptr;
  Character& enemy = f.MakeCharacter("Enemy", {2, 0, 3}, Side::Enemy, 30, [&](GameObject& o) {
    witness = &o.AddComponent<KillWitness>();
    if (GetParam().animated) f.AddAnimation(o);
  });
  enemy.Ragdoll = &f.RagdollTemplate();
  enemy.transform().SetEulerAngles({0, 30, 0});
  f.Step();
  const std::size_t levelChildren = f.level->transform().childCount();

  enemy.GetAbility<AbilityHealth>()->GiveDamage(30);

  EXPECT_EQ(witness->killsWhenOff, 1);
  EXPECT_FALSE(enemy.gameObject().activeSelf());
  EXPECT_EQ(f.manager->_enemyKilled, 1);
  if (!GetParam().animated) {
    EXPECT_EQ(f.level->transform().childCount(), levelChildren);
    return;
  }
  ASSERT_EQ(f.level->transform().childCount(), levelChildren + 1);
  Transform& body = f.level->transform().GetChild(static_cast<int>(levelChildren));
  EXPECT_NE(body.gameObject().GetComponent<game::Ragdoll>(), nullptr);
  EXPECT_TRUE(body.gameObject().activeInHierarchy());
  EXPECT_NEAR(math::Distance(body.position(), {2, 0, 3}), 0, 1e-5f);
  EXPECT_NEAR(body.eulerAngles().y, 30, 1e-3f);
  // A level unload takes the body with it.
  const Ref<GameObject> handle(&body.gameObject());
  Destroy(f.level->gameObject());
  f.Step();
  EXPECT_FALSE(handle);
}

INSTANTIATE_TEST_SUITE_P(Cases, EnemyDeath,
                         ::testing::Values(EnemyDeathCase{"WithAnimation", true},
                                           EnemyDeathCase{"WithoutAnimation", false}),
                         [](const ::testing::TestParamInfo<EnemyDeathCase>& p) { return std::string(p.param.name); });

struct PlayerDeathCase {
  const char* name;
  bool upgrades;  // carries the upgrades ability
  bool heroSkin;  // with a skin entry holding a hero skin
};

class PlayerDeath : public ::testing::TestWithParam<PlayerDeathCase> {};

// The player's death loses the level and hides the body; a ragdoll body lies at the player's
// place with its template's turn, wearing the equipped skin — or, without one, its template's
// mesh — and the next revive hands it back.
TEST_P(PlayerDeath, LeavesABodyWearingTheSkinAndReviveHandsItBack) {
  const PlayerDeathCase& tc = GetParam();
  CombatField f;
  UpgradeHero skin;
  skin.HeroMesh = AssetRef<Mesh>(&f.skinMesh, "SkinMesh");
  UpgradeSword sword;
  GameObject* visual = nullptr;
  AbilityAttackMelee* melee = nullptr;
  Character& player = f.MakeCharacter("Player", {4, 0, -1}, Side::Player, 20, [&](GameObject& o) {
    visual = &o.CreateChild("Visual");
    melee = &CombatField::AddSword(o, "Enemy");
    if (!tc.upgrades) return;
    auto& upgrades = o.AddComponent<AbilityUpgrade>();
    AbilityUpgrade::UpgradeData entry;
    entry.Type = TypesUpgrades::Skin;
    if (tc.heroSkin)
      entry.Upgrade = AssetRef<Upgrade>(&skin, "SkinTest");
    else
      entry.Upgrade = AssetRef<Upgrade>(&sword, "NotASkin");
    upgrades.UpgradesList.push_back(entry);
  });
  player.Ragdoll = &f.RagdollTemplate();
  auto& health = *player.GetAbility<AbilityHealth>();
  health.Visual = visual;
  f.manager->Player = &player;
  f.Step();

  health.GiveDamage(25);

  EXPECT_EQ(health.HP(), 0);
  EXPECT_TRUE(player.GetAbility<TeleportAbility>()->Pause);  // the level is lost
  EXPECT_FALSE(visual->activeSelf());
  GameObject* body = health._ragdollHandler.get();
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(body->transform().parent(), &f.instancePool->transform());
  EXPECT_NEAR(math::Distance(body->transform().position(), {4, 0, -1}), 0, 1e-5f);
  EXPECT_NEAR(body->transform().eulerAngles().y, 90, 1e-3f);
  const Mesh* worn = body->GetComponent<game::Ragdoll>()->Mesh->sharedMesh.get();
  EXPECT_EQ(worn, tc.heroSkin ? &f.skinMesh : &f.templateMesh);

  melee->isCD = true;
  health.Revive();
  EXPECT_EQ(health.HP(), 20);
  EXPECT_TRUE(visual->activeSelf());
  EXPECT_FALSE(body->activeSelf());
  EXPECT_EQ(body->transform().parent(), nullptr);
  EXPECT_EQ(health._ragdollHandler.get(), body);  // kept: a later revive hands it back again
  EXPECT_TRUE(melee->isCD);                       // cleared a moment later, not at once
  f.Step();
  EXPECT_FALSE(melee->isCD);
  health.Revive();
  f.Step();
  EXPECT_EQ(f.tw.log.Count(LogLevel::Exception), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, PlayerDeath,
                         ::testing::Values(PlayerDeathCase{"HeroSkin", true, true},
                                           PlayerDeathCase{"SkinEntryNotAHero", true, false},
                                           PlayerDeathCase{"NoUpgrades", false, false}),
                         [](const ::testing::TestParamInfo<PlayerDeathCase>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace game
