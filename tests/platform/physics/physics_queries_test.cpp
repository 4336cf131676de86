// Ray casts, sphere casts and sphere overlaps: the table of everyday cases, the same-frame layer
// change the coin sweep relies on, the overlap order, and the three traps of the physics library's
// own queries (approximate rays, margin-rounded box edges, rays starting near a surface), checked
// against geometry computed here.

#include <fmt/format.h>

#include <cmath>
#include <functional>
#include <random>

#include "physics_fixture.h"

namespace game::test {
namespace {

class QueryTest : public PhysicsTest {
 protected:
  void SetUp() override {
    PhysicsTest::SetUp();
    Box("Floor", {0, -0.5f, 0}, {20, 1, 20}, Layer("Floor"));
    Box("Wall", {0, 1, 5}, {10, 2, 0.5f}, Layer("Wall"));
    Sphere("Coin", {3, 1, 0}, 0.5f, Layer("Money"), true);
    Box("Hidden", {-3, 1, 0}, {1, 1, 1}, Layer("Floor")).gameObject().SetActive(false);
    Box("Off", {-6, 1, 0}, {1, 1, 1}, Layer("Floor")).SetEnabled(false);
    Capsule("Pillar", {6, 1, 0}, 0.5f, 2, Layer("Enemy"));
  }
};

struct RayCase {
  const char* name;
  Vec3 origin, direction;
  float maxDistance;
  std::vector<std::string> layers;  // empty: all
  const char* expected;             // nullptr: no hit
  float distance;
};

TEST_F(QueryTest, RaycastTable) {
  const RayCase cases[] = {
      {"hit floor", {0, 10, 0}, {0, -1, 0}, 100, {"Floor"}, "Floor", 10},
      {"unnormalised direction", {0, 10, 0}, {0, -7, 0}, 100, {"Floor"}, "Floor", 10},
      {"miss upward", {0, 10, 0}, {0, 1, 0}, 100, {}, nullptr, 0},
      {"max distance short", {0, 10, 0}, {0, -1, 0}, 9.9f, {}, nullptr, 0},
      {"max distance exact", {0, 10, 0}, {0, -1, 0}, 10, {}, "Floor", 10},
      {"layer filtered out", {0, 10, 0}, {0, -1, 0}, 100, {"Money"}, nullptr, 0},
      {"closest of two", {0, 1, -5}, {0, 0, 1}, 100, {}, "Wall", 9.75f},
      {"trigger is hit", {3, 5, 0}, {0, -1, 0}, 100, {}, "Coin", 3.5f},
      {"trigger behind filter", {3, 5, 0}, {0, -1, 0}, 100, {"Floor"}, "Floor", 5},
      {"inactive object ignored", {-3, 5, 0}, {0, -1, 0}, 100, {}, "Floor", 5},
      {"disabled collider ignored", {-6, 5, 0}, {0, -1, 0}, 100, {}, "Floor", 5},
      {"capsule side", {6, 1, -5}, {0, 0, 1}, 100, {"Enemy"}, "Pillar", 4.5f},
      {"capsule cap", {6, 5, 0}, {0, -1, 0}, 100, {"Enemy"}, "Pillar", 3},
      {"zero direction", {0, 10, 0}, {0, 0, 0}, 100, {}, nullptr, 0},
      {"starts inside wall", {0, 1, 5}, {0, 0, 1}, 100, {"Wall"}, nullptr, 0},
  };
  for (const RayCase& c : cases) {
    SCOPED_TRACE(c.name);
    const LayerSet layers = c.layers.empty() ? LayerSet::All() : LayerSet::Of(c.layers);
    auto hit = physics().Raycast(c.origin, c.direction, c.maxDistance, layers);
    if (!c.expected) {
      EXPECT_FALSE(hit.has_value());
      continue;
    }
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->collider->gameObject().name(), c.expected);
    EXPECT_NEAR(hit->distance, c.distance, 1e-4f);
    EXPECT_NEAR(glm::length(hit->point - (c.origin + glm::normalize(c.direction) * c.distance)), 0, 1e-4f);
  }
}

TEST_F(QueryTest, NormalsPointOutOfTheSurface) {
  auto floor = physics().Raycast({1, 3, 1}, {0.3f, -1, 0.2f}, 100, LayerSet::Of({"Floor"}));
  ASSERT_TRUE(floor);
  EXPECT_NEAR(glm::distance(floor->normal, Vec3(0, 1, 0)), 0, 1e-5f);
  auto pillar = physics().Raycast({8, 1, 0}, {-1, 0, 0}, 100, LayerSet::Of({"Enemy"}));
  ASSERT_TRUE(pillar);
  EXPECT_NEAR(glm::distance(pillar->normal, Vec3(1, 0, 0)), 0, 1e-5f);
}

TEST_F(QueryTest, LayerChangeCountsForTheNextQueryOfTheSameFrame) {
  const LayerSet money = LayerSet::Of({"Money"});
  auto hit = physics().Raycast({3, 5, 0}, {0, -1, 0}, 100, money);
  ASSERT_TRUE(hit);
  hit->collider->gameObject().SetLayer(0);
  EXPECT_FALSE(physics().Raycast({3, 5, 0}, {0, -1, 0}, 100, money));
  EXPECT_FALSE(physics().SphereCast({3, 5, 0}, 0.2f, {0, -1, 0}, 100, money));
  EXPECT_TRUE(physics().OverlapSphere({3, 1, 0}, 0.1f, money).empty());
}

// Queries keep each layer's colliders apart: a layer change must move the collider there before
// the very next query, in either direction, also when the object moved in between, when the layer
// went back before any query, when the collider was off during the change, and across a step.
TEST_F(QueryTest, LayerChangesAndMovesBetweenQueriesOfOneFrame) {
  const LayerSet money = LayerSet::Of({"Money"}), enemy = LayerSet::Of({"Enemy"});
  auto names = [&](LayerSet layers, Vec3 at) {
    std::vector<std::string> out;
    for (const Ref<Collider>& c : physics().OverlapSphere(at, 0.1f, layers)) out.push_back(c->gameObject().name());
    return out;
  };
  const std::vector<std::string> pillar{"Pillar"}, none;
  GameObject& o = physics().OverlapSphere({6, 1, 0}, 0.1f, enemy).at(0)->gameObject();

  o.SetLayer(Layer("Money"));
  EXPECT_EQ(names(money, {6, 1, 0}), pillar);
  EXPECT_EQ(names(enemy, {6, 1, 0}), none);
  auto ray = physics().Raycast({6, 5, 0}, {0, -1, 0}, 100, money);
  ASSERT_TRUE(ray);
  EXPECT_EQ(ray->collider->gameObject().name(), "Pillar");

  o.transform().SetPosition({-8, 1, -8});
  o.SetLayer(Layer("Enemy"));
  EXPECT_EQ(names(money, {6, 1, 0}), none);
  EXPECT_EQ(names(money, {-8, 1, -8}), none);
  EXPECT_EQ(names(enemy, {-8, 1, -8}), pillar);
  auto sweep = physics().SphereCast({-8, 1, -12}, 0.2f, {0, 0, 1}, 100, enemy);
  ASSERT_TRUE(sweep);
  EXPECT_NEAR(sweep->distance, 3.3f, 1e-4f);

  o.SetLayer(0);
  o.SetLayer(Layer("Enemy"));
  EXPECT_EQ(names(enemy, {-8, 1, -8}), pillar);
  EXPECT_EQ(names(LayerSet::Of({"Default"}), {-8, 1, -8}), none);

  auto& collider = *o.GetComponent<CapsuleCollider>();
  collider.SetEnabled(false);
  o.SetLayer(Layer("Money"));
  EXPECT_EQ(names(money, {-8, 1, -8}), none);
  collider.SetEnabled(true);
  EXPECT_EQ(names(money, {-8, 1, -8}), pillar);
  EXPECT_EQ(names(enemy, {-8, 1, -8}), none);

  tw.Step();
  o.SetLayer(Layer("Enemy"));
  o.transform().SetPosition({6, 1, 0});
  EXPECT_EQ(names(enemy, {6, 1, 0}), pillar);
  EXPECT_EQ(names(LayerSet::All(), {-8, 1, -8}), none);
  tw.Step();
  EXPECT_EQ(names(enemy, {6, 1, 0}), pillar);
  EXPECT_EQ(names(money, {6, 1, 0}), none);
}

TEST_F(QueryTest, MovedTransformCountsWithoutAStep) {
  GameObject& coin = physics().Raycast({3, 5, 0}, {0, -1, 0})->collider->gameObject();
  coin.transform().SetPosition({0, 3, -3});
  EXPECT_EQ(physics().Raycast({3, 5, 0}, {0, -1, 0})->collider->gameObject().name(), "Floor");
  EXPECT_EQ(physics().Raycast({0, 3, -8}, {0, 0, 1})->collider->gameObject().name(), "Coin");
  // A parent's move carries the child's collider along.
  GameObject& holder = tw.world.CreateGameObject("Holder");
  coin.transform().SetParent(&holder.transform());
  holder.transform().SetPosition({-8, 0, 0});
  auto hit = physics().Raycast({-8, 3, -8}, {0, 0, 1}, 100, LayerSet::Of({"Money"}));
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit->distance, 4.5f, 1e-4f);
}

// Transforms report their own moves to the physics; each way of moving must be seen whether or not
// something (the renderer, game code) read the placement in between. Each case has a lane of its own.
TEST_F(QueryTest, EveryWayOfMovingIsSeenByTheNextQuery) {
  struct Case {
    const char* name;
    float z;
    // Moves a collider along its lane; returns its object and the x where it should be.
    std::function<std::pair<GameObject*, float>(float z)> move;
  };
  const LayerSet enemy = LayerSet::Of({"Enemy"});
  auto pillar = [&](float x, float z) -> GameObject& {
    return Capsule("Mover", {x, 1, z}, 0.4f, 2, Layer("Enemy")).gameObject();
  };
  auto query = [&](float z) { physics().Raycast({0, 5, z}, {0, -1, 0}); };
  const Case cases[] = {
      {"its own move after a read", -3,
       [&](float z) {
         GameObject& o = pillar(0, z);
         query(z);
         o.transform().position();
         o.transform().SetPosition({2, 1, z});
         return std::pair{&o, 2.0f};
       }},
      {"a parent's second move, the first one never read", -5,
       [&](float z) {
         GameObject& holder = Object("Holder", {0, 0, 0});
         GameObject& o = pillar(0, z);
         o.transform().SetParent(&holder.transform());
         holder.transform().SetPosition({1, 0, 0});
         query(z);
         holder.transform().SetPosition({3, 0, 0});
         return std::pair{&o, 3.0f};
       }},
      {"moved right after a step wrote its body back", -7,
       [&](float z) {
         GameObject& o = pillar(0, z);
         AddBody(*o.GetComponent<CapsuleCollider>(), false);
         tw.Step();
         o.transform().SetPosition({-2, 1, z});
         return std::pair{&o, -2.0f};
       }},
      {"the one left of two colliders on an object", -9,
       [&](float z) {
         GameObject& o = pillar(0, z);
         auto& second = o.AddComponent<SphereCollider>();
         query(z);
         tw.world.Destroy(second);
         tw.Step();
         o.transform().SetPosition({4, 1, z});
         return std::pair{&o, 4.0f};
       }},
      {"a new collider in the place of a removed one", 8,
       [&](float z) {
         GameObject& gone = pillar(0, z);
         gone.transform().SetPosition({1, 1, z});
         tw.world.Destroy(gone);
         tw.Step();
         GameObject& o = pillar(0, z);
         query(z);
         o.transform().SetPosition({-4, 1, z});
         return std::pair{&o, -4.0f};
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto [o, x] = c.move(c.z);
    for (int step = 0; step < 2; ++step) {
      auto hit = physics().Raycast({x, 5, c.z}, {0, -1, 0}, 100, enemy);
      ASSERT_TRUE(hit) << "after " << step << " steps";
      EXPECT_EQ(&hit->collider->gameObject(), o);
      EXPECT_NEAR(hit->point.x, x, 0.05f);
      EXPECT_FALSE(physics().Raycast({x - 1, 5, c.z}, {0, -1, 0}, 100, enemy)) << "nothing left behind";
      tw.Step();
    }
  }
}

TEST_F(QueryTest, ScaleGrowsTheShape) {
  GameObject& pillar = physics().Raycast({6, 5, 0}, {0, -1, 0}, 100, LayerSet::Of({"Enemy"}))->collider->gameObject();
  pillar.transform().SetLocalScale({2, 1, 2});
  auto hit = physics().Raycast({6, 1, -5}, {0, 0, 1}, 100, LayerSet::Of({"Enemy"}));
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit->distance, 4.0f, 1e-4f);
}

// The teleport marks every coin on its path: it sweeps, moves the coin it found to layer 0 and
// sweeps again until nothing is found.
TEST_F(PhysicsTest, SweepFindsEveryCoinOnThePathOnce) {
  Box("Floor", {0, -0.5f, 0}, {40, 1, 40}, Layer("Floor"));
  for (int i = 5; i >= 1; --i)
    Sphere("Coin" + std::to_string(i), {i * 2.0f, 0.5f, 0.2f * (i % 2)}, 0.3f, Layer("Money"), true);
  Sphere("Aside", {6, 0.5f, 3}, 0.3f, Layer("Money"), true);
  Sphere("Beyond", {14, 0.5f, 0}, 0.3f, Layer("Money"), true);
  const LayerSet money = LayerSet::Of({"Money"});
  const Vec3 from(0, 0.5f, 0), to(11, 0.5f, 0);
  std::vector<std::string> found;
  for (int guard = 0; guard < 100; ++guard) {
    auto hit = physics().SphereCast(from, 0.5f, to - from, glm::distance(from, to), money);
    if (!hit) break;
    found.push_back(hit->collider->gameObject().name());
    hit->collider->gameObject().SetLayer(0);
  }
  EXPECT_EQ(found, (std::vector<std::string>{"Coin1", "Coin2", "Coin3", "Coin4", "Coin5"}));
}

TEST_F(PhysicsTest, SphereCastStartingInContactAndStandingStill) {
  Sphere("Near", {0.6f, 0, 0}, 0.3f);
  auto hit = physics().SphereCast({0, 0, 0}, 0.5f, {0, 0, 1}, 10);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->distance, 0);
  EXPECT_NEAR(glm::distance(hit->point, Vec3(0.3f, 0, 0)), 0, 1e-5f);
  EXPECT_TRUE(physics().SphereCast({0, 0, 0}, 0.5f, {0, 0, 0}, 10));
  EXPECT_FALSE(physics().SphereCast({0, 0, 0}, 0.2f, {0, 0, 0}, 10));
  EXPECT_FALSE(physics().SphereCast({0, 0, 0}, 0.2f, {0, 0, 1}, 10));
}

TEST_F(PhysicsTest, OverlapListsTouchingCollidersInCreationOrder) {
  Sphere("Far", {4, 0, 0}, 0.5f);
  Box("Middle", {0, 0, 2}, {1, 1, 1});
  Capsule("Near", {0, 0, -1}, 0.5f, 2);
  Sphere("Touching", {0, 5.5f, 0}, 0.5f);  // exactly touching counts
  Sphere("Outside", {0, -6, 0}, 0.5f);
  Sphere("Gone", {1, 1, 0}, 0.5f).gameObject().SetActive(false);
  std::vector<Ref<Collider>> results;
  ASSERT_EQ(physics().OverlapSphere({0, 0, 0}, 5, LayerSet::All(), results), 4);
  std::vector<std::string> names;
  for (auto& r : results) names.push_back(r->gameObject().name());
  EXPECT_EQ(names, (std::vector<std::string>{"Far", "Middle", "Near", "Touching"}));
  // The buffer is reused: a second query replaces the first's results.
  EXPECT_EQ(physics().OverlapSphere({4, 0, 0}, 0.1f, LayerSet::All(), results), 1);
  EXPECT_EQ(results[0]->gameObject().name(), "Far");
}

// ---------------------------------------------------------------- the three traps

// Distance from p to an oriented box, computed here from its corners' frame.
float DistanceToBox(Vec3 p, Vec3 c, Quat q, Vec3 half) {
  const Vec3 local = glm::inverse(q) * (p - c);
  const Vec3 d = glm::max(glm::abs(local) - half, Vec3(0));
  return glm::length(d);
}
// How far inside (negative) or outside p is, in units of the box's half size on its worst axis.
float BoxLevel(Vec3 p, Vec3 c, Quat q, Vec3 half) {
  const Vec3 l = glm::abs(glm::inverse(q) * (p - c)) / half;
  return std::max(l.x, std::max(l.y, l.z));
}

TEST_F(PhysicsTest, RayHitsLieOnTheBoxTheyReport) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> u(-1, 1);
  struct Placed {
    Vec3 c, half;
    Quat q;
  };
  std::vector<Placed> boxes;
  for (int i = 0; i < 40; ++i) {
    const Vec3 c(u(rng) * 30, u(rng) * 3, u(rng) * 30),
        size(1 + std::fabs(u(rng)) * 3, 0.5f + std::fabs(u(rng)), 1 + std::fabs(u(rng)) * 3);
    const Quat q = math::Euler(u(rng) * 180, u(rng) * 180, u(rng) * 180);
    auto& b = Box(fmt::format("B{}", i), c, size);
    b.transform().SetRotation(q);
    boxes.push_back({c, size * 0.5f, b.transform().rotation()});
  }
  int hits = 0;
  for (int i = 0; i < 500; ++i) {
    const Placed& target = boxes[static_cast<std::size_t>(i) % boxes.size()];
    const Vec3 origin(u(rng) * 40, 15 + u(rng) * 3, u(rng) * 40);
    const Vec3 aim = target.c + target.q * (Vec3(u(rng), u(rng), u(rng)) * target.half);
    auto hit = physics().Raycast(origin, aim - origin, 200);
    if (!hit) continue;
    ++hits;
    const int index = std::stoi(hit->collider->gameObject().name().substr(1));
    const Placed& b = boxes[static_cast<std::size_t>(index)];
    // On the surface of the box it names...
    ASSERT_NEAR(BoxLevel(hit->point, b.c, b.q, b.half), 1.0f, 1e-4f) << "ray " << i;
    // ...and no box is entered on the way there.
    const Vec3 dir = glm::normalize(aim - origin);
    for (float t = 0; t < hit->distance - 1e-3f; t += 0.1f)
      for (const Placed& other : boxes)
        ASSERT_GT(BoxLevel(origin + dir * t, other.c, other.q, other.half), 1.0f - 1e-4f);
  }
  EXPECT_GT(hits, 350);
}

// Sweeps through a cluttered scene on several layers find the first thing on their path: the sphere
// overlaps nothing on the way to the reported hit and touches something just past it.
TEST_F(PhysicsTest, SweepsStopAtTheFirstColliderOnTheirPath) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> u(-1, 1);
  const int layers[] = {0, Layer("Floor"), Layer("Enemy")};
  for (int i = 0; i < 60; ++i) {
    const Vec3 c(u(rng) * 20, u(rng) * 3, u(rng) * 20);
    const int layer = layers[i % 3];
    if (i % 4 == 3) {
      Capsule(fmt::format("C{}", i), c, 0.3f + std::fabs(u(rng)) * 0.5f, 2, layer);
    } else {
      auto& b = Box(fmt::format("B{}", i), c,
                    Vec3(0.5f) + Vec3(std::fabs(u(rng)), std::fabs(u(rng)), std::fabs(u(rng))) * 2.0f, layer);
      b.transform().SetRotation(math::Euler(u(rng) * 180, u(rng) * 180, u(rng) * 180));
    }
  }
  int hits = 0;
  for (int i = 0; i < 300; ++i) {
    const float radius = 0.1f + std::fabs(u(rng)) * 0.5f;
    const Vec3 origin(u(rng) * 25, u(rng) * 4, u(rng) * 25), to(u(rng) * 25, u(rng) * 4, u(rng) * 25);
    const Vec3 dir = glm::normalize(to - origin);
    const LayerSet mask = i % 2 ? LayerSet::All() : LayerSet::Of({"Floor", "Enemy"});
    if (!physics().OverlapSphere(origin, radius, mask).empty()) continue;
    auto hit = physics().SphereCast(origin, radius, dir, 30, mask);
    const float end = hit ? hit->distance : 30;
    for (float t = 0; t < end - 1e-3f; t += 0.05f)
      ASSERT_TRUE(physics().OverlapSphere(origin + dir * t, radius, mask).empty()) << "sweep " << i << " at " << t;
    if (!hit) continue;
    ++hits;
    EXPECT_FALSE(physics().OverlapSphere(origin + dir * (end + 1e-3f), radius, mask).empty()) << "sweep " << i;
  }
  EXPECT_GT(hits, 100);
}

TEST_F(PhysicsTest, BoxEdgesAreSharp) {
  Box("Crate", {0, 0, 0}, {1, 1, 1});
  // Straight down just inside a corner: the top face, not a rounded edge below it.
  auto hit = physics().Raycast({0.499f, 5, 0.499f}, {0, -1, 0});
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit->point.y, 0.5f, 1e-5f);
  // A sphere swept past the edge touches it where the geometry says.
  for (float offset : {0.0f, 0.1f, 0.2f, 0.21f}) {
    SCOPED_TRACE(offset);
    const Vec3 from(-5, 0.5f + offset, 0.5f + offset);
    auto sweep = physics().SphereCast(from, 0.3f, {1, 0, 0}, 20);
    ASSERT_TRUE(sweep);
    const Vec3 centre = from + Vec3(1, 0, 0) * sweep->distance;
    EXPECT_NEAR(DistanceToBox(centre, Vec3(0), math::Identity(), Vec3(0.5f)), 0.3f, 1e-4f);
    EXPECT_GT(DistanceToBox(centre - Vec3(1e-3f, 0, 0), Vec3(0), math::Identity(), Vec3(0.5f)), 0.3f);
    EXPECT_NEAR(DistanceToBox(sweep->point, Vec3(0), math::Identity(), Vec3(0.5f)), 0, 1e-5f);
  }
  EXPECT_FALSE(physics().SphereCast({-5, 0.81f, 0.81f}, 0.3f, {1, 0, 0}, 20));
}

TEST_F(PhysicsTest, RaysStartingNearASurfaceHitIt) {
  Box("Floor", {0, -0.5f, 0}, {10, 1, 10});
  for (float gap : {0.0f, 5e-5f, 1e-4f, 1e-3f, 5e-3f, 1e-2f}) {
    SCOPED_TRACE(gap);
    auto down = physics().Raycast({1, gap, 1}, {0, -1, 0}, 10);
    ASSERT_TRUE(down);
    EXPECT_NEAR(down->distance, gap, 1e-5f);
    auto sweep = physics().SphereCast({1, 0.2f + gap, 1}, 0.2f, {0, -1, 0}, 10);
    ASSERT_TRUE(sweep);
    EXPECT_NEAR(sweep->distance, gap, 1e-4f);
  }
  // Leaving the surface, or starting inside the box, does not hit it.
  EXPECT_FALSE(physics().Raycast({1, 0, 1}, {0, 1, 0}, 10));
  EXPECT_FALSE(physics().Raycast({1, -0.01f, 1}, {0, -1, 0}, 10));
}

}  // namespace
}  // namespace game::test
