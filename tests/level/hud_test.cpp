// The tutorial arrows after each kill, and the health bar.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "combat/ability_health.h"
#include "combat/character.h"
#include "level/hp_bar.h"
#include "level/tutor_arrows.h"
#include "support/test_world.h"

namespace game {
namespace {

struct Tutorial {
  explicit Tutorial(int pairs) {
    GameObject& root = t.world.CreateGameObject("Tutor");
    arrows = &root.AddComponent<TutorArrows>();
    for (int i = 0; i < pairs; ++i) {
      GameObject& enemy = t.world.CreateGameObject("Enemy" + std::to_string(i));
      enemy.SetActive(false);
      enemy.AddComponent<Character>();
      health.push_back(&enemy.AddComponent<AbilityHealth>());
      enemy.SetActive(true);
      GameObject& arrow = root.CreateChild("Arrow" + std::to_string(i));
      arrow.SetActive(false);
      arrows->tutors.push_back({enemy.GetComponent<Character>(), &arrow});
    }
    t.Step();
  }
  void Kill(int i) {
    health[static_cast<std::size_t>(i)]->_HP = 0;
    arrows->SwitchArrows();
  }
  std::string Shown() const {
    std::string out;
    for (const auto& pair : arrows->tutors) out += pair.TutorArrow->activeSelf() ? '1' : '0';
    return out;
  }
  test::TestWorld t;
  TutorArrows* arrows = nullptr;
  std::vector<AbilityHealth*> health;
};

TEST(TutorArrows, ArrowFollowsThePairAfterTheFurthestDeadEnemy) {
  struct Case {
    const char* name;
    int pairs;
    std::vector<int> kills;
    std::vector<std::string> shown;  // after start, then after each kill
  };
  const Case cases[] = {
      {"in order", 3, {0, 1, 2}, {"100", "010", "001", "001"}},
      {"out of order", 3, {1, 0}, {"100", "001", "001"}},
      {"last enemy first", 3, {2}, {"100", "100"}},
      {"one pair", 1, {0}, {"1", "1"}},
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
