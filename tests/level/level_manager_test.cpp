// The level flow: loading a level, counting kills and opening the exit, winning through the exit,
// losing, the result buttons, the title, the analytics reports, and a stored progress that names no
// level.

#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "level/dudes_killed.h"
#include "level/hp_bar.h"
#include "level/level_fixture.h"
#include "platform/ui/ui_system.h"

namespace game {
namespace {

using test::LevelField;
using test::LevelLayout;

constexpr const char* kStart0 = R"("event":"GameStarted","level":"0"})";

// Objects at and below `o` whose names begin with `prefix`.
int CountNamed(const GameObject& o, std::string_view prefix) {
  int n = o.name().starts_with(prefix) ? 1 : 0;
  for (std::size_t i = 0; i < o.childCount(); ++i) n += CountNamed(o.child(i), prefix);
  return n;
}

TEST(LevelManager, LoadsTheStoredLevelRevivedOnItsStartPointWithTheScreensHidden) {
  LevelField f;
  Level& a = f.AddLevelTemplate("A", {.enemies = 1});
  Level& b = f.AddLevelTemplate("B", {.enemies = 3, .start = {2, 0, -3}});
  SavePrefs::SetLevelsProgress(1);
  f.winUi->gameObject().SetActive(true);
  f.loseUi->gameObject().SetActive(true);
  f.tutorUi->SetActive(false);
  f.health->_HP = 0;
  LevelManager& m = f.MakeManager({&a, &b});
  f.Step();
  EXPECT_EQ(f.Current().gameObject().name().rfind("B", 0), 0u);
  EXPECT_EQ(f.PlayerPosition(), Vec3(2, 0, -3));
  EXPECT_EQ(f.teleport->bufferPointTp, Vec3(2, 0, -3));
  EXPECT_EQ(f.health->HP(), f.health->MaxHP());
  EXPECT_EQ(m.enemyRest, 3);
  EXPECT_FALSE(m.StartLevel);
  EXPECT_FALSE(f.winUi->gameObject().activeSelf());
  EXPECT_FALSE(f.loseUi->gameObject().activeSelf());
  EXPECT_FALSE(f.tutorUi->activeSelf());  // only level 0 shows the hint
  EXPECT_EQ(f.Current().Escape->victoryUi.get(), f.winUi);
  EXPECT_EQ(m.txtLevelize->text, "Level 1");
  EXPECT_EQ(f.Reports(), std::vector<std::string>{kStart0});
}

TEST(LevelManager, ALevelWithoutEnemiesDoesNotOpenItsExitAtLoad) {
  LevelField f;
  LevelManager& m = f.MakeManager({&f.AddLevelTemplate("Empty", {.enemies = 0})});
  f.Step(3);
  EXPECT_EQ(m.enemyRest, 0);
  EXPECT_FALSE(f.Exit().activeSelf());
}

TEST(LevelManager, TheLastKillWritesTheStatsAndOpensTheExitAndAFurtherKillDoesItAgain) {
  LevelField f;
  SavePrefs::SetMoney(40);
  LevelManager& m = f.MakeManager({&f.AddLevelTemplate("Two", {.enemies = 2})});
  GameObject& label = f.world.CreateGameObject("Left");
  auto& dudes = label.AddComponent<DudesKilled>();
  dudes.txt = &label.AddComponent<Text>();
  dudes.lvlMa = &m;
  f.Step();
  EXPECT_EQ(dudes.txt->text, "2");
  SavePrefs::SetMoney(43);
  m.EnemyKilled();
  f.Step();
  EXPECT_FALSE(f.Exit().activeSelf());
  EXPECT_EQ(dudes.txt->text, "1");
  m.EnemyKilled();
  f.Step();
  EXPECT_TRUE(f.Exit().activeSelf());
  EXPECT_EQ(f.winUi->TextStats->text, "Enemy: 2\nMoney: 3");
  EXPECT_EQ(dudes.txt->text, "0");
  EXPECT_EQ(m.enemyRagdolls.size(), 2u);  // one entry per enemy, none here without a spare pool
  f.Exit().SetActive(false);
  m.EnemyKilled();
  EXPECT_TRUE(f.Exit().activeSelf());
  EXPECT_EQ(f.winUi->TextStats->text, "Enemy: 3\nMoney: 3");
}

TEST(LevelManager, AKillWithNoLevelLoadedIsIgnored) {
  LevelField f;
  GameObject& o = f.world.CreateGameObject("Manager");
  LevelManager& m = o.AddComponent<LevelManager>();  // no levels: nothing loads
  f.Step();
  m.EnemyKilled();
  EXPECT_EQ(m._enemyKilled, 0);
  EXPECT_EQ(m.enemyRest, 0);
}

// The title counts the levels won, whatever level index is loaded.
TEST(LevelManager, TitleIsLevelsWonPlusOne) {
  LevelField f;
  SavePrefs::SetLevelsText(2);
  SavePrefs::SetLevelsProgress(0);
  LevelManager& m = f.MakeManager({&f.AddLevelTemplate("A", {}), &f.AddLevelTemplate("B", {})});
  f.Step();
  EXPECT_EQ(m.txtLevelize->text, "Level 3");
}

TEST(LevelManager, AResultButtonClickedOnceReloadsOnceHoweverManyLevelsWerePlayed) {
  LevelField f;
  LevelManager& m = f.MakeManager({&f.AddLevelTemplate("A", {}), &f.AddLevelTemplate("B", {})});
  f.Step();
  for (int id : {1, 0, 1, 1}) {
    m.SetLevel(id);
    f.Step();
  }
  for (Button* button : {f.winUi->NextButton.get(), f.loseUi->ButtonRestart.get()}) {
    EXPECT_EQ(button->onClick.addedCount(), 1u);
    const int before = f.StartReports();
    f.teleport->Pause = true;
    button->Click();
    f.Step();
    EXPECT_EQ(f.StartReports(), before + 1);
    EXPECT_FALSE(f.teleport->Pause);
  }
}

TEST(LevelManager, LosingReportsPausesAndShowsTheLoseScreenAndRestartReloadsTheSameLevel) {
  LevelField f;
  SavePrefs::SetMoney(7);
  SavePrefs::SetLevelsText(4);
  SavePrefs::SetLevelsProgress(1);
  LevelManager& m = f.MakeManager({&f.AddLevelTemplate("A", {}), &f.AddLevelTemplate("B", {})});
  f.Step();
  const Ref<Level> lost = m._levelHandler;
  SavePrefs::SetMoney(9);
  m.LoseLvl();
  EXPECT_TRUE(f.teleport->Pause);
  EXPECT_TRUE(f.loseUi->gameObject().activeSelf());
  f.loseUi->ButtonRestart->Click();
  f.Step();
  EXPECT_FALSE(lost);
  EXPECT_EQ(f.Current().gameObject().name().rfind("B", 0), 0u);
  EXPECT_FALSE(f.loseUi->gameObject().activeSelf());
  EXPECT_FALSE(f.teleport->Pause);
  EXPECT_EQ(f.Reports(), (std::vector<std::string>{
                             R"("event":"GameStarted","level":"4"})",
                             R"("event":"GameFinished","success":false,"score":2.0,"level":"4"})",
                             R"("event":"GameStarted","level":"4"})",
                         }));
}

// A win advances the progress (back to 0 after the last level), reports the level text before the
// count goes up and the coins gained in the level, pauses the teleport and shows the win screen.
TEST(LevelManager, WinningAdvancesWrapsReportsAndTheNextButtonLoadsTheNextLevel) {
  LevelField f;
  SavePrefs::SetMoney(500);
  SavePrefs::SetLevelsProgress(1);
  LevelManager& m = f.MakeManager({&f.AddLevelTemplate("A", {}), &f.AddLevelTemplate("B", {})});
  f.Step();
  f.tutorUi->SetActive(false);
  SavePrefs::SetMoney(503);
  m.EnemyKilled();
  f.Current().Escape->OnTriggerEnter(f.PlayerCollider());
  EXPECT_EQ(SavePrefs::LevelsProgress(), 0);
  EXPECT_EQ(SavePrefs::LevelsText(), 1);
  EXPECT_TRUE(f.teleport->Pause);
  EXPECT_TRUE(f.winUi->gameObject().activeSelf());
  f.winUi->NextButton->Click();
  f.Step();
  EXPECT_EQ(f.Current().gameObject().name().rfind("A", 0), 0u);
  EXPECT_TRUE(f.tutorUi->activeSelf());  // level 0 again: the hint is back
  EXPECT_EQ(m.txtLevelize->text, "Level 2");
  EXPECT_EQ(f.Reports(), (std::vector<std::string>{
                             kStart0,
                             R"("event":"GameFinished","success":true,"score":3.0,"level":"0"})",
                             R"("event":"GameStarted","level":"1"})",
                         }));
}

TEST(LevelManager, OnlyThePlayerWinsThroughTheExit) {
  LevelField f;
  f.MakeManager({&f.AddLevelTemplate("A", {.enemies = 2}), &f.AddLevelTemplate("B", {})});
  f.Step();
  Collider& enemy = f.Current().EnemyParent->GetChild(0).gameObject().AddComponent<SphereCollider>();
  Collider& stray = f.world.CreateGameObject("Stray").AddComponent<BoxCollider>();
  for (Collider* c : {&enemy, &stray}) f.Current().Escape->OnTriggerEnter(*c);
  EXPECT_EQ(SavePrefs::LevelsProgress(), 0);
  EXPECT_EQ(SavePrefs::LevelsText(), 0);
  EXPECT_FALSE(f.winUi->gameObject().activeSelf());
  EXPECT_FALSE(f.teleport->Pause);
}

// A store written by a build with more levels, or edited, names no level of this build: the first
// level loads, the error names the stored value, and the stored value stays until the next win,
// which goes on from the level played, as would a win there from a stored 0.
TEST(LevelManager, StoredProgressOutsideTheLevelsLoadsLevelZeroAndTheWinsGoOnFromIt) {
  for (int stored : {-3, 3, 50, std::numeric_limits<int>::min()}) {
    SCOPED_TRACE(stored);
    LevelField f;
    SavePrefs::SetLevelsProgress(stored);
    LevelManager& m =
        f.MakeManager({&f.AddLevelTemplate("A", {}), &f.AddLevelTemplate("B", {}), &f.AddLevelTemplate("C", {})});
    f.Step();
    ASSERT_TRUE(m._levelHandler);
    EXPECT_EQ(f.Current().gameObject().name().rfind("A", 0), 0u);
    EXPECT_TRUE(f.tutorUi->activeSelf());
    EXPECT_TRUE(f.tw.log.Contains("stored LevelsProgress " + std::to_string(stored)));
    EXPECT_EQ(SavePrefs::LevelsProgress(), stored);
    for (const char* next : {"B", "C"}) {
      f.WinAndGoOn();
      EXPECT_EQ(f.Current().gameObject().name().rfind(next, 0), 0u) << next;
    }
    EXPECT_EQ(SavePrefs::LevelsProgress(), 2);
    EXPECT_EQ(SavePrefs::LevelsText(), 2);
  }
}

// The win screen's coin count is written again when it opens: coins banked between the last kill
// and the exit count.
TEST(LevelManager, TheWinScreenCountsTheCoinsBankedAfterTheLastKill) {
  LevelField f;
  SavePrefs::SetMoney(40);
  LevelManager& m = f.MakeManager({&f.AddLevelTemplate("One", {.enemies = 1})});
  f.Step();
  SavePrefs::SetMoney(45);
  m.EnemyKilled();
  EXPECT_EQ(f.winUi->TextStats->text, "Enemy: 1\nMoney: 5");
  SavePrefs::SetMoney(48);
  f.Current().Escape->OnTriggerEnter(f.PlayerCollider());
  EXPECT_EQ(f.winUi->TextStats->text, "Enemy: 1\nMoney: 8");
}

// Every start report is closed by exactly one finish before the next start, whichever way the
// level is left; a level left unfinished (the pause panel's restart) counts as lost, with the
// coins gained and the level text of its start.
TEST(LevelManager, EveryStartReportIsFollowedByExactlyOneFinish) {
  const struct {
    const char* name;
    std::function<void(LevelField&)> leave;
    const char* finish;
  } cases[] = {
      {"restart from the pause panel", [](LevelField& f) { f.Pause().Restart(); },
       R"("event":"GameFinished","success":false,"score":2.0,"level":"4"})"},
      {"lost, then restart from the pause panel",
       [](LevelField& f) {
         f.manager->LoseLvl();
         f.Pause().Restart();
       },
       R"("event":"GameFinished","success":false,"score":2.0,"level":"4"})"},
      {"lost twice, then the restart button",
       [](LevelField& f) {
         f.manager->LoseLvl();
         f.manager->LoseLvl();
         f.loseUi->ButtonRestart->Click();
       },
       R"("event":"GameFinished","success":false,"score":2.0,"level":"4"})"},
      {"won, then restart from the pause panel",
       [](LevelField& f) {
         f.manager->EnemyKilled();
         f.Current().Escape->OnTriggerEnter(f.PlayerCollider());
         f.Pause().Restart();
       },
       R"("event":"GameFinished","success":true,"score":2.0,"level":"4"})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LevelField f;
    SavePrefs::SetMoney(7);
    SavePrefs::SetLevelsText(4);
    f.MakeManager({&f.AddLevelTemplate("A", {})});
    f.Step();
    SavePrefs::SetMoney(9);
    c.leave(f);
    f.Step();
    const std::string next = SavePrefs::LevelsText() == 4 ? "4" : "5";
    EXPECT_EQ(f.Reports(), (std::vector<std::string>{
                               R"("event":"GameStarted","level":"4"})",
                               c.finish,
                               R"("event":"GameStarted","level":")" + next + R"("})",
                           }));
  }
}

// The release of a press on Next or Restart loads the level and nothing else: the teleport, paused
// until that click and holding the verdict of the last aim, does not take the same release for a
// jump onto the new start point.
TEST(LevelManager, TheReleaseOnAResultButtonDoesNotTeleport) {
  for (bool won : {true, false}) {
    SCOPED_TRACE(won ? "Next" : "Restart");
    LevelField f;
    f.mainUi->gameObject().AddComponent<Canvas>();
    for (Button* button : {f.winUi->NextButton.get(), f.loseUi->ButtonRestart.get()}) {
      UiRect& rect = button->gameObject().AddComponent<UiRect>();
      rect.anchorMin = {0, 0};
      rect.anchorMax = {1, 1};
    }
    LevelManager& m = f.MakeManager({&f.AddLevelTemplate("A", {}), &f.AddLevelTemplate("B", {.start = {2, 0, -3}})});
    f.Step();
    if (won) {
      m.EnemyKilled();
      f.Current().Escape->OnTriggerEnter(f.PlayerCollider());
    } else {
      m.LoseLvl();
    }
    f.teleport->_canTp = true;  // the last aim was in range
    f.Press({0, 0, 3});
    f.Step();
    f.Release({0, 0, 3});
    f.Step();
    EXPECT_EQ(f.Current().gameObject().name().rfind(won ? "B" : "A", 0), 0u) << "the click loaded the level";
    EXPECT_FALSE(f.teleport->Pause);
    EXPECT_EQ(CountNamed(f.Current().gameObject(), "Departure"), 0) << "a departure effect was spawned";
  }
}

// Counters at the top of int stay there: a coin banked on the largest balance and a win after the
// largest count of levels won keep them, and the title does not wrap.
TEST(LevelManager, CountersAtTheirLimitStayThere) {
  LevelField f;
  constexpr int kMax = std::numeric_limits<int>::max();
  SavePrefs::SetMoney(kMax);
  SavePrefs::SetLevelsText(kMax);
  LevelManager& m = f.MakeManager({&f.AddLevelTemplate("A", {.enemies = 1}), &f.AddLevelTemplate("B", {})});
  const Ref<Money> coin(&f.MakeCoin({0, 0.5f, 2}));
  f.Step();
  EXPECT_EQ(m.txtLevelize->text, "Level 2147483647");
  f.Press({0, 0, 3});
  f.Step(3);
  f.Release({0, 0, 3});
  f.Step();
  ASSERT_FALSE(coin) << "the coin was banked";
  EXPECT_EQ(SavePrefs::Money(), kMax);
  f.WinAndGoOn();
  EXPECT_EQ(SavePrefs::LevelsText(), kMax);
  EXPECT_EQ(m.txtLevelize->text, "Level 2147483647");
}

// The bar hides at the player's death; the restart and every later load bring it back full.
TEST(LevelManager, TheHealthBarComesBackFullAfterADeath) {
  const struct {
    const char* name;
    std::function<void(LevelField&)> back;
  } ways[] = {
      {"restart button", [](LevelField& f) { f.loseUi->ButtonRestart->Click(); }},
      {"pause panel's restart", [](LevelField& f) { f.Pause().Restart(); }},
      {"a later level", [](LevelField& f) { f.manager->SetLevel(1); }},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.name);
    LevelField f;
    GameObject& barObject = f.world.CreateGameObject("HealthBar");
    HpBar& bar = barObject.AddComponent<HpBar>();
    bar._health = f.health;
    bar.image = &barObject.AddComponent<Image>();
    f.MakeManager({&f.AddLevelTemplate("A", {}), &f.AddLevelTemplate("B", {})});
    f.Step();
    f.health->GiveDamage(1000);
    f.Step();
    ASSERT_FALSE(barObject.activeSelf());
    way.back(f);
    f.Step();
    EXPECT_TRUE(barObject.activeSelf());
    EXPECT_FLOAT_EQ(bar.image->fillAmount, 1);
  }
}

TEST(LevelManager, NoLevelsLogsAnErrorAndLoadsNothing) {
  LevelField f;
  LevelManager& m = f.MakeManager({});
  f.Step(2);
  EXPECT_FALSE(m._levelHandler);
  EXPECT_TRUE(f.tw.log.Contains("no levels to load"));
  m.EnemyKilled();  // still no crash
  f.loseUi->ButtonRestart->Click();
}

// Broken level data is named in the log and the game goes on.
TEST(LevelManager, BrokenLevelDataIsNamedAndSkipped) {
  struct Case {
    const char* name;
    void (*breakIt)(Level&);
    const char* logged;
  };
  const Case cases[] = {
      {"no exit", [](Level& l) { l.Escape = nullptr; }, "no exit (Escape)"},
      {"no start point", [](Level& l) { l.StartPoint = nullptr; }, "has no StartPoint"},
      {"no enemy parent", [](Level& l) { l.EnemyParent = nullptr; }, "no EnemyParent"},
      {"an enemy that is no character", [](Level& l) { l.EnemyParent->gameObject().CreateChild("Rock"); },
       "Rock has no Character"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LevelField f;
    Level& level = f.AddLevelTemplate("Broken", {.enemies = 1});
    c.breakIt(level);
    LevelManager& m = f.MakeManager({&level});
    f.Step();
    m.EnemyKilled();
    m.EnemyKilled();
    f.Step();
    EXPECT_TRUE(f.tw.log.Contains(c.logged));
  }
}

TEST(LevelManager, AnUnsetLevelTemplateIsNamedAndNothingLoads) {
  LevelField f;
  LevelManager& m = f.MakeManager({nullptr});
  f.Step();
  EXPECT_FALSE(m._levelHandler);
  EXPECT_TRUE(f.tw.log.Contains("SetLevel(0) names no level template"));
}

TEST(LevelManager, ASecondManagerRemovesItsOwnObject) {
  LevelField f;
  LevelManager& first = f.MakeManager({&f.AddLevelTemplate("A", {})});
  GameObject& second = f.world.CreateGameObject("Second");
  const Ref<GameObject> secondRef(&second);
  second.AddComponent<LevelManager>();
  f.Step();
  EXPECT_FALSE(secondRef);
  EXPECT_EQ(LevelManager::Instance.get(), &first);
}

}  // namespace
}  // namespace game
