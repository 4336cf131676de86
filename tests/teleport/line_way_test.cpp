#include <gtest/gtest.h>

#include "support/test_world.h"
#include "teleport/line_way.h"

namespace game {
namespace {

struct LineFixture {
  test::TestWorld t;
  GameObject& character = t.world.CreateGameObject("Character");
  GameObject& marker = t.world.CreateGameObject("Marker");
  GameObject& lineObject = t.world.CreateGameObject("Line");
  LineRenderer& lr = lineObject.AddComponent<LineRenderer>();
  LineWay& way = lineObject.AddComponent<LineWay>();
  LineFixture() {
    way.lr = &lr;
    way.startObj = &character;
    way.endObj = &marker;
    way.radius = 5;
    way.colorReady = {0, 1, 0, 1};
    way.colorError = {1, 0, 0, 1};
    lr.SetEnabled(false);
  }
};

TEST(LineWay, PointsSitHalfAUnitAboveBothEnds) {
  LineFixture f;
  f.character.transform().SetPosition({1, 0, 1});
  f.marker.transform().SetPosition({4, 0, 5});
  f.t.Step();
  ASSERT_EQ(f.lr.positionCount(), 2);
  EXPECT_EQ(f.lr.GetPosition(0), Vec3(1, 0.5f, 1));
  EXPECT_EQ(f.lr.GetPosition(1), Vec3(4, 0.5f, 5));
  EXPECT_TRUE(f.lr.enabled());
  EXPECT_TRUE(f.lr.useWorldSpace);
}

TEST(LineWay, ReadyUpToExactlyTheRadiusAndErrorBeyond) {
  struct Case {
    float length;
    bool ready;
  };
  for (Case c : {Case{0, true}, Case{3, true}, Case{5, true}, Case{5.001f, false}, Case{40, false}}) {
    LineFixture f;
    f.marker.transform().SetPosition({0, 0, c.length});  // 3-4-5 would round; keep it on one axis
    f.t.Step();
    const Rgba expected = c.ready ? f.way.colorReady : f.way.colorError;
    EXPECT_EQ(f.lr.startColor, expected) << c.length;
    EXPECT_EQ(f.lr.endColor, expected) << c.length;
  }
}

TEST(LineWay, NoMarkerYetDrawsAPointAtTheCharacter) {
  LineFixture f;
  f.way.endObj = nullptr;
  f.character.transform().SetPosition({2, 0, 2});
  f.t.Step();
  EXPECT_EQ(f.lr.GetPosition(1), f.lr.GetPosition(0));
  EXPECT_EQ(f.lr.startColor, f.way.colorReady);
}

}  // namespace
}  // namespace game
