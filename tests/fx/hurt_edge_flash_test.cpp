// The first hit the player takes in a level flashes the screen's edges, each edge image to its
// authored strength and back to nothing; later hits of the same level do not, and the next level's
// first hit does again.

#include "fx/hurt_edge_flash.h"

#include <gtest/gtest.h>

#include "level/game_fixture.h"
#include "level/level.h"
#include "level/level_manager.h"

namespace game {
namespace {

using test::PlayField;

TEST(HurtEdgeFlash, TheFirstHitOfEachLevelFlashesTheEdges) {
  PlayField f;
  auto& manager = f.world.CreateGameObject("Levels").AddComponent<LevelManager>();
  manager.Player = f.player;
  manager._levelHandler = &f.world.CreateGameObject("Level1").AddComponent<Level>();
  GameObject& hud = f.world.CreateGameObject("Edges");
  HurtEdgeFlash& flash = hud.AddComponent<HurtEdgeFlash>();
  for (float alpha : {0.3f, 0.6f}) {
    Image& edge = f.world.CreateGameObject("Edge", &hud.transform()).AddComponent<Image>();
    edge.color = {0.9f, 0.1f, 0.1f, alpha};
    flash.Edges.push_back(&edge);
  }
  f.Step(2);
  for (const Ref<Image>& edge : flash.Edges) EXPECT_FALSE(edge->enabled()) << "nothing shows before a hit";

  auto peakAfterHit = [&] {
    f.health->GiveDamage(5);
    float peak = 0;
    for (int i = 0; i < 60; ++i) {
      f.Step();
      peak = std::max(peak, flash.Edges[1]->color.a);
    }
    return peak;
  };
  EXPECT_NEAR(peakAfterHit(), 0.6f, 0.1f) << "the first hit flashes to the edge's own strength";
  EXPECT_FALSE(flash.flashing());
  for (const Ref<Image>& edge : flash.Edges) EXPECT_FALSE(edge->enabled()) << "and the flash is over";
  EXPECT_EQ(peakAfterHit(), 0) << "a second hit in the same level does not flash";
  manager._levelHandler = &f.world.CreateGameObject("Level2").AddComponent<Level>();
  f.Step();
  EXPECT_GT(peakAfterHit(), 0.5f) << "the next level's first hit flashes again";
}

}  // namespace
}  // namespace game
