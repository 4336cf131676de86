// The shipped character and ragdoll templates, loaded through the content loader: characters
// animate their skeleton and hold a sword in the right hand; a ragdoll dropped above the floor
// comes to rest on it, and a push throws it.

#include <gtest/gtest.h>

#include "platform/anim/anim_types.h"
#include "platform/anim/animator.h"
#include "platform/anim/ragdoll_body.h"
#include "platform/anim/skinned_mesh_renderer.h"
#include "platform/assets/assets.h"
#include "platform/core/project_settings.h"
#include "platform/physics/physics.h"
#include "platform/render/mesh_filter.h"
#include "platform/render/render_types.h"
#include "support/temp_folder.h"
#include "support/test_world.h"

namespace game {
namespace {

namespace fs = std::filesystem;
using test::TempFolder;
using test::TestWorld;
using test::WriteFile;

// Stands in for the game's fighter: takes every animation event.
class EventLog : public Behaviour {
 public:
  bool OnAnimationEvent(std::string_view name) override {
    events.emplace_back(name);
    return true;
  }
  std::vector<std::string> events;
};

class HumanoidTemplates : public ::testing::Test {
 protected:
  void SetUp() override {
    ProjectSettings::Get().Reset();
    RegisterPhysicsTypes();
    RegisterRenderTypes();
    RegisterAnimTypes();
    RegisterAnimAssetKinds(assets);
    const fs::path source = GAME_SOURCE_ASSETS_DIR;
    WriteFile(dir / "project.json", "{}");
    for (const char* folder : {"clips", "meshes", "materials"})
      fs::copy(source / folder, dir / folder, fs::copy_options::recursive);
    fs::create_directories(dir / "templates");
    for (const char* t : kTemplates)
      fs::copy_file(source / "templates" / (std::string(t) + ".json"), dir / "templates" / (std::string(t) + ".json"));
    ASSERT_TRUE(assets.LoadAll(dir.path)) << (assets.errors().count() ? assets.errors().all()[0].Line() : "");
    // The floor: a static box whose top is y = 0.
    GameObject& floor = tw.world.CreateGameObject("Floor");
    floor.transform().SetPosition({0, -0.5f, 0});
    floor.AddComponent<BoxCollider>().size = {20, 1, 20};
  }
  void TearDown() override { ProjectSettings::Get().Reset(); }

  GameObject& Spawn(const char* name, Vec3 at, Quat rotation = math::Identity()) {
    const GameObject* t = assets.FindTemplate(name);
    EXPECT_NE(t, nullptr) << name;
    return tw.world.Instantiate(*t, at, rotation);
  }
  // Lowest and highest point of every collider of the ragdoll.
  static std::pair<float, float> Heights(GameObject& ragdoll) {
    float lo = 1e9f, hi = -1e9f;
    for (Collider* c : ragdoll.GetComponentsInChildren<Collider>()) {
      Vec3 mn, mx;
      c->GetBounds(mn, mx);
      lo = std::min(lo, mn.y);
      hi = std::max(hi, mx.y);
    }
    return {lo, hi};
  }

  static constexpr const char* kTemplates[] = {"CharacterBase", "EnemyBrute", "EnemyThrower", "Ragdoll",
                                               "RagdollBrute"};
  TempFolder dir;
  Assets assets;
  TestWorld tw;
};

TEST_F(HumanoidTemplates, CharactersIdleSwingAndHoldTheirSword) {
  for (const char* name : {"CharacterBase", "EnemyBrute", "EnemyThrower"}) {
    SCOPED_TRACE(name);
    GameObject& c = Spawn(name, {0, 0, 0});
    auto* skin = c.GetComponent<SkinnedMeshRenderer>();
    ASSERT_NE(skin, nullptr);
    ASSERT_NE(skin->sharedMesh.get(), nullptr);
    ASSERT_EQ(skin->bones.size(), skin->sharedMesh->bindPoses.size());
    for (const auto& bone : skin->bones) EXPECT_NE(bone.get(), nullptr);
    auto* animator = c.GetComponent<Animator>();
    ASSERT_NE(animator, nullptr);
    auto& log = c.AddComponent<EventLog>();
    tw.Step();
    EXPECT_EQ(animator->currentState(), "Idle");
    animator->Play("Attack");
    tw.StepSeconds(0.4f);
    EXPECT_EQ(animator->currentState(), "Attack");
    tw.StepSeconds(0.5f);
    EXPECT_EQ(animator->currentState(), "Idle");
    EXPECT_EQ(log.events.size(), 2u);
    EXPECT_EQ(log.events.back(), "OffCD");
    for (const auto& e : tw.log.entries) ADD_FAILURE() << e.text;
    Destroy(c);
    tw.Step();
  }
  // The sword rides in the right hand, blade forward.
  GameObject& hero = Spawn("CharacterBase", {0, 0, 0});
  tw.Step();
  auto* sword = hero.GetComponentInChildren<MeshFilter>();
  ASSERT_NE(sword, nullptr);
  EXPECT_EQ(sword->transform().parent()->gameObject().name(), "Hand.R");
  EXPECT_GT(sword->transform().up().z, 0.5f);
}

TEST_F(HumanoidTemplates, RagdollDroppedAboveTheFloorRestsOnItWithinThreeSeconds) {
  for (const char* name : {"Ragdoll", "RagdollBrute"}) {
    SCOPED_TRACE(name);
    GameObject& r = Spawn(name, {0, 1, 0}, math::Euler(0, 30, 0));
    auto& ragdoll = *r.GetComponent<RagdollBody>();
    EXPECT_EQ(ragdoll.bodies().size(), 11u);
    tw.Step(10);
    EXPECT_FALSE(ragdoll.IsAtRest());
    tw.Step(170);  // 3 s in all
    EXPECT_TRUE(ragdoll.IsAtRest(0.1f));
    const auto [lo, hi] = Heights(r);
    // On the floor, neither through it nor standing: it has fallen over.
    EXPECT_GT(lo, -0.03f);
    EXPECT_LT(lo, 0.05f);
    EXPECT_LT(hi, 0.8f);
    // Joints held: each bone stays close to the bone above it.
    for (Rigidbody* rb : r.GetComponentsInChildren<Rigidbody>()) {
      const Transform* parent = rb->transform().parent();
      if (parent == &r.transform()) continue;
      EXPECT_LT(glm::length(rb->transform().position() - parent->position()), 0.45f) << rb->gameObject().name();
    }
    Destroy(r);
    tw.Step();
  }
}

TEST_F(HumanoidTemplates, APushThrowsTheRagdoll) {
  GameObject& r = Spawn("Ragdoll", {0, 0, 0});
  auto& ragdoll = *r.GetComponent<RagdollBody>();
  tw.StepSeconds(3.0f);
  ASSERT_TRUE(ragdoll.IsAtRest(0.1f));
  const Vec3 before = r.transform().Find("Hips")->position();
  ragdoll.Push({0, 4 * ragdoll.totalMass(), 6 * ragdoll.totalMass()});  // 4 m/s up, 6 m/s along +Z
  tw.Step(20);
  const Vec3 after = r.transform().Find("Hips")->position();
  EXPECT_GT(after.z - before.z, 1.0f);
  EXPECT_GT(after.y - before.y, 0.2f);
  EXPECT_FALSE(ragdoll.IsAtRest());
}

}  // namespace
}  // namespace game
