/*
 * Moves a trigger marker among boxes in a small test world and reads IsCanTeleport after each
 * move, checking that only contacts tagged Wall change it and that leaving one wall sets it true
 * again.
 */
#include <gtest/gtest.h>

#include "platform/physics/physics.h"
#include "support/test_world.h"
#include "teleport/teleport_check.h"

namespace game {
namespace {

// A marker (kinematic trigger) moved between walls; physics reports the contacts between frames.
struct MarkerFixture {
  test::TestWorld t;
  // Initialised in declaration order: the marker needs the world above it, and the check needs the
  // marker.
  GameObject& marker = t.world.CreateGameObject("Marker");
  TeleportCheck& check = marker.AddComponent<TeleportCheck>();
  MarkerFixture() {
    marker.AddComponent<Rigidbody>().isKinematic = true;
    marker.AddComponent<SphereCollider>().isTrigger = true;
    // Starts far from where the tests put their walls, so nothing touches it before the first
    // MoveTo.
    marker.transform().SetPosition({0, 0, -50});
  }
  GameObject& Wall(const char* name, Vec3 at, const char* tag) {
    GameObject& w = t.world.CreateGameObject(name);
    w.SetTag(tag);
    w.transform().SetPosition(at);
    w.AddComponent<BoxCollider>().size = {2, 2, 2};
    return w;
  }
  void MoveTo(Vec3 p) {
    marker.transform().SetPosition(p);
    // Steps the world so the contacts at the new place are reported before the caller reads the
    // flag.
    t.Step(2);
  }
};

TEST(TeleportCheck, WallsBlockAndLeavingEitherOfTwoUnblocks) {
  MarkerFixture f;
  EXPECT_TRUE(f.check.IsCanTeleport) << "never touched anything";
  f.Wall("A", {0, 0, 0}, "Wall");
  f.Wall("B", {1, 0, 0}, "Wall");
  f.MoveTo({0.5f, 0, 0});  // inside both
  EXPECT_FALSE(f.check.IsCanTeleport);
  // A spans x -1 to 1 and B 0 to 2.
  f.MoveTo({1.9f, 0, 0});  // left A, still inside B: a plain switch, not a count
  EXPECT_TRUE(f.check.IsCanTeleport);
  f.MoveTo({10, 0, 0});
  EXPECT_TRUE(f.check.IsCanTeleport);
  f.MoveTo({0, 0, 0});
  EXPECT_FALSE(f.check.IsCanTeleport);
}

TEST(TeleportCheck, OtherTagsChangeNothing) {
  MarkerFixture f;
  // Shares its first letters with Wall, so a prefix match would fail here.
  f.Wall("Look", {0, 0, 0}, "WallLike");
  f.Wall("Plain", {5, 0, 0}, "Untagged");
  f.MoveTo({0, 0, 0});
  EXPECT_TRUE(f.check.IsCanTeleport);
  f.MoveTo({5, 0, 0});
  EXPECT_TRUE(f.check.IsCanTeleport);
}

}  // namespace
}  // namespace game
