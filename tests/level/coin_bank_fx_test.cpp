// The coin effect plays for a coin the teleport banked, and for no other coin that goes.

#include "level/coin_bank_fx.h"

#include <gtest/gtest.h>

#include <memory>

#include "support/test_world.h"
#include "teleport/money.h"

namespace game {
namespace {

struct CoinCase {
  const char* name;
  bool banked;
  bool levelGoesToo;  // the coin's level is destroyed in the same frame
  int effects;
};

TEST(CoinBankFx, PlaysOnlyForACoinTheTeleportBanked) {
  const CoinCase cases[] = {
      {"banked", true, false, 1},
      {"gone with its level", false, true, 0},
      {"destroyed without banking", false, false, 0},
      {"banked as its level goes", true, true, 0},
  };
  for (const CoinCase& c : cases) {
    SCOPED_TRACE(c.name);
    test::TestWorld t;
    auto fx = GameObject::CreateDetached("Sparkle");
    GameObject& level = t.world.CreateGameObject("Level");
    GameObject& coin = level.CreateChild("Coin");
    coin.transform().SetPosition({2, 0, 3});
    Money& money = coin.AddComponent<Money>();
    CoinBankFx& effect = coin.AddComponent<CoinBankFx>();
    effect.fxBanked = fx.get();
    t.Step();
    money.banked = c.banked;
    t.world.Destroy(c.levelGoesToo ? level : coin);
    t.Step();
    int played = 0;
    for (std::size_t i = 0; i < t.world.rootCount(); ++i) {
      GameObject& root = t.world.root(i);
      if (root.name().starts_with("Sparkle") && root.activeSelf()) {
        ++played;
        EXPECT_EQ(root.transform().position(), Vec3(2, 0.5f, 3)) << "where the coin was, raised by the offset";
      }
    }
    EXPECT_EQ(played, c.effects);
  }
}

}  // namespace
}  // namespace game
