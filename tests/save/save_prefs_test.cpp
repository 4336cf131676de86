/*
 * Tests the integer counters SavePrefs keeps in the preference store and the label that shows the
 * coins. The getters and setters are static and work on the installed store with no component in
 * the world; a component adds the label, which first shows the balance in the step that starts it
 * and then follows SetMoney within the same call.
 */
#include "save/save_prefs.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "save/save_fixture.h"

namespace game {
namespace {

class SavePrefsTest : public ::testing::Test, public test::SaveFixture {
 protected:
  SavePrefs& MakeSavePrefs(const char* name) {
    GameObject& o = tw.world.CreateGameObject(name);
    Text& label = o.AddComponent<Text>();
    SavePrefs& prefs = o.AddComponent<SavePrefs>();
    prefs.MoneyText = &label;
    return prefs;
  }
};

TEST_F(SavePrefsTest, AnEmptyStoreReadsTheDefaultsAndStaysEmpty) {
  EXPECT_EQ(SavePrefs::Money(), 100);
  EXPECT_EQ(SavePrefs::LevelsProgress(), 0);
  EXPECT_EQ(SavePrefs::LevelsText(), 0);
  EXPECT_EQ(SavePrefs::TutorPassed(), 0);
  // The 100 is a default supplied on reading; it must not be written by the read.
  EXPECT_EQ(store->KeyCount(), 0u);
}

// No coin is owed: a negative stored balance reads as 0, the error names the stored value, and the
// store keeps it until the balance is next set.
TEST_F(SavePrefsTest, ANegativeStoredBalanceReadsAsZero) {
  for (int stored : {-1, -2147483635, std::numeric_limits<int>::min()}) {
    SCOPED_TRACE(stored);
    tw.log.Clear();
    store->SetInt("Money", stored);
    EXPECT_EQ(SavePrefs::Money(), 0);
    EXPECT_EQ(tw.log.Count(LogLevel::Error,
                           "SavePrefs: the stored Money " + std::to_string(stored) + " is negative; reading it as 0"),
              1);
    EXPECT_EQ(store->GetInt("Money", 0), stored);
  }
  // The store still holds the smallest int here, and the sum starts from the 0 that was read: 0 +
  // 1 gives 1.
  SavePrefs::SetMoney(SavePrefs::Money() + 1);
  EXPECT_EQ(SavePrefs::Money(), 1);
}

TEST_F(SavePrefsTest, CountersUseTheirOwnKeys) {
  SavePrefs::SetMoney(7);
  SavePrefs::SetLevelsProgress(2);
  SavePrefs::SetLevelsText(5);
  SavePrefs::SetTutorPassed(1);
  // Reads the raw keys with a fallback of -1, which no counter was set to, so an unwritten key
  // shows.
  EXPECT_EQ(store->GetInt("Money", -1), 7);
  EXPECT_EQ(store->GetInt("LevelsProgress", -1), 2);
  EXPECT_EQ(store->GetInt("LevelsText", -1), 5);
  EXPECT_EQ(store->GetInt("TutorPassed", -1), 1);
  EXPECT_EQ(SavePrefs::LevelsText(), 5);
}

TEST_F(SavePrefsTest, TheCoinLabelShowsTheBalanceFromStartAndOnEveryAssignment) {
  SavePrefs& prefs = MakeSavePrefs("Coins");
  Text& label = *prefs.MoneyText;
  tw.Step();
  EXPECT_EQ(label.text, "100");
  EXPECT_EQ(store->KeyCount(), 0u);  // showing the balance does not store it

  SavePrefs::SetMoney(SavePrefs::Money() + 1);
  EXPECT_EQ(label.text, "101");
  EXPECT_EQ(store->GetInt("Money", 0), 101);
  label.text = "stale";
  SavePrefs::SetMoney(101);  // the same value is stored and shown again
  EXPECT_EQ(label.text, "101");
  // The label takes the number as assigned; reading a negative balance as 0 belongs to the getter.
  SavePrefs::SetMoney(-25);
  EXPECT_EQ(label.text, "-25");

  SavePrefs::SetLevelsProgress(3);
  SavePrefs::SetLevelsText(4);
  SavePrefs::SetTutorPassed(1);
  EXPECT_EQ(label.text, "-25");
}

TEST_F(SavePrefsTest, ASecondInstanceRemovesItselfAndTheFirstKeepsItsLabel) {
  SavePrefs& first = MakeSavePrefs("First");
  SavePrefs& second = MakeSavePrefs("Second");
  // The later object is destroyed in the step, and its label with it, so the last check goes
  // through the first instance.
  Ref<GameObject> secondObject = &second.gameObject();
  Text& secondLabel = *second.MoneyText;
  secondLabel.text = "untouched";
  tw.Step();
  EXPECT_FALSE(secondObject);
  EXPECT_EQ(SavePrefs::Instance.get(), &first);
  SavePrefs::SetMoney(55);
  EXPECT_EQ(first.MoneyText->text, "55");
}

TEST_F(SavePrefsTest, SettingMoneyWithoutAnInstanceStillStoresIt) {
  SavePrefs::SetMoney(9);
  EXPECT_EQ(SavePrefs::Money(), 9);
}

}  // namespace
}  // namespace game
