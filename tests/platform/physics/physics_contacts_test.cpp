// Trigger and collision events after each step, and what deactivation and destruction do to them.

#include "physics_fixture.h"

namespace game::test {
namespace {

using Journal = std::vector<std::string>;

// A trigger zone reaching from -1 to 1 on each axis, and a kinematic ball of radius 0.25 that
// starts well outside it. Both objects write to the same journal.
class TriggerTest : public PhysicsTest {
 protected:
  // The base SetUp comes first because the helpers build on what it prepares. The zone gets its
  // journal here, ahead of any behaviour a test adds to it later, and the handler order depends on
  // that.
  void SetUp() override {
    PhysicsTest::SetUp();
    zone = &Box("Zone", {0, 0, 0}, {2, 2, 2}, 0, true);
    Listen(zone->gameObject());
    ball = &Sphere("Ball", {10, 0, 0}, 0.25f);
    AddBody(*ball, true);
    Listen(ball->gameObject());
  }
  // Teleports the ball and then steps: events come out of the steps, not out of setting the
  // position.
  void MoveBall(Vec3 p) {
    ball->transform().SetPosition(p);
    tw.Step(3);
  }
  // Plain pointers to components owned by their objects; once a test destroys the ball, `ball`
  // must not be used.
  BoxCollider* zone = nullptr;
  SphereCollider* ball = nullptr;
};

TEST_F(TriggerTest, EnterStayLeaveReenter) {
  tw.Step(3);
  EXPECT_TRUE(journal.empty());
  MoveBall({0.5f, 0, 0});
  EXPECT_EQ(journal, (Journal{"Zone Enter Ball", "Ball Enter Zone"}));
  journal.clear();
  MoveBall({-0.5f, 0.2f, 0});  // still inside
  // Thirty more steps of overlap add nothing, as the journal holds entering and leaving but not
  // staying.
  tw.Step(30);
  EXPECT_TRUE(journal.empty());
  MoveBall({5, 0, 0});
  EXPECT_EQ(journal, (Journal{"Zone Exit Ball", "Ball Exit Zone"}));
  journal.clear();
  MoveBall({0, 0, 0.9f});
  EXPECT_EQ(journal, (Journal{"Zone Enter Ball", "Ball Enter Zone"}));
}

TEST_F(TriggerTest, DeactivatedInsideGivesNoExitAndReentersOnReturn) {
  MoveBall({0, 0, 0});
  // Drops the first Enter, so what follows shows only the effect of deactivation.
  journal.clear();
  ball->gameObject().SetActive(false);
  tw.Step(5);
  EXPECT_TRUE(journal.empty());
  ball->gameObject().SetActive(true);
  tw.Step(3);
  EXPECT_EQ(journal, (Journal{"Zone Enter Ball", "Ball Enter Zone"}));
}

// Removes whatever enters, from inside the event handler, while the events of that pair are still
// being handed out.
class DestroyOnEnter : public Behaviour {
 public:
  void OnTriggerEnter(Collider& other) override { Destroy(other.gameObject()); }
};

TEST_F(TriggerTest, DestroyInsideAHandlerEndsThePair) {
  zone->gameObject().AddComponent<DestroyOnEnter>();
  MoveBall({0, 0, 0});
  // The zone's journal ran before the destroyer; the ball hears nothing after it.
  EXPECT_EQ(journal, (Journal{"Zone Enter Ball"}));
  // Only the zone's collider is left; the further steps below check that no late Exit arrives for
  // the destroyed ball.
  EXPECT_EQ(physics().colliderCount(), 1);
  tw.Step(5);
  EXPECT_EQ(journal, (Journal{"Zone Enter Ball"}));
}

TEST_F(TriggerTest, NeedsARigidBodyAndCollidingLayers) {
  // The ball is still at x = 10, so the crate and the zone are the only overlapping pair.
  Box("Crate", {0.5f, 0, 0}, {0.5f, 0.5f, 0.5f});  // static, inside the zone: no body on either side
  tw.Step(3);
  EXPECT_TRUE(journal.empty());
  // The zone is on layer 0, so turning off this pair of layers silences the ball although it sits
  // in the middle of the zone.
  ProjectSettings::Get().SetLayersCollide(0, Layer("Water"), false);
  ball->gameObject().SetLayer(Layer("Water"));
  MoveBall({0, 0, 0});
  EXPECT_TRUE(journal.empty());
  ball->gameObject().SetLayer(0);  // counts at the next step, without moving
  tw.Step(3);
  EXPECT_EQ(journal, (Journal{"Zone Enter Ball", "Ball Enter Zone"}));
}

TEST_F(TriggerTest, ChildColliderReportsToItsBodysObjectToo) {
  GameObject& holder = Object("Holder", {10, 5, 0});
  auto& rb = holder.AddComponent<Rigidbody>();
  rb.isKinematic = true;
  Listen(holder);
  GameObject& tip = holder.CreateChild("Tip");
  tip.AddComponent<SphereCollider>().radius = 0.2f;
  Listen(tip);
  // Moving the parent carries the tip's collider into the zone. The zone hears of the collider's
  // own object once, while both the tip and the holder of the body are told about the zone.
  holder.transform().SetPosition({0, 0, 0});
  tw.Step(3);
  EXPECT_EQ(journal, (Journal{"Zone Enter Tip", "Tip Enter Zone", "Holder Enter Zone"}));
}

TEST_F(PhysicsTest, BodyFallsOntoTheFloorAndRests) {
  auto& floor = Box("Floor", {0, -0.5f, 0}, {10, 1, 10});
  Listen(floor.gameObject());
  auto& crate = Box("Crate", {0, 3, 0}, {1, 1, 1});
  AddBody(crate, false, 2);
  Listen(crate.gameObject());
  tw.StepSeconds(3);
  // The floor is 1 thick and centred at -0.5, so its top is at 0 and a crate of edge 1 rests with
  // its centre at 0.5.
  EXPECT_NEAR(crate.transform().position().y, 0.5f, 0.01f);
  EXPECT_NEAR(crate.transform().position().x, 0, 0.01f);
  // One Hit on each side, although the crate goes on lying there for the rest of the 3 seconds.
  EXPECT_EQ(journal, (Journal{"Floor Hit Crate", "Crate Hit Floor"}));
  const Collision& seen = crate.gameObject().GetComponent<ContactJournal>()->last;
  EXPECT_NEAR(seen.normal.y, 1, 1e-3f);   // from the floor towards the crate
  EXPECT_GT(seen.relativeVelocity.y, 1);  // seen from the crate, the floor came up fast
  // Lifting it away ends the contact.
  journal.clear();
  crate.transform().SetPosition({0, 4, 0});
  // Two steps are enough to notice the separation and far too few for the crate to fall back and
  // hit again.
  tw.Step(2);
  EXPECT_EQ(journal, (Journal{"Floor Unhit Crate", "Crate Unhit Floor"}));
}

TEST_F(PhysicsTest, KinematicOnStaticIsNoCollision) {
  Box("Floor", {0, -0.5f, 0}, {10, 1, 10});
  // Its underside is at 0.4 - 0.5 = -0.1, so it overlaps the floor by 0.1, yet there is neither an
  // event nor a push outwards.
  auto& mover = Box("Mover", {0, 0.4f, 0}, {1, 1, 1});
  AddBody(mover, true);
  Listen(mover.gameObject());
  tw.Step(10);
  EXPECT_TRUE(journal.empty());
  EXPECT_NEAR(mover.transform().position().y, 0.4f, 1e-6f);
}

TEST_F(PhysicsTest, SlowTimeRunsFewerSteps) {
  physics();
  tw.Step(50, 0.02f);
  EXPECT_EQ(physics().stepCount(), 50);
  tw.world.time.timeScale = 0.2f;
  // Each frame now adds 0.02 × 0.2 = 0.004 s of game time, so 50 frames make 0.2 s, or 10 physics
  // steps of 0.02 s on top of the first 50.
  tw.Step(50, 0.02f);
  EXPECT_EQ(physics().stepCount(), 60);
}

TEST_F(PhysicsTest, ForceModes) {
  auto make = [&](float x) -> Rigidbody& {
    auto& s = Sphere("S", {x, 10, 0}, 0.5f);
    auto& rb = AddBody(s, false, 2);
    rb.useGravity = false;
    return rb;
  };
  Rigidbody& impulse = make(0);
  Rigidbody& force = make(5);
  Rigidbody& change = make(10);
  impulse.AddForce({4, 0, 0}, ForceMode::Impulse);
  change.AddForce({4, 0, 0}, ForceMode::VelocityChange);
  force.AddForce({100, 0, 0}, ForceMode::Force);  // for one step only
  // Impulse and VelocityChange act at once, before any step. The impulse is divided by the mass, 4
  // / 2 = 2, while the velocity change ignores it and gives 4.
  EXPECT_NEAR(impulse.velocity().x, 2, 1e-4f);
  EXPECT_NEAR(change.velocity().x, 4, 1e-4f);
  tw.Step(1, 0.02f);
  // Ten more steps show that the force was used up by the first: it leaves 100 / 2 × 0.02 = 1,
  // where a lasting force would have reached 11.
  tw.Step(10, 0.02f);
  EXPECT_NEAR(force.velocity().x, 100 / 2.0f * 0.02f, 1e-3f);
  EXPECT_NEAR(impulse.velocity().x, 2, 1e-3f);
}

TEST_F(PhysicsTest, HingeKeepsItsLimit) {
  auto& base = Box("Base", {0, 2, 0}, {0.2f, 0.2f, 0.2f});
  AddBody(base, true);
  auto& arm = Box("Arm", {0.5f, 2, 0}, {1, 0.1f, 0.1f});
  Rigidbody& armBody = AddBody(arm, false);
  auto& hinge = arm.gameObject().AddComponent<HingeJoint>();
  hinge.connectedBody = base.gameObject().GetComponent<Rigidbody>();
  // In the arm's own space: the arm is 1 long and centred at x = 0.5, so this end lies at the
  // centre of the base. Turning about z swings the arm in the xy plane.
  hinge.anchor = {-0.5f, 0, 0};
  hinge.axis = {0, 0, 1};
  hinge.useLimits = true;
  hinge.minAngle = -30;
  hinge.maxAngle = 30;
  tw.Step(2);  // the joint is made at the first physics step
  ASSERT_TRUE(hinge.active());
  float lowest = 0;
  for (int i = 0; i < 120; ++i) {
    tw.Step(1);
    // The arm's angle below the horizontal, from its end points, independent of the joint.
    const Vec3 along = arm.transform().TransformDirection({1, 0, 0});
    // `along` has length 1, so its y is the sine of the arm's angle: -0.5 would be -30 degrees.
    // The lowest value over all steps is kept, so a brief overshoot is caught too.
    lowest = std::min(lowest, glm::degrees(std::asin(along.y)));
    // The pinned end may stray at most 0.02 from the base's centre in every step, not just at the
    // end.
    EXPECT_NEAR(glm::distance(arm.transform().TransformPoint({-0.5f, 0, 0}), Vec3(0, 2, 0)), 0, 0.02f);
  }
  EXPECT_LT(lowest, -25);  // gravity pulls it to the limit...
  EXPECT_GT(lowest, -33);  // ...and no further
  EXPECT_NEAR(hinge.angle(), -30, 3);
  (void)armBody;
}

}  // namespace
}  // namespace game::test
