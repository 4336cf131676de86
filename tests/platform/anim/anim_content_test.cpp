// The shipped clips and effect templates load through the content loader, with the recipes and the
// clip kind registered, and behave as the game expects of them.

#include <gtest/gtest.h>

#include "platform/anim/anim_types.h"
#include "platform/anim/animation_clip.h"
#include "platform/assets/assets.h"
#include "platform/particles/particle_system.h"
#include "platform/particles/particle_types.h"
#include "platform/render/mesh.h"
#include "support/temp_folder.h"
#include "support/test_world.h"

namespace game {
namespace {

namespace fs = std::filesystem;
using test::TempFolder;
using test::TestWorld;
using test::WriteFile;

// Builds a small assets folder for each test: the shipped clips and three shipped effect templates
// are copied in, while the mesh definitions are written here so that one of them can be wrong.
class AnimContent : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterAnimTypes();
    RegisterParticleTypes();
    // The types and asset kinds are registered before a test calls LoadAll, which needs them to
    // read the clips, recipes and templates.
    RegisterAnimAssetKinds(assets);
    const fs::path source = GAME_SOURCE_ASSETS_DIR;
    WriteFile(dir / "project.json", "{}");
    fs::create_directories(dir / "templates");
    fs::copy(source / "clips", dir / "clips", fs::copy_options::recursive);
    for (const char* t : {"HitSplash", "TpDeparture", "CoinSparkles"})
      fs::copy_file(source / "templates" / (std::string(t) + ".json"), dir / "templates" / (std::string(t) + ".json"));
    fs::create_directories(dir / "meshes");
    // Two sound definitions, one per recipe, and a third whose tip is not a known value.
    WriteFile(dir / "meshes" / "bodies.json", R"({
      "HeroBrute": {"recipe": "humanoid", "shoulders": 1.3, "belly": 1.4, "headgear": "Helmet", "shirt": [0.6, 0.1, 0.1]},
      "Katana": {"recipe": "sword", "bladeLength": 1.1, "curve": 0.12, "tip": "Point"},
      "Broken": {"recipe": "sword", "tip": "Banana"}
    })");
  }

  TempFolder dir;
  Assets assets;
  TestWorld tw;
};

TEST_F(AnimContent, ClipsRecipesAndEffectsLoad) {
  // False because of the Broken mesh alone; the checks below show that the rest was loaded all the
  // same.
  EXPECT_FALSE(assets.LoadAll(dir.path));
  // The one bad definition is reported where it is, and only it is left out.
  ASSERT_EQ(assets.errors().count(), 1u);
  // The error names the file and the path inside it, down to the field that is wrong.
  EXPECT_NE(assets.errors().all()[0].Line().find("meshes/bodies.json#/Broken/tip"), std::string::npos)
      << assets.errors().all()[0].Line();
  EXPECT_EQ(assets.Find<Mesh>("mesh", "Broken"), nullptr);

  const Mesh* brute = assets.Find<Mesh>("mesh", "HeroBrute");
  ASSERT_NE(brute, nullptr);
  // The humanoid recipe gives a mesh that follows bones, the sword recipe a rigid one.
  EXPECT_TRUE(brute->skinned());
  EXPECT_EQ(brute->name, "HeroBrute");
  const Mesh* katana = assets.Find<Mesh>("mesh", "Katana");
  ASSERT_NE(katana, nullptr);
  EXPECT_FALSE(katana->skinned());

  // Every attack clip raises OffCD once, at its very end, after its strike or throw.
  for (auto [name, strike] : {std::pair{"HumanoidSwing", "AttackMelee"}, std::pair{"HumanoidThrow", "CreateBullet"}}) {
    const AnimationClip* clip = assets.Find<AnimationClip>("clip", name);
    ASSERT_NE(clip, nullptr) << name;
    // A looping clip would raise its events again on each round.
    EXPECT_FALSE(clip->loop);
    ASSERT_EQ(clip->events.size(), 2u) << name;
    EXPECT_EQ(clip->events[0].name, strike);
    EXPECT_EQ(clip->events[1].name, "OffCD");
    // Compared exactly: the event sits on the clip's last moment, neither before it nor past the
    // end.
    EXPECT_EQ(clip->events[1].time, clip->length);
  }
  const AnimationClip* idle = assets.Find<AnimationClip>("clip", "HumanoidIdle");
  ASSERT_NE(idle, nullptr);
  EXPECT_TRUE(idle->loop);
}

TEST_F(AnimContent, EffectsEndOnTheirOwnSoPooledHitsComeBack) {
  // The result is not checked, since the Broken mesh makes it false here too; the templates are
  // looked up one by one instead.
  assets.LoadAll(dir.path);
  for (const char* name : {"HitSplash", "TpDeparture", "CoinSparkles"}) {
    const GameObject* tmpl = assets.FindTemplate(name);
    ASSERT_NE(tmpl, nullptr) << name;
    GameObject& fx = tw.world.Instantiate(*tmpl);
    auto* ps = fx.GetComponent<ParticleSystem>();
    ASSERT_NE(ps, nullptr);
    // Two steps are enough for each effect to have particles out, which shows that it started
    // before the test asks whether it ended.
    tw.Step(2);
    EXPECT_GT(ps->particleCount(), 0) << name;
    EXPECT_TRUE(ps->IsAlive(true));
    // An effect that loops or lingers longer than this would still be alive and fail the check
    // below.
    tw.StepSeconds(1.5f);
    EXPECT_FALSE(ps->IsAlive(true)) << name;
  }
}

}  // namespace
}  // namespace game
