// Physics components as content and templates see them: registered by name, listing their fields,
// and copied by Instantiate without sharing the original's place in the physics world.

#include <set>

#include "physics_fixture.h"

namespace game::test {
namespace {

// Collects the names a component reports, one override for each field type used by the physics
// components. Values are ignored, and the set makes the order of reporting irrelevant.
struct FieldNames : RecursiveFieldVisitor {
  std::set<std::string> names;
  void Visit(std::string_view n, bool&) override { names.emplace(n); }
  void Visit(std::string_view n, int&) override { names.emplace(n); }
  void Visit(std::string_view n, float&) override { names.emplace(n); }
  void Visit(std::string_view n, Vec3&) override { names.emplace(n); }
  void VisitRef(std::string_view n, RefField&) override { names.emplace(n); }
};

TEST_F(PhysicsTest, TypesAreRegisteredWithTheirAuthoredFields) {
  RegisterPhysicsTypes();
  // The sets are compared for equality, so a field added to or removed from one of these
  // components must be changed here as well.
  const std::pair<const char*, std::set<std::string>> expected[] = {
      {"BoxCollider", {"center", "isTrigger", "size"}},
      {"SphereCollider", {"center", "isTrigger", "radius"}},
      {"CapsuleCollider", {"center", "isTrigger", "radius", "height", "direction"}},
      {"Rigidbody", {"mass", "drag", "angularDrag", "useGravity", "isKinematic"}},
      {"HingeJoint", {"connectedBody", "anchor", "axis", "useLimits", "minAngle", "maxAngle"}},
      {"ConeTwistJoint", {"connectedBody", "anchor", "axis", "swingLimit1", "swingLimit2", "twistLimit"}},
  };
  for (const auto& [name, fields] : expected) {
    SCOPED_TRACE(name);
    const ComponentType* type = ComponentTypes::Find(name);
    // Both factory functions are checked before `create` is called; the component it makes is
    // visited without belonging to any object.
    ASSERT_TRUE(type && type->create && type->clone);
    auto component = type->create();
    FieldNames v;
    component->Fields(v);
    EXPECT_EQ(v.names, fields);
  }
}

TEST_F(PhysicsTest, CopiesOfATemplateAreSeparateBodies) {
  auto prefab = GameObject::CreateDetached("Ball");
  prefab->AddComponent<SphereCollider>().radius = 0.5f;
  prefab->AddComponent<Rigidbody>().useGravity = false;
  physics();
  GameObject& a = tw.world.Instantiate(*prefab, Vec3(0, 0, 0), math::Identity());
  GameObject& b = tw.world.Instantiate(*prefab, Vec3(5, 0, 0), math::Identity());
  // Two and not three: the detached template has the same components but takes no place in the
  // physics world.
  EXPECT_EQ(physics().colliderCount(), 2);
  EXPECT_EQ(physics().rigidbodyCount(), 2);
  a.GetComponent<Rigidbody>()->SetVelocity({1, 0, 0});
  tw.Step(60);
  EXPECT_GT(a.transform().position().x, 0.5f);
  // Exact equality is meant: without gravity, and with the velocity given to `a` alone, nothing
  // may move `b`.
  EXPECT_EQ(b.transform().position().x, 5);
  // Read before Destroy, since `a` must not be used afterwards; the last ray looks for a collider
  // left behind at this spot.
  const float aX = a.transform().position().x;
  tw.world.Destroy(a);
  tw.Step();
  EXPECT_EQ(physics().colliderCount(), 1);
  EXPECT_EQ(&physics().Raycast({5, 5, 0}, {0, -1, 0})->collider->gameObject(), &b);
  EXPECT_FALSE(physics().Raycast({aX, 5, 0}, {0, -1, 0}));
}

TEST_F(PhysicsTest, BadCapsuleAxisIsLoggedAndFallsBackToY) {
  auto& c = Object("Pole", {0, 0, 0}).AddComponent<CapsuleCollider>();  // enabled with a good axis
  // The axis is checked when the collider is enabled, so the bad value is set while it is off and
  // noticed when it comes back on.
  c.SetEnabled(false);
  c.direction = 7;
  c.SetEnabled(true);
  EXPECT_EQ(c.direction, 1);
  EXPECT_TRUE(tw.log.Contains("direction 7"));
  // The ray starts at y = 5 and travels 4, so it meets the capsule's top at y = 1: the capsule
  // stands upright, and the corrected axis was used for the shape as well as the field.
  EXPECT_NEAR(physics().Raycast({0, 5, 0}, {0, -1, 0})->distance, 4, 1e-4f);
}

}  // namespace
}  // namespace game::test
