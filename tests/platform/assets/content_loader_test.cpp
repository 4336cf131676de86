// Loading a content folder: settings, assets, templates, levels and scenes, references, defaults,
// instantiation of loaded templates and the dump round trip.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "platform/assets/content.h"
#include "platform/assets/content_test_types.h"
#include "platform/assets/hierarchy_loader.h"
#include "platform/core/project_settings.h"
#include "platform/scene/hierarchy_dump.h"
#include "platform/scene/world.h"
#include "support/temp_folder.h"
#include "support/test_world.h"

namespace game::test {
namespace {

// Loads the "good" content folder into a new Assets before each fixture test and checks what came
// out of it. SetUp registers the test types first, since the files name component types and the
// "upgrade" kind by text, and then runs LoadAll. The tests look assets up by kind and name,
// compare references by pointer identity, and push templates on through Instantiate, DumpHierarchy
// and LoadHierarchy. Project settings are one shared object that loading fills, so TearDown resets
// it to keep one test's layers and tags out of the next.
class ContentLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterContentTestTypes(assets);
    ok = assets.LoadAll(ContentDataDir("good"));
  }
  void TearDown() override { ProjectSettings::Get().Reset(); }

  // The object must hold a TestMover. EXPECT_NE stands here because the ASSERT macros return void
  // and cannot be used in a method that returns a reference; the message names the object.
  TestMover& MoverOf(const GameObject& o) {
    auto* m = o.GetComponent<TestMover>();
    EXPECT_NE(m, nullptr) << o.name();
    return *m;
  }

  LogCapture log;
  Assets assets;
  bool ok = false;
};

TEST_F(ContentLoaderTest, LoadsEveryKindWithoutErrors) {
  EXPECT_TRUE(ok);
  for (const auto& e : assets.errors().all()) ADD_FAILURE() << e.Line();
  EXPECT_EQ(assets.Count("mesh"), 2u);
  EXPECT_EQ(assets.Count("material"), 1u);
  EXPECT_EQ(assets.Count("sprite"), 1u);
  EXPECT_EQ(assets.Count("upgrade"), 2u);
  EXPECT_EQ(assets.Count("template"), 2u);
  EXPECT_EQ(assets.Count("level"), 1u);

  const Sprite* icon = assets.Find<Sprite>("sprite", "Icon");
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->name, "Icon");
  EXPECT_EQ(icon->texture, "atlas.png");
  EXPECT_FLOAT_EQ(icon->uv.x, 0.5f);
  EXPECT_FLOAT_EQ(icon->uv.width, 0.25f);
  EXPECT_EQ(icon->size, Vec2(64, 64));
  const Material* red = assets.Find<Material>("material", "Red");
  ASSERT_NE(red, nullptr);
  EXPECT_EQ(red->blend, BlendMode::Alpha);
  EXPECT_EQ(red->kind, MaterialKind::Lit);  // left out: the default
  const Mesh* box = assets.Find<Mesh>("mesh", "Box");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->boundsMax, Vec3(1, 0.5f, 0.25f));
}

TEST_F(ContentLoaderTest, ProjectSettingsComeFromProjectJson) {
  const ProjectSettings& s = ProjectSettings::Get();
  EXPECT_EQ(s.LayerIndex("Ragdoll"), 11);
  EXPECT_EQ(s.LayerName(6), "Money");
  EXPECT_TRUE(s.HasTag("Untagged")) << "kept even when the file leaves it out";
  EXPECT_TRUE(s.HasTag("Wall"));
  EXPECT_FALSE(s.HasTag("Finish"));
  // Layers 7 and 11 are asked about in both orders because the answer must not depend on the
  // order. 10 with 10 shows that a layer can be barred from itself, and 7 with 8 that other pairs
  // still collide.
  EXPECT_FALSE(s.LayersCollide(10, 10));
  EXPECT_FALSE(s.LayersCollide(7, 11));
  EXPECT_FALSE(s.LayersCollide(11, 7));
  EXPECT_TRUE(s.LayersCollide(7, 8));
  EXPECT_EQ(s.firstScene, "arena");
  EXPECT_FLOAT_EQ(s.fixedTimeStep, 0.025f);
  EXPECT_FLOAT_EQ(s.canvasWidth, 1080);
  EXPECT_FLOAT_EQ(s.canvasHeight, 1920);
}

TEST_F(ContentLoaderTest, ReadsEveryFieldKindAndObjectSetting) {
  const GameObject* enemy = assets.FindTemplate("Enemy");
  ASSERT_NE(enemy, nullptr);
  EXPECT_EQ(enemy->tag(), "Enemy");
  EXPECT_EQ(enemy->layer(), 8);
  EXPECT_EQ(enemy->transform().localPosition(), Vec3(1, 2, 3));
  EXPECT_NEAR(enemy->transform().localEulerAngles().y, 90, 1e-3);
  EXPECT_EQ(enemy->transform().localScale(), Vec3(2, 2, 2));
  ASSERT_EQ(enemy->componentCount(), 3u);  // Transform, TestMarker, TestMover in file order
  EXPECT_EQ(enemy->componentAt(1).type().name, "TestMarker");

  const TestMover& m = MoverOf(*enemy);
  EXPECT_FLOAT_EQ(m.speed, 5.5f);
  EXPECT_FLOAT_EQ(m.RadiusRange, 4);
  EXPECT_EQ(m.count, 3);
  EXPECT_EQ(m.label, "brute");
  EXPECT_TRUE(m.alert);
  EXPECT_EQ(m.direction, Vec3(1, 0, 0));
  EXPECT_EQ(m.offset, Vec2(0.5f, -0.5f));
  EXPECT_NEAR(math::EulerAngles(m.facing).y, 45, 1e-3);
  EXPECT_EQ(m.tint, (Rgba{0.5f, 0.25f, 1, 1}));
  EXPECT_EQ(m.mask, LayerSet::Of({"Floor", "Wall"}));
  EXPECT_EQ(m.mode, TestMode::Angry);
  EXPECT_EQ(m.points, (std::vector<Vec3>{{0, 0, 0}, {0, 0, 5}}));
  EXPECT_FLOAT_EQ(m.tuning.weight, 2.5f);
  EXPECT_EQ(m.tuning.words, (std::vector<std::string>{"a", "b"}));
  ASSERT_EQ(m.steps.size(), 2u);
  EXPECT_EQ(m.steps[1].level, 2);
  EXPECT_FLOAT_EQ(m.steps[0].weight, 1) << "a field left out of a list entry keeps its default";

  const GameObject& body = enemy->child(0);
  const GameObject& weapon = body.child(0);
  EXPECT_EQ(m.target.get(), &body);
  EXPECT_EQ(m.buddy.get(), body.GetComponent<TestMover>());
  EXPECT_EQ(m.anchor.get(), &weapon.transform());
  ASSERT_EQ(m.waypoints.size(), 2u);
  EXPECT_EQ(m.waypoints[0].get(), &body.transform()) << "an object path in a component field takes its component";
  EXPECT_EQ(m.waypoints[1].get(), &enemy->transform());
  // The root's mover and the body's mover name each other. A loader that resolved a reference only
  // against components already read would miss one of the two, whichever it read first.
  EXPECT_EQ(MoverOf(body).buddy.get(), &m);
  EXPECT_FALSE(MoverOf(body).enabled());
  EXPECT_FALSE(weapon.activeSelf());

  EXPECT_EQ(m.prefab.get(), assets.FindTemplate("Coin"));
  EXPECT_EQ(m.mesh.get(), assets.Find<Mesh>("mesh", "Box"));
  EXPECT_EQ(m.mesh.name(), "Box");
  EXPECT_EQ(m.material.get(), assets.Find<Material>("material", "Red"));
  EXPECT_EQ(m.icon.get(), assets.Find<Sprite>("sprite", "Icon"));
  ASSERT_TRUE(m.upgrade);
  EXPECT_EQ(m.upgrade->Cost, 150);
  EXPECT_EQ(m.upgrade->Icon.get(), m.icon.get()) << "assets refer to each other whatever the load order";
}

TEST_F(ContentLoaderTest, OmittedFieldsKeepConstructionDefaults) {
  const GameObject* coin = assets.FindTemplate("Coin");
  ASSERT_NE(coin, nullptr);
  const TestMover& m = MoverOf(*coin);
  // A freshly built mover supplies the expected values, so the test follows a change of the
  // defaults in the header. The speed of 7 differs from the default 3 and proves that the file was
  // read at all.
  const TestMover defaults;
  EXPECT_FLOAT_EQ(m.speed, 7);
  EXPECT_FLOAT_EQ(m.RadiusRange, defaults.RadiusRange);
  EXPECT_EQ(m.count, defaults.count);
  EXPECT_EQ(m.label, defaults.label);
  EXPECT_EQ(m.direction, defaults.direction);
  EXPECT_EQ(m.mode, defaults.mode);
  EXPECT_FALSE(m.target.assigned());
  EXPECT_FALSE(m.mesh);
  EXPECT_TRUE(m.enabled());
  EXPECT_EQ(coin->tag(), "Untagged");
  EXPECT_EQ(coin->transform().localScale(), Vec3(1, 1, 1));
}

TEST_F(ContentLoaderTest, UpgradesAreFoundByAssetName) {
  const auto all = assets.FindAll<TestUpgrade>();
  ASSERT_EQ(all.size(), 2u);
  auto byName = [&](const std::string& name) -> const TestUpgrade* {
    for (const auto& ref : all)
      if (ref.name() == name) return ref.get();
    return nullptr;
  };
  ASSERT_NE(byName("Katana"), nullptr);
  EXPECT_EQ(byName("Katana")->Cost, 150);
  ASSERT_NE(byName("Ninja"), nullptr) << "files in subfolders are named by their stem";
  EXPECT_EQ(byName("Ninja")->Cost, 300);
  EXPECT_EQ(byName("katana"), nullptr) << "names are case-sensitive";
  EXPECT_TRUE(assets.FindAll<Sprite>().size() == 1);
  // FindAll goes by type where Count goes by kind: two templates and one level are all
  // GameObjects, which makes 3.
  EXPECT_EQ(assets.FindAll<GameObject>().size(), 3u) << "templates and levels";
}

TEST_F(ContentLoaderTest, RefsInsideATemplateAreRemappedOnInstantiate) {
  TestWorld tw;
  const GameObject* enemy = assets.FindTemplate("Enemy");
  ASSERT_NE(enemy, nullptr);
  GameObject& copy = tw.world.Instantiate(*enemy);
  const TestMover& m = MoverOf(copy);
  const GameObject& body = copy.child(0);
  // References that pointed into the template must now point to the matching objects of the copy,
  // list elements included: waypoints[1] named the template's root and here names the copy's.
  EXPECT_EQ(m.target.get(), &body);
  EXPECT_EQ(m.buddy.get(), body.GetComponent<TestMover>());
  EXPECT_EQ(m.anchor.get(), &body.child(0).transform());
  EXPECT_EQ(m.waypoints[1].get(), &copy.transform());
  EXPECT_EQ(MoverOf(body).buddy.get(), &m);
  EXPECT_EQ(m.prefab.get(), assets.FindTemplate("Coin")) << "refs outside the template stay";
  EXPECT_EQ(m.awakes, 1);
  EXPECT_EQ(MoverOf(*enemy).awakes, 0) << "templates receive no events";
}

TEST_F(ContentLoaderTest, SceneRootsAreAdoptedWithRefsAcrossRoots) {
  TestWorld tw;
  int loaded = 0;
  // The callback has to be in place before the load, or the count would stay 0. A count of 1 means
  // it ran once for the scene, not once for each of the two roots.
  tw.world.OnSceneLoaded([&] { ++loaded; });
  ASSERT_TRUE(LoadFirstScene(tw.world, {}, assets));
  ASSERT_EQ(tw.world.rootCount(), 2u);
  EXPECT_EQ(loaded, 1);
  GameObject* manager = tw.world.Find("Manager");
  GameObject* body = tw.world.Find("Player/Body");
  ASSERT_TRUE(manager && body);
  // Manager and the body under Player sit below different roots and refer to each other, so
  // references have to be resolved over the whole scene and not root by root.
  EXPECT_EQ(MoverOf(*manager).target.get(), body);
  EXPECT_EQ(MoverOf(*body).buddy.get(), manager->GetComponent<TestMover>());
  EXPECT_EQ(MoverOf(*manager).awakes, 1);
  EXPECT_EQ(MoverOf(*manager).prefab.get(), assets.FindLevel("Arena"));
  // A level refers to a template's root component through "template:Name".
  const GameObject* arena = assets.FindLevel("Arena");
  const TestMover& inLevel = MoverOf(arena->child(1).child(0));
  EXPECT_EQ(inLevel.buddy.get(), assets.FindTemplate("Enemy")->GetComponent<TestMover>());
}

// Compares two dumps, numbers within `tolerance` (Euler angles go through a quaternion).
void ExpectSameJson(const Json& a, const Json& b, const std::string& at = "") {
  // Numbers are compared before the types are, because Json keeps integers and floating-point
  // numbers as different types: 1 against 1.0 would fail the type check below although the values
  // agree.
  if (a.is_number() && b.is_number()) {
    EXPECT_NEAR(a.get<double>(), b.get<double>(), 1e-3) << at;
    return;
  }
  ASSERT_EQ(a.type(), b.type()) << at;
  if (a.is_object()) {
    // Equal sizes, plus each key of a being found in b, make the key sets equal. The contains
    // check has to come before b[...], as operator[] on a const Json must not be given a missing
    // key.
    ASSERT_EQ(a.size(), b.size()) << at << "\n" << a.dump() << "\n" << b.dump();
    for (auto it = a.begin(); it != a.end(); ++it) {
      ASSERT_TRUE(b.contains(it.key())) << at << "/" << it.key();
      ExpectSameJson(it.value(), b[it.key()], at + "/" + it.key());
    }
  } else if (a.is_array()) {
    ASSERT_EQ(a.size(), b.size()) << at;
    // The path grows with each step down, to something like "/components/1/offset/0", so a failure
    // names the value that differs.
    for (std::size_t i = 0; i < a.size(); ++i) ExpectSameJson(a[i], b[i], at + "/" + std::to_string(i));
  } else {
    EXPECT_EQ(a, b) << at;
  }
}

TEST_F(ContentLoaderTest, DumpOfALoadedHierarchyLoadsBackTheSame) {
  for (const char* name : {"Enemy", "Coin"}) {
    const GameObject* original = assets.FindTemplate(name);
    ASSERT_NE(original, nullptr);
    const Json first = DumpHierarchy(*original);
    // New errors join the list that SetUp's load filled, so the loop below would show both.
    // "dump.json" only labels them; the JSON comes from memory.
    AssetLoadContext context(assets, assets.errors(), "dump.json");
    auto reloaded = LoadHierarchy(first, context, name);
    for (const auto& e : assets.errors().all()) ADD_FAILURE() << e.Line();
    ASSERT_NE(reloaded, nullptr) << first.dump(2);
    ExpectSameJson(first, DumpHierarchy(*reloaded));
  }
  // The round trip alone would pass if dump and loader shared a mistake in the reference notation,
  // so the text itself is pinned here. The mover is entry 1 although it is component 2 of the
  // object: the Transform has no entry in "components".
  const Json dumped = DumpHierarchy(*assets.FindTemplate("Enemy"));
  const Json& mover = dumped["components"][1];
  EXPECT_EQ(mover["mesh"], "mesh:Box");
  EXPECT_EQ(mover["prefab"], "template:Coin");
  EXPECT_EQ(mover["anchor"], "@Body/Weapon#Transform");
}

TEST_F(ContentLoaderTest, LevelOf200ObjectsLoads) {
  Json level = {{"name", "Big"}, {"children", Json::array()}};
  // Obj0 to Obj199 carry their index as count and as x position, and target their sibling "@Obj0";
  // Obj0 thereby targets itself.
  for (int i = 0; i < 200; ++i)
    level["children"].push_back({{"name", "Obj" + std::to_string(i)},
                                 {"position", {i, 0, 0}},
                                 {"components", {{{"type", "TestMover"}, {"count", i}, {"target", "@Obj0"}}}}});
  AssetLoadContext context(assets, assets.errors(), "levels/Big.json");
  auto big = LoadHierarchy(level, context, "Big");
  ASSERT_NE(big, nullptr);
  ASSERT_EQ(big->childCount(), 200u);
  EXPECT_EQ(MoverOf(big->child(199)).count, 199);
  EXPECT_EQ(MoverOf(big->child(199)).target.get(), &big->child(0));
  TestWorld tw;
  GameObject& copy = tw.world.Instantiate(*big);
  EXPECT_EQ(MoverOf(copy.child(150)).target.get(), &copy.child(0));
}

TEST(ContentFolder, AssetsFolderIsFoundByOverrideBesideTheExecutableOrInTheSourceTree) {
  EXPECT_EQ(FindAssetsDir("/nowhere/game", "/my/content"), std::filesystem::path("/my/content"));
  EXPECT_EQ(FindAssetsDir("/nowhere/game"), std::filesystem::path(GAME_SOURCE_ASSETS_DIR));
  // The executable "game" is not created here; what counts is the assets folder with a
  // project.json beside its path. With that in place the source tree is no longer the answer.
  const TempFolder exeDir;
  WriteFile(exeDir / "assets" / "project.json", "{}");
  EXPECT_EQ(FindAssetsDir(exeDir / "game"), exeDir / "assets");
}

}  // namespace
}  // namespace game::test
