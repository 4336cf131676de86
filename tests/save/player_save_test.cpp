// The player and store saves: the first start records the authored equipment, later starts equip
// what was recorded by asset name, a name that no definition has is skipped, and the store record
// lists each bought name once.

#include "save/player_save.h"

#include <gtest/gtest.h>

#include "platform/prefs/prefs.h"
#include "save/store_save.h"
#include "store/store_fixture.h"

namespace game {
namespace {

using test::TestUpgrades;
using PlayerSaveData = PlayerSave::PlayerSaveData;
using SaveUnlockedCells = StoreSave::SaveUnlockedCells;

// Spelled out instead of asked of SaveManager, so a change in how the key is formed fails these
// tests; records stored earlier would no longer be found under a new key.
const std::string kPlayerKey = "save_PlayerSave+PlayerSaveData";

// The stored text of a player record with these (kind, name) entries.
std::string PlayerText(const std::vector<std::pair<int, std::string>>& entries) {
  // The result is compared with the stored text character for character, so spaces and line breaks
  // count. An empty list closes on its own line as "[],", and a comma goes before each entry but
  // the first. Names are not escaped, so they must hold no quotes or backslashes.
  std::string text = "{\n  \"SaveUpgrades\": [";
  for (std::size_t i = 0; i < entries.size(); ++i)
    text += std::string(i ? "," : "") + "\n    {\n      \"Type\": " + std::to_string(entries[i].first) +
            ",\n      \"UpgradeName\": \"" + entries[i].second + "\"\n    }";
  text += entries.empty() ? "]," : "\n  ],";
  return text + "\n  \"NeedSave\": false\n}";
}

class PlayerSaveTest : public ::testing::Test, public test::StoreFixture {
 protected:
  // The character comes first because the managers are given its unit. Nothing is read or recorded
  // until the test steps the world, so a stored record has to be in Prefs before that.
  test::TestCharacter Start(std::vector<AbilityUpgrade::UpgradeData> authored) {
    test::TestCharacter player = MakeCharacter("Player", std::move(authored));
    MakeManagers(player.unit);
    return player;
  }
  static std::vector<AbilityUpgrade::UpgradeData> Authored() {
    // Each kind has a different index, so an upgrade that lands in the wrong place shows up in the
    // names and meshes.
    return {{TypesUpgrades::Sword, TestUpgrades::Sword(1)},
            {TypesUpgrades::Skin, TestUpgrades::Skin(2)},
            {TypesUpgrades::Tp, TestUpgrades::Tp(0)}};
  }
};

TEST_F(PlayerSaveTest, FirstStartRecordsTheAuthoredSetInOrderAndStoresItWithTheFrame) {
  test::TestCharacter player = Start(Authored());
  EXPECT_FALSE(Prefs::HasKey(kPlayerKey));
  tw.Step();
  EXPECT_TRUE(SaveManager::Instance->HasSave<PlayerSaveData>());
  EXPECT_EQ(Prefs::GetString(kPlayerKey), PlayerText({{0, "TestSword1"}, {1, "TestSkin2"}, {2, "TestTp0"}}));
  EXPECT_EQ(player.sword->sharedMesh.get(), TestUpgrades::SwordMesh(1));
  EXPECT_EQ(player.body->sharedMesh.get(), TestUpgrades::SkinMesh(2));
  // The behaviour points at the save manager's own record, not at a copy, so changes made through
  // either are the same.
  EXPECT_EQ(PlayerSave::Instance->_save, &SaveManager::Instance->GetSave<PlayerSaveData>());
}

struct LoadCase {
  const char* name;
  std::vector<std::pair<int, std::string>> stored;
  std::vector<std::string> equipped;  // UpgradesList after the start, by name
  int errors;                         // error entries besides the logged stored text
  int swordShown;                     // index of the test sword whose mesh is shown; -1: none
};

void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.name; }

// A recorded upgrade takes the place of the authored one of its kind, and kinds without a record
// keep theirs. With sword 3 and skin 0 recorded over sword 1, skin 2 and tp 0, the list becomes
// sword 3, skin 0, tp 0.
const LoadCase kLoads[] = {
    {"RecordedSetReplacesTheAuthoredOne",
     {{0, "TestSword3"}, {1, "TestSkin0"}},
     {"TestSword3", "TestSkin0", "TestTp0"},
     0,
     3},
    {"OneKindTwiceLaterEntryWins",
     {{0, "TestSword2"}, {0, "TestSword0"}},
     {"TestSword0", "TestSkin2", "TestTp0"},
     0,
     0},
    // The definition decides where an upgrade goes, not the stored kind.
    {"StoredKindIsNotRead", {{1, "TestSword2"}}, {"TestSword2", "TestSkin2", "TestTp0"}, 0, 2},
    {"UnknownNameIsSkippedTheRestEquipped",
     {{0, "RetiredSword"}, {1, "TestSkin3"}},
     {"TestSword1", "TestSkin3", "TestTp0"},
     1,
     -1},
    {"LetterCaseMatters", {{0, "testsword2"}}, {"TestSword1", "TestSkin2", "TestTp0"}, 1, -1},
    // Authored entries keep the look the model was authored with.
    {"EmptyRecordKeepsTheAuthoredSet", {}, {"TestSword1", "TestSkin2", "TestTp0"}, 0, -1},
};

class PlayerSaveLoadTest : public PlayerSaveTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(PlayerSaveLoadTest, LaterStartsEquipTheRecordedNamesAndNeverRewriteTheRecord) {
  const LoadCase& c = GetParam();
  const std::string stored = PlayerText(c.stored);
  Prefs::SetString(kPlayerKey, stored);
  test::TestCharacter player = Start(Authored());
  // More than one frame, so that a record written late would also be caught by the last check.
  tw.Step(3);
  std::vector<std::string> equipped;
  for (const auto& e : player.upgrades->UpgradesList) equipped.push_back(e.Upgrade.name());
  EXPECT_EQ(equipped, c.equipped);
  // Where no sword came from the record, the mesh stays null although the list holds the authored
  // sword. A first start differs: there the authored sword's mesh is shown.
  EXPECT_EQ(player.sword->sharedMesh.get(), c.swordShown < 0 ? nullptr : TestUpgrades::SwordMesh(c.swordShown));
  // The stored text is logged once when read; anything else at error level is a skipped name.
  EXPECT_EQ(tw.log.Count(LogLevel::Error) - 1, c.errors);
  for (const auto& [kind, name] : c.stored) {
    // Only names without a definition have to appear in the log.
    if (!TestUpgrades::Get(name)) {
      EXPECT_TRUE(tw.log.Contains("\"" + name + "\" matches no upgrade")) << name;
    }
  }
  EXPECT_EQ(Prefs::GetString(kPlayerKey), stored);
}

INSTANTIATE_TEST_SUITE_P(Records, PlayerSaveLoadTest, ::testing::ValuesIn(kLoads),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(PlayerSaveTest, AnEquipRebuildsTheWholeRecordInListOrderAndKeepsNoSkippedName) {
  Prefs::SetString(kPlayerKey, PlayerText({{2, "TestTp1"}, {0, "RetiredSword"}}));
  // The list begins as sword 0. The record adds tp 1 and its unknown sword is skipped; then skin 1
  // goes to the end and sword 2 takes the first place from sword 0. The stored order is therefore
  // sword, tp, skin.
  test::TestCharacter player = Start({{TypesUpgrades::Sword, TestUpgrades::Sword(0)}});
  tw.Step();
  player.upgrades->SetUpgrade(TestUpgrades::Skin(1), true);
  player.upgrades->SetUpgrade(TestUpgrades::Sword(2), true);
  tw.Step();
  EXPECT_EQ(Prefs::GetString(kPlayerKey), PlayerText({{0, "TestSword2"}, {2, "TestTp1"}, {1, "TestSkin1"}}));
}

// ---------------------------------------------------------------- the store record

class StoreSaveTest : public ::testing::Test, public test::StoreFixture {
 protected:
  StoreSaveTest() { MakeManagers(nullptr); }
  // Looks the record up in the save manager on each call, so the checks see its present state.
  SaveUnlockedCells& Record() { return SaveManager::Instance->GetSave<SaveUnlockedCells>(); }
};

TEST_F(StoreSaveTest, EachBoughtNameIsRecordedOnceInOrderAndOnlyANewOneFlagsTheRecord) {
  StoreSave& save = *StoreSave::Instance;
  save.AddToSave("TestSword1");
  save.AddToSave("TestSkin0");
  // Storing the record clears its flag, so a flag seen after this step must come from a later
  // call.
  tw.Step();
  EXPECT_FALSE(Record().NeedSave);
  // A name that is already there changes nothing, so no new write is asked for.
  save.AddToSave("TestSword1");
  EXPECT_FALSE(Record().NeedSave);
  EXPECT_EQ(Record().NameCells, (std::vector<std::string>{"TestSword1", "TestSkin0"}));
  // Differs from the first name in letter case alone, and so counts as a new one.
  save.AddToSave("testsword1");
  EXPECT_TRUE(Record().NeedSave);
  EXPECT_EQ(save._save, &Record());
  tw.Step();
  // The flag was true just before the step, yet the text holds false: it is cleared before the
  // record is turned into text.
  EXPECT_EQ(Prefs::GetString(SaveManager::KeyOf<SaveUnlockedCells>()),
            "{\n  \"NameCells\": [\n    \"TestSword1\",\n    \"TestSkin0\",\n    \"testsword1\"\n  ],\n"
            "  \"NeedSave\": false\n}");
}

TEST_F(StoreSaveTest, CheckSaveComparesNamesExactly) {
  StoreSave& save = *StoreSave::Instance;
  EXPECT_FALSE(save.CheckSave("TestSword1"));
  save.AddToSave("TestSword1");
  EXPECT_TRUE(save.CheckSave("TestSword1"));
  EXPECT_FALSE(save.CheckSave("testSword1"));
  // A trailing space is enough to make another name.
  EXPECT_FALSE(save.CheckSave("TestSword1 "));
  EXPECT_FALSE(save.CheckSave(""));
}

TEST_F(StoreSaveTest, ASecondSaveBehaviourRemovesItsObject) {
  GameObject& second = tw.world.CreateGameObject("Second");
  second.AddComponent<PlayerSave>();
  second.AddComponent<StoreSave>();
  // The step destroys the object, so the plain reference must not be used after it. This one turns
  // false instead and can still be tested.
  const Ref<GameObject> secondRef(&second);
  tw.Step();
  EXPECT_FALSE(secondRef);
  EXPECT_TRUE(StoreSave::Instance);
  // Both instances still belong to the first object, so the newcomer gave way without replacing
  // them.
  EXPECT_EQ(StoreSave::Instance->gameObject().name(), "Saves");
  EXPECT_EQ(PlayerSave::Instance->gameObject().name(), "Saves");
}

}  // namespace
}  // namespace game
