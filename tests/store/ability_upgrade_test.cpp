// Equipping upgrades: one entry per kind in the equipped list, the look of the model, the teleport
// effect, and when the player save is asked to record the set.

#include "store/ability_upgrade.h"

#include <gtest/gtest.h>

#include "platform/prefs/prefs.h"
#include "store/store_fixture.h"
#include "teleport/teleport_ability.h"

namespace game {
namespace {

using test::TestUpgrades;
using UpgradeData = AbilityUpgrade::UpgradeData;

class AbilityUpgradeTest : public ::testing::Test, public test::StoreFixture {};

// The equipped list as "<kind>:<name>" texts.
std::vector<std::string> Names(const AbilityUpgrade& a) {
  // A sword entry gives 0:TestSword1; an entry with no upgrade gives its kind and none, such as
  // 1:none.
  std::vector<std::string> out;
  for (const UpgradeData& e : a.UpgradesList)
    out.push_back(std::to_string(static_cast<int>(e.Type)) + ":" + (e.Upgrade ? e.Upgrade.name() : "none"));
  return out;
}

struct EquipCase {
  const char* name;
  std::vector<const char*> authored;
  const char* equip;
  std::vector<std::string> after;
};

// A replacement keeps its place in the list, so the other entries do not move. If the authored
// list already holds a kind twice, both entries take the new upgrade: sword 0, skin 0, sword 1
// with sword 3 equipped stays three entries long.
const EquipCase kEquips[] = {
    {"EmptyListAppends", {}, "TestSword1", {"0:TestSword1"}},
    {"NewKindAppendsAtTheEnd", {"TestSword0"}, "TestSkin2", {"0:TestSword0", "1:TestSkin2"}},
    {"SameKindReplacesInPlace",
     {"TestSword0", "TestSkin0", "TestTp0"},
     "TestSkin3",
     {"0:TestSword0", "1:TestSkin3", "2:TestTp0"}},
    {"TwoEntriesOfOneKindAreBothReplaced",
     {"TestSword0", "TestSkin0", "TestSword1"},
     "TestSword3",
     {"0:TestSword3", "1:TestSkin0", "0:TestSword3"}},
};

TEST_F(AbilityUpgradeTest, EquippingKeepsOneEntryPerKindAndChangesTheLook) {
  for (const EquipCase& c : kEquips) {
    SCOPED_TRACE(c.name);
    std::vector<UpgradeData> authored;
    for (const char* n : c.authored) authored.push_back({TestUpgrades::Get(n)->Type, TestUpgrades::Get(n)});
    test::TestCharacter ch = MakeCharacter(c.name, authored);
    tw.Step();
    const AssetRef<Upgrade> equip = TestUpgrades::Get(c.equip);
    // The equip asks for no save, as this test creates no save managers.
    ch.upgrades->SetUpgrade(equip, false);
    EXPECT_EQ(Names(*ch.upgrades), c.after);
    if (equip->Type == TypesUpgrades::Sword) {
      EXPECT_EQ(ch.sword->sharedMesh.get(), static_cast<const UpgradeSword&>(*equip).SwordMesh.get());
    }
    if (equip->Type == TypesUpgrades::Skin) {
      EXPECT_EQ(ch.body->sharedMesh.get(), static_cast<const UpgradeHero&>(*equip).HeroMesh.get());
    }
  }
}

TEST_F(AbilityUpgradeTest, GetUpgradeFindsTheFirstEntryOfAKindOrNone) {
  test::TestCharacter ch = MakeCharacter(
      "Player", {{TypesUpgrades::Skin, TestUpgrades::Skin(1)}, {TypesUpgrades::Skin, TestUpgrades::Skin(2)}});
  ASSERT_NE(ch.upgrades->GetUpgrade(TypesUpgrades::Skin), nullptr);
  EXPECT_EQ(ch.upgrades->GetUpgrade(TypesUpgrades::Skin)->Upgrade.name(), "TestSkin1");
  // A kind that is not equipped gives a null pointer, so callers have to test it before use.
  EXPECT_EQ(ch.upgrades->GetUpgrade(TypesUpgrades::Sword), nullptr);
}

TEST_F(AbilityUpgradeTest, ATeleportEffectGoesToTheTeleportAbilityAndADollWithoutOneKeepsItsLook) {
  GameObject& effect = tw.world.CreateGameObject("Effect");
  // The registry hands out const definitions, and this one is shared by the whole test program, so
  // the effect set here must be cleared at the end; otherwise a later test would find a reference
  // into a world that is gone.
  auto& tp = const_cast<UpgradeTp&>(static_cast<const UpgradeTp&>(*TestUpgrades::Tp(1)));
  tp.TpEffectPref = &effect;
  TeleportAbility* teleport = nullptr;
  // The callback runs before Character is added, so the unit finds the teleport ability when it
  // collects its abilities.
  test::TestCharacter player = MakeCharacter("Player", {}, [&](GameObject& root) {
    teleport = &root.AddComponent<TeleportAbility>();
    teleport->SetEnabled(false);  // no aiming in this test
  });
  test::TestCharacter doll = MakeCharacter("Doll", {{TypesUpgrades::Sword, TestUpgrades::Sword(0)}});
  doll.visual->SetVisual(*TestUpgrades::Sword(2));
  tw.log.Clear();

  player.upgrades->SetUpgrade(TestUpgrades::Tp(1), false);
  EXPECT_EQ(teleport->TeleportFX.get(), &effect);

  // A teleport upgrade has no mesh to show: the doll keeps sword 2 from above, its body stays
  // without a mesh, and the absent teleport ability is not an error.
  doll.visual->SetVisual(*TestUpgrades::Tp(1));
  EXPECT_EQ(doll.sword->sharedMesh.get(), TestUpgrades::SwordMesh(2));
  EXPECT_FALSE(doll.body->sharedMesh);
  EXPECT_EQ(tw.log.Count(LogLevel::Error), 0);
  tp.TpEffectPref = nullptr;
}

TEST_F(AbilityUpgradeTest, OnlyAnEquipWithNeedSaveRewritesThePlayerRecord) {
  test::TestCharacter player = MakeCharacter("Player", {{TypesUpgrades::Sword, TestUpgrades::Sword(0)}});
  MakeManagers(player.unit);
  // Gives PlayerSave time to start and the flush time to store the starting set, which the
  // comparisons below need.
  tw.Step(2);
  const std::string key = SaveManager::KeyOf<PlayerSave::PlayerSaveData>();
  const std::string stored = Prefs::GetString(key);
  ASSERT_NE(stored.find("TestSword0"), std::string::npos);

  player.upgrades->SetUpgrade(TestUpgrades::Sword(1), false);
  EXPECT_FALSE(SaveManager::Instance->GetSave<PlayerSave::PlayerSaveData>().NeedSave);
  tw.Step();
  EXPECT_EQ(Prefs::GetString(key), stored);

  player.upgrades->SetUpgrade(TestUpgrades::Skin(1), true);
  EXPECT_TRUE(SaveManager::Instance->GetSave<PlayerSave::PlayerSaveData>().NeedSave);
  tw.Step();
  const std::string rewritten = Prefs::GetString(key);
  // TestSword1 was equipped without a save request, yet it is stored now: a request records the
  // whole equipped list, not just the upgrade that caused it.
  EXPECT_NE(rewritten.find("TestSword1"), std::string::npos);
  EXPECT_NE(rewritten.find("TestSkin1"), std::string::npos);
}

}  // namespace
}  // namespace game
