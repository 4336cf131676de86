/*
 * Tests how save records move between memory and the preference store: created on first lookup,
 * written as indented JSON at the end of a frame, read back, cleared, and replaced when the stored
 * text cannot be read. A test gets a record by reference from GetSave, changes it, raises NeedSave
 * and calls tw.Step(), whose end-of-frame flush does the writing. Two suites run over tables, one
 * of exact texts and one of unreadable ones.
 */
#include "save/save_manager.h"

#include <gtest/gtest.h>

#include "save/player_save.h"
#include "save/save_fixture.h"
#include "save/store_save.h"
#include "support/case_names.h"

namespace game {
namespace {

using PlayerSaveData = PlayerSave::PlayerSaveData;
using SaveUnlockedCells = StoreSave::SaveUnlockedCells;

const std::string kPlayerKey = "save_PlayerSave+PlayerSaveData";
const std::string kCellsKey = "save_StoreSave+SaveUnlockedCells";

class SaveManagerTest : public ::testing::Test, public test::SaveFixture {
 protected:
  SaveManagerTest() { manager = &tw.world.CreateGameObject("Saves").AddComponent<SaveManager>(); }
  SaveManager* manager;
};

// ---------------------------------------------------------------- the stored text

struct TextCase {
  const char* name;
  // Must be a lambda without captures to convert to a function pointer. It need not set NeedSave,
  // because the GetSave call creates the record already flagged.
  void (*fill)(SaveManager&);
  std::string key;
  std::string text;
};
void PrintTo(const TextCase& c, std::ostream* os) { *os << test::CaseLabel(c); }

const TextCase kTexts[] = {
    {"PlayerEmpty", [](SaveManager& m) { m.GetSave<PlayerSaveData>(); }, kPlayerKey,
     "{\n  \"SaveUpgrades\": [],\n  \"NeedSave\": false\n}"},
    {"PlayerEntries",
     [](SaveManager& m) {
       auto& r = m.GetSave<PlayerSaveData>();
       r.SaveUpgrades = {{TypesUpgrades::Sword, "Katana \"Blue\""},
                         {TypesUpgrades::Skin, "C:\\skins\\n\tab\x01\x1f"},
                         {TypesUpgrades::Tp, "Éclair ß 雷"}};
     },
     kPlayerKey,
     "{\n"
     "  \"SaveUpgrades\": [\n"
     "    {\n"
     "      \"Type\": 0,\n"
     "      \"UpgradeName\": \"Katana \\\"Blue\\\"\"\n"
     "    },\n"
     "    {\n"
     "      \"Type\": 1,\n"
     "      \"UpgradeName\": \"C:\\\\skins\\\\n\\tab\\u0001\\u001f\"\n"
     "    },\n"
     "    {\n"
     "      \"Type\": 2,\n"
     "      \"UpgradeName\": \"Éclair ß 雷\"\n"
     "    }\n"
     "  ],\n"
     "  \"NeedSave\": false\n"
     "}"},
    {"CellsEmpty", [](SaveManager& m) { m.GetSave<SaveUnlockedCells>(); }, kCellsKey,
     "{\n  \"NameCells\": [],\n  \"NeedSave\": false\n}"},
    {"CellsNames",
     [](SaveManager& m) {
       m.GetSave<SaveUnlockedCells>().NameCells = {"Sword_2", "a\"b\\c\nd", "Épée"};
     },
     kCellsKey,
     "{\n"
     "  \"NameCells\": [\n"
     "    \"Sword_2\",\n"
     "    \"a\\\"b\\\\c\\nd\",\n"
     "    \"Épée\"\n"
     "  ],\n"
     "  \"NeedSave\": false\n"
     "}"},
};

class StoredText : public SaveManagerTest, public ::testing::WithParamInterface<TextCase> {};

TEST_P(StoredText, IsExactlyTheIndentedJsonAndReadsBack) {
  GetParam().fill(*manager);
  tw.Step();
  // The text holds NeedSave false although the record was flagged when the flush began, so a
  // record read from it does not start out due for another write.
  EXPECT_EQ(store->GetString(GetParam().key, "<none>"), GetParam().text);

  // A new run reads the text back into an unflagged record that writes the same text.
  manager->Saves.clear();
  if (GetParam().key == kPlayerKey) {
    auto& r = manager->GetSave<PlayerSaveData>();
    EXPECT_FALSE(r.NeedSave);
    r.NeedSave = true;
  } else {
    auto& r = manager->GetSave<SaveUnlockedCells>();
    EXPECT_FALSE(r.NeedSave);
    r.NeedSave = true;
  }
  // With the first text removed, a flush that writes nothing leaves only the fallback; otherwise
  // the old text would pass the comparison.
  store->DeleteKey(GetParam().key);
  tw.Step();
  EXPECT_EQ(store->GetString(GetParam().key, "<none>"), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Records, StoredText, ::testing::ValuesIn(kTexts),
                         [](const auto& p) { return std::string(p.param.name); });

// ---------------------------------------------------------------- lookups and the flush

TEST_F(SaveManagerTest, AFreshRecordIsFlaggedAndStoredByTheNextFlush) {
  auto& record = manager->GetSave<PlayerSaveData>();
  EXPECT_TRUE(record.SaveUpgrades.empty());
  EXPECT_TRUE(record.NeedSave);
  // HasSave answers for the stored key, not for the record in memory, so it turns true only with
  // the flush.
  EXPECT_FALSE(manager->HasSave<PlayerSaveData>());
  EXPECT_EQ(&manager->GetSave<PlayerSaveData>(), &record);
  tw.Step();
  EXPECT_TRUE(manager->HasSave<PlayerSaveData>());
  EXPECT_FALSE(record.NeedSave);
}

TEST_F(SaveManagerTest, OnlyFlaggedRecordsAreWrittenWithTheirContentAtTheFlush) {
  auto& cells = manager->GetSave<SaveUnlockedCells>();
  tw.Step();
  cells.NameCells.push_back("A");
  cells.NeedSave = true;
  // Added after the flag was raised but before the flush: the text is made at the flush, so B is
  // in it too.
  cells.NameCells.push_back("B");
  cells.NeedSave = true;
  tw.Step();
  const std::string stored = store->GetString(kCellsKey, "");
  EXPECT_NE(stored.find("\"B\""), std::string::npos);
  cells.NameCells.push_back("C");  // not flagged: not written
  tw.Step();
  EXPECT_EQ(store->GetString(kCellsKey, ""), stored);
}

TEST_F(SaveManagerTest, StoredTextIsLoggedOnlyOnTheFirstLookup) {
  store->SetString(kCellsKey, "{\"NameCells\": [\"X\"], \"NeedSave\": true, \"Extra\": 1}");
  auto& cells = manager->GetSave<SaveUnlockedCells>();
  manager->GetSave<SaveUnlockedCells>();
  // The second lookup finds the record in memory and neither reads nor logs, hence one entry. The
  // unknown member Extra does not stop the others from being read.
  EXPECT_EQ(tw.log.Count(LogLevel::Error, "{\"NameCells\": [\"X\"], \"NeedSave\": true, \"Extra\": 1}"), 1);
  EXPECT_EQ(cells.NameCells, std::vector<std::string>{"X"});
  EXPECT_TRUE(cells.NeedSave);  // read like any other member
}

TEST_F(SaveManagerTest, MissingMembersKeepTheFreshValues) {
  store->SetString(kPlayerKey,
                   "{\"SaveUpgrades\": [{\"UpgradeName\": \"Hat\"}, {\"Type\": 2, \"UpgradeName\": null}]}");
  const auto& record = manager->GetSave<PlayerSaveData>();
  ASSERT_EQ(record.SaveUpgrades.size(), 2u);
  // An entry without Type keeps the default, Sword, and a null name reads as an empty text;
  // neither makes the record unreadable.
  EXPECT_EQ(record.SaveUpgrades[0].Type, TypesUpgrades::Sword);
  EXPECT_EQ(record.SaveUpgrades[0].UpgradeName, "Hat");
  EXPECT_EQ(record.SaveUpgrades[1].Type, TypesUpgrades::Tp);
  EXPECT_EQ(record.SaveUpgrades[1].UpgradeName, "");
  // Unlike a record created for an absent key, one read from text is not flagged by the lookup
  // itself.
  EXPECT_FALSE(record.NeedSave);
}

TEST_F(SaveManagerTest, ClearSaveForgetsTheRecordAndTheKeyComesBackAfterTheFlush) {
  auto& first = manager->GetSave<SaveUnlockedCells>();
  first.NameCells = {"A"};
  tw.Step();
  // Takes effect at once, without a step: the key is deleted and the manager lets go of the
  // record, so the next GetSave builds an empty, flagged one.
  manager->ClearSave<SaveUnlockedCells>();
  EXPECT_FALSE(manager->HasSave<SaveUnlockedCells>());
  auto& fresh = manager->GetSave<SaveUnlockedCells>();
  EXPECT_TRUE(fresh.NameCells.empty());
  EXPECT_TRUE(fresh.NeedSave);
  tw.Step();
  EXPECT_EQ(store->GetString(kCellsKey, ""), "{\n  \"NameCells\": [],\n  \"NeedSave\": false\n}");
}

// The owners of records (the player and store saves) keep the record they got; a clear must not
// free it under them. Under ASan a freed record fails here.
TEST_F(SaveManagerTest, ARecordHeldAcrossAClearStaysUsableAndIsNeverWrittenAgain) {
  auto& held = manager->GetSave<SaveUnlockedCells>();
  tw.Step();
  manager->ClearSave<SaveUnlockedCells>();
  held.NameCells.push_back("Old");
  // The flag is raised on a record the manager no longer hands out, so the flush must pass it over
  // and the key must stay absent.
  held.NeedSave = true;
  tw.Step();
  EXPECT_FALSE(store->HasKey(kCellsKey));
  auto& fresh = manager->GetSave<SaveUnlockedCells>();
  EXPECT_NE(&fresh, &held);
  tw.Step();
  EXPECT_EQ(store->GetString(kCellsKey, ""), "{\n  \"NameCells\": [],\n  \"NeedSave\": false\n}");
  EXPECT_EQ(held.NameCells, std::vector<std::string>{"Old"});
}

TEST_F(SaveManagerTest, FlaggedChangesAreWrittenAtQuit) {
  tw.Step();
  // Needs no flag of its own as the record is new. No step follows, so the text can only come from
  // Quit.
  manager->GetSave<SaveUnlockedCells>().NameCells = {"Last"};
  tw.world.Quit();
  EXPECT_NE(store->GetString(kCellsKey, "").find("\"Last\""), std::string::npos);
}

TEST_F(SaveManagerTest, ASecondManagerRemovesItself) {
  SaveManager& second = tw.world.CreateGameObject("More saves").AddComponent<SaveManager>();
  Ref<GameObject> secondObject = &second.gameObject();
  tw.Step();
  EXPECT_FALSE(secondObject);
  EXPECT_EQ(SaveManager::Instance.get(), manager);
}

// ---------------------------------------------------------------- unreadable stored text

struct UnreadableCase {
  const char* name;
  std::string text;
  const char* reason;
};
void PrintTo(const UnreadableCase& c, std::ostream* os) { *os << test::CaseLabel(c); }

// One bad part rejects the whole record: in NameIsNumber the valid name A is dropped along with
// the 3, which the zero-based index [1] points to. A number is not taken for a flag, even 1. The
// deep row is balanced, 10000 brackets each way, and still has to end in an error.
const UnreadableCase kUnreadable[] = {
    {"NotJson", "{\"NameCells\": [\"A\",", "not JSON"},
    {"Null", "null", "a JSON null instead of an object"},
    {"Array", "[\"A\"]", "instead of an object"},
    {"ListIsText", "{\"NameCells\": \"A\"}", "\"NameCells\" is not a list"},
    {"NameIsNumber", "{\"NameCells\": [\"A\", 3]}", "\"NameCells\"[1] is not a string"},
    {"FlagIsNumber", "{\"NameCells\": [], \"NeedSave\": 1}", "\"NeedSave\""},
    {"NestedTenThousandDeep", std::string(10000, '[') + std::string(10000, ']'), "nested deeper"},
    {"Empty", "", "not JSON"},
};

class UnreadableText : public SaveManagerTest, public ::testing::WithParamInterface<UnreadableCase> {};

TEST_P(UnreadableText, IsKeptUnderABackupKeyAndAFreshRecordIsUsed) {
  const std::string& text = GetParam().text;
  store->SetString(kCellsKey, text);
  auto& record = manager->GetSave<SaveUnlockedCells>();
  EXPECT_TRUE(record.NameCells.empty());
  EXPECT_TRUE(record.NeedSave);
  bool named = false;
  for (const LogEntry& e : tw.log.entries)
    named |= e.level == LogLevel::Error && e.text.find(kCellsKey) != std::string::npos &&
             e.text.find(GetParam().reason) != std::string::npos;
  EXPECT_TRUE(named) << "no error naming the key and \"" << GetParam().reason << "\"";
  EXPECT_EQ(tw.log.Count(LogLevel::Error), 1) << "that line only: the stored text is not logged";
  // Checked before the step because the fresh record is flagged, and the flush replaces the text
  // under the original key.
  EXPECT_EQ(store->GetString(kCellsKey + ".corrupt", "<none>"), text);
  tw.Step();
  EXPECT_EQ(store->GetString(kCellsKey, ""), "{\n  \"NameCells\": [],\n  \"NeedSave\": false\n}");
  EXPECT_EQ(store->GetString(kCellsKey + ".corrupt", "<none>"), text);
}

INSTANTIATE_TEST_SUITE_P(Records, UnreadableText, ::testing::ValuesIn(kUnreadable),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(SaveManagerTest, AnEarlierBackupIsNotOverwritten) {
  store->SetString(kPlayerKey + ".corrupt", "first damage");
  store->SetInt(kPlayerKey, 12);  // a record key holding an integer is unreadable too
  manager->GetSave<PlayerSaveData>();
  EXPECT_EQ(store->GetString(kPlayerKey + ".corrupt", ""), "first damage");
  // The plain .corrupt key is taken, so the copy goes to the next numbered one, and it stays an
  // integer: GetInt returns 12.
  EXPECT_EQ(store->GetInt(kPlayerKey + ".corrupt2", 0), 12);
  EXPECT_TRUE(tw.log.Contains("the integer 12 instead of a text"));
}

}  // namespace
}  // namespace game
