// The tutorial arrows after each kill, their landing mark and the level's line, and the health bar.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "combat/ability_health.h"
#include "combat/character.h"
#include "level/escape_level.h"
#include "level/hp_bar.h"
#include "level/level.h"
#include "level/main_ui.h"
#include "level/tutor_arrows.h"
#include "support/test_world.h"

namespace game {
namespace {

// A level root with an inactive exit and a tutorial of `pairs` enemies; every arrow but the last
// enemy's carries a landing ring, the exit's arrow one on the exit. Killing the last enemy alive opens
// the exit first, as the level manager does.
struct Tutorial {
  explicit Tutorial(int pairs, std::string hint = "") {
    GameObject& ui = t.world.CreateGameObject("Canvas");
    mainUi = &ui.AddComponent<MainUi>();
    GameObject& label = ui.CreateChild("LevelHint");
    mainUi->LevelHint = &label.AddComponent<Text>();
    label.SetActive(false);

    // (No level manager here: the level's complaint that it has no win screen to hand on is expected.)
    GameObject& level = t.world.CreateGameObject("Level");
    level.SetActive(false);
    exit = &level.CreateChild("Escape");
    exit->transform().SetPosition({0, 0, 12});
    exit->SetActive(false);
    level.AddComponent<Level>().Escape = &exit->AddComponent<EscapeLevel>();
    GameObject& root = level.CreateChild("Tutor");
    arrows = &root.AddComponent<TutorArrows>();
    arrows->Hint = std::move(hint);
    for (int i = 0; i < pairs; ++i) {
      GameObject& enemy = t.world.CreateGameObject("Enemy" + std::to_string(i));
      enemy.SetActive(false);
      enemy.AddComponent<Character>();
      health.push_back(&enemy.AddComponent<AbilityHealth>());
      enemy.SetActive(true);
      GameObject& arrow = root.CreateChild("Arrow" + std::to_string(i));
      arrow.transform().SetPosition({0, 0, 4.0f * (i + 1)});
      if (i + 1 < pairs) arrow.CreateChild("Ring").transform().SetLocalPosition({0.5f, 0, -2});
      arrow.SetActive(false);
      arrows->tutors.push_back({enemy.GetComponent<Character>(), &arrow});
    }
    GameObject& exitArrow = root.CreateChild("ExitArrow");
    exitArrow.transform().SetPosition(exit->transform().position());
    exitArrow.CreateChild("Ring");
    exitArrow.SetActive(false);
    arrows->ExitArrow = &exitArrow;
    level.SetActive(true);
    t.Step();
  }
  void Kill(int i) {
    health[static_cast<std::size_t>(i)]->_HP = 0;
    bool anyAlive = false;
    for (const AbilityHealth* h : health) anyAlive |= h->HP() > 0;
    if (!anyAlive) exit->SetActive(true);
    arrows->SwitchArrows();
  }
  // One digit per pair's arrow, then "+" while the exit's arrow shows.
  std::string Shown() const {
    std::string out;
    for (const auto& pair : arrows->tutors) out += pair.TutorArrow->activeSelf() ? '1' : '0';
    return arrows->ExitArrow->activeSelf() ? out + "+" : out;
  }
  bool HintShown() const { return mainUi->LevelHint->gameObject().activeSelf(); }
  test::TestWorld t;
  MainUi* mainUi = nullptr;
  GameObject* exit = nullptr;
  TutorArrows* arrows = nullptr;
  std::vector<AbilityHealth*> health;
};

TEST(TutorArrows, ArrowFollowsThePairAfterTheFurthestDeadEnemyAndTheLastKillPointsAtTheExit) {
  struct Case {
    const char* name;
    int pairs;
    std::vector<int> kills;
    std::vector<std::string> shown;  // after start, then after each kill
  };
  const Case cases[] = {
      {"in order", 3, {0, 1, 2}, {"100", "010", "001", "000+"}},
      {"out of order", 3, {1, 0, 2}, {"100", "001", "001", "000+"}},
      {"last enemy first", 3, {2}, {"100", "100"}},
      {"one pair", 1, {0}, {"1", "0+"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Tutorial tut(c.pairs);
    EXPECT_EQ(tut.Shown(), c.shown[0]);
    for (std::size_t k = 0; k < c.kills.size(); ++k) {
      tut.Kill(c.kills[k]);
      EXPECT_EQ(tut.Shown(), c.shown[k + 1]) << "after killing " << c.kills[k];
    }
  }
}

// The mark is the ring of the arrow shown, the exit's once the exit opens; an arrow without a ring
// marks nothing.
TEST(TutorArrows, TheMarkIsTheRingOfTheArrowShown) {
  Tutorial tut(2);
  ASSERT_TRUE(tut.arrows->Mark());
  EXPECT_EQ(*tut.arrows->Mark(), Vec3(0.5f, 0, 2));
  tut.Kill(0);
  EXPECT_FALSE(tut.arrows->Mark()) << "the last enemy's arrow has no ring";
  tut.Kill(1);
  ASSERT_TRUE(tut.arrows->Mark());
  EXPECT_EQ(*tut.arrows->Mark(), Vec3(0, 0, 12));
}

TEST(TutorArrows, TheLevelsLineShowsUntilTheFirstKillAndGoesWithTheLevel) {
  {
    Tutorial tut(2, "Walls stop the marker");
    EXPECT_TRUE(tut.HintShown());
    EXPECT_EQ(tut.mainUi->LevelHint->text, "Walls stop the marker");
    tut.Kill(0);
    EXPECT_FALSE(tut.HintShown());
  }
  {
    Tutorial tut(1, "Coins");
    tut.t.world.Destroy(tut.arrows->gameObject());
    tut.t.Step();
    EXPECT_FALSE(tut.HintShown()) << "a reload or the next level takes the line away";
  }
  {
    // The next level's line, shown before this level's copy goes, stays.
    Tutorial tut(1, "Coins");
    tut.mainUi->LevelHint->text = "Walls";
    tut.t.world.Destroy(tut.arrows->gameObject());
    tut.t.Step();
    EXPECT_TRUE(tut.HintShown());
  }
  Tutorial none(1);
  EXPECT_FALSE(none.HintShown()) << "a level without a line leaves the label hidden";
  EXPECT_FALSE(none.t.log.Contains("TutorArrows"));
}

TEST(TutorArrows, APairWithoutAnEnemyIsNamedAndSkipped) {
  Tutorial tut(2);
  tut.arrows->tutors[0].Enemy = nullptr;
  tut.arrows->SwitchArrows();
  EXPECT_EQ(tut.Shown(), "10");
  EXPECT_TRUE(tut.t.log.Contains("pair 0 has no enemy with health"));
}

TEST(HpBar, FillFollowsHealthAndTheBarHidesAtZero) {
  test::TestWorld t;
  GameObject& who = t.world.CreateGameObject("Hero");
  who.SetActive(false);
  who.AddComponent<Character>();
  AbilityHealth& health = who.AddComponent<AbilityHealth>();
  health._maxHP = 40;
  who.SetActive(true);
  GameObject& bar = t.world.CreateGameObject("Bar");
  HpBar& hp = bar.AddComponent<HpBar>();
  hp._health = &health;
  hp.image = &bar.CreateChild("Fill").AddComponent<Image>();
  t.Step();
  EXPECT_FLOAT_EQ(hp.image->fillAmount, 1);
  health._HP = 20;
  t.Step();
  EXPECT_FLOAT_EQ(hp.image->fillAmount, 0.5f);
  health._HP = 0;
  t.Step();
  EXPECT_FLOAT_EQ(hp.image->fillAmount, 0);
  EXPECT_FALSE(bar.activeSelf());
}

TEST(HpBar, ABarWithoutHealthHidesAndOneWhoseHealthIsGoneKeepsItsLastValues) {
  test::TestWorld t;
  GameObject& lonely = t.world.CreateGameObject("Lonely");
  lonely.AddComponent<HpBar>();
  t.Step();
  EXPECT_FALSE(lonely.activeSelf());

  GameObject& who = t.world.CreateGameObject("Hero");
  who.SetActive(false);
  who.AddComponent<Character>();
  AbilityHealth& health = who.AddComponent<AbilityHealth>();
  health._maxHP = 10;
  who.SetActive(true);
  GameObject& bar = t.world.CreateGameObject("Bar");
  HpBar& hp = bar.AddComponent<HpBar>();
  hp._health = &health;
  hp.image = &bar.AddComponent<Image>();
  t.Step();
  health._HP = 5;
  t.Step();
  t.world.Destroy(who);
  t.Step(2);
  EXPECT_FLOAT_EQ(hp.image->fillAmount, 0.5f);
  EXPECT_TRUE(bar.activeSelf());
}

}  // namespace
}  // namespace game
