// Template instances in content files: the copy's placement and defaults, overrides of fields,
// object settings and "enabled", references in and into the copy, nested instances and variants,
// and the errors of a broken entry, each naming the file and the JSON pointer.

#include <gtest/gtest.h>

#include "platform/assets/assets.h"
#include "platform/assets/content.h"
#include "platform/assets/content_test_types.h"
#include "platform/core/log.h"
#include "platform/core/project_settings.h"
#include "platform/prefs/temp_folder.h"
#include "platform/scene/world.h"

namespace game::test {
namespace {

namespace fs = std::filesystem;

// Writes small content folders to disk, loads them and checks what template instances turn into.
// InstanceFolder puts the project file, the Enemy and Coin templates and a test's own files into a
// temporary folder, then loads it into its Assets. The tests of good content walk the resulting
// objects and compare addresses, which shows whether a reference leads into the right copy. The
// broken cases reuse the same fixture and compare the complete list of error lines, then check
// that only the faulty level is missing while the Enemy template is still there.
constexpr const char* kProject =
    R"({"layers": ["Default", "Floor", "Enemy", "Money"], "tags": ["Enemy"], "firstScene": "main"})";

// An enemy whose fields point inside itself, and a coin.
constexpr const char* kEnemy = R"({
  "name": "Enemy", "tag": "Enemy", "layer": "Enemy", "rotation": [0, 90, 0], "scale": [2, 2, 2],
  "components": [{"type": "TestMover", "speed": 5, "target": "@Body", "buddy": "@Body#TestMover"}],
  "children": [{"name": "Body", "components": [{"type": "TestMover", "buddy": "@"}],
                "children": [{"name": "Weapon", "components": [{"type": "TestMarker"}]}]}]})";
// Layer and rotation differ from the defaults, so an instance that gives only a position shows
// whether both are taken from here.
constexpr const char* kCoin = R"({"name": "Coin", "layer": "Money", "rotation": [90, 0, 0]})";

class InstanceFolder : public ::testing::Test {
 protected:
  // The settings are reached through a global accessor and outlive the fixture, so they are reset
  // to keep one test's layers and tags out of the next.
  void TearDown() override { ProjectSettings::Get().Reset(); }

  // Writes project.json, the two base templates and `files`, then loads the folder.
  bool Load(const std::vector<std::pair<std::string, std::string>>& files) {
    fs::create_directories(folder.path / "templates");
    fs::create_directories(folder.path / "levels");
    WriteFile(folder / "project.json", kProject);
    WriteFile(folder.path / "templates" / "Enemy.json", kEnemy);
    WriteFile(folder.path / "templates" / "Coin.json", kCoin);
    for (const auto& [path, text] : files) {
      // A test may use a folder not made above, such as "scenes"; for one that exists already this
      // does nothing.
      fs::create_directories((folder.path / path).parent_path());
      WriteFile(folder.path / path, text);
    }
    // The types are registered before loading because the templates name TestMover and TestMarker
    // as components. LoadAll returns false when the content has errors, which the broken cases
    // rely on.
    RegisterContentTestTypes(assets);
    return assets.LoadAll(folder.path);
  }

  // Looks at direct children only and returns the first with that name. A miss records a failure
  // and returns `o` itself, so the reference stays valid and the test runs on with the parent.
  static const GameObject& Child(const GameObject& o, const std::string& name) {
    for (std::size_t i = 0; i < o.childCount(); ++i)
      if (o.child(i).name() == name) return o.child(i);
    ADD_FAILURE() << "no child " << name << " of " << o.name();
    return o;
  }
  static const TestMover& Mover(const GameObject& o) {
    const auto* m = o.GetComponent<TestMover>();
    EXPECT_NE(m, nullptr) << o.name();
    return *m;
  }

  // Members are destroyed in reverse order, so the assets go before the folder and the log capture
  // they were used with.
  LogCapture log;
  TempFolder folder;
  Assets assets;
};

// An override key is "#Type" for a component on the instance's root, "path#Type" for one further
// down, and a bare path for an object's own settings. The second entry has no name and so becomes
// "Enemy", which Holder's "@Enemy/Body" depends on. Its "@Marker" names an object that comes later
// in the file, so references have to work regardless of order.
constexpr const char* kLevel = R"({"children": [
  {"template": "Squad", "name": "Squad", "position": [0, 0, 5]},
  {"template": "Enemy", "position": [3, 0, 0],
   "overrides": {"#TestMover": {"speed": 9, "target": "@Marker"},
                 "Body#TestMover": {"count": 4, "enabled": false},
                 "Body/Weapon": {"active": false, "position": [0, 1, 0]}},
   "children": [{"template": "Coin", "position": [0, 2, 0]}]},
  {"name": "Marker"},
  {"name": "Holder", "components": [{"type": "TestMover", "target": "@Enemy/Body", "buddy": "@Squad/A/Body#TestMover"}]}
]})";
// Two instances of one template under different names: a path such as "@Squad/A/Body" picks one,
// and a reference that strays into the sibling copy is noticed.
constexpr const char* kSquad = R"({"children": [{"template": "Enemy", "name": "A", "position": [1, 0, 0]},
                                                {"template": "Enemy", "name": "B", "position": [-1, 0, 0]}]})";
// The file's root is itself an instance, with no name of its own.
constexpr const char* kVariant =
    R"({"template": "Enemy", "scale": [3, 3, 3], "overrides": {"#TestMover": {"speed": 7}}})";

TEST_F(InstanceFolder, CopiesTheTemplateThenReadsTheEntryOnTop) {
  ASSERT_TRUE(
      Load({{"levels/L.json", kLevel}, {"templates/Squad.json", kSquad}, {"templates/BigEnemy.json", kVariant}}));
  // Assets are looked up by file name without folder or extension: levels/L.json is "L".
  const GameObject* level = assets.FindLevel("L");
  ASSERT_NE(level, nullptr);

  // Placement: the entry's position, the template's tag, layer, rotation and scale, its name.
  const GameObject& enemy = Child(*level, "Enemy");
  EXPECT_EQ(enemy.tag(), "Enemy");
  // A layer is its index in kProject's list: Default 0, Floor 1, Enemy 2, Money 3. Reordering that
  // list changes the numbers expected here and for the coin.
  EXPECT_EQ(enemy.layer(), 2);
  EXPECT_EQ(enemy.transform().localPosition(), Vec3(3, 0, 0));
  EXPECT_NEAR(enemy.transform().localEulerAngles().y, 90, 1e-3);
  EXPECT_EQ(enemy.transform().localScale(), Vec3(2, 2, 2));

  // Overrides: a field, "enabled", an object's settings; the template itself is untouched.
  const TestMover& mover = Mover(enemy);
  EXPECT_FLOAT_EQ(mover.speed, 9);
  const GameObject& body = Child(enemy, "Body");
  EXPECT_EQ(Mover(body).count, 4);
  EXPECT_FALSE(Mover(body).enabled());
  const GameObject& weapon = Child(body, "Weapon");
  EXPECT_FALSE(weapon.activeSelf());
  EXPECT_EQ(weapon.transform().localPosition(), Vec3(0, 1, 0));
  const GameObject* original = assets.FindTemplate("Enemy");
  ASSERT_NE(original, nullptr);
  // Had the overrides been written to the template instead of the copy, these three would read 9,
  // disabled and inactive.
  EXPECT_FLOAT_EQ(Mover(*original).speed, 5);
  EXPECT_TRUE(Mover(original->child(0)).enabled());
  EXPECT_TRUE(original->child(0).child(0).activeSelf());

  // References: inside the copy they point at the copy; an override's "@" names the file's object.
  EXPECT_EQ(mover.target.get(), &Child(*level, "Marker"));
  // The address is compared because the template has a Body of the same name, which a name check
  // could not tell apart.
  EXPECT_EQ(mover.buddy.get(), body.GetComponent<TestMover>());
  // A bare "@" in kEnemy means the root of the template; as the field holds a TestMover, it
  // resolves to the root's component.
  EXPECT_EQ(Mover(body).buddy.get(), &mover);
  // The entry's children come after the template's; an object of the file may point into a copy.
  ASSERT_EQ(enemy.childCount(), 2u);
  EXPECT_EQ(enemy.child(1).name(), "Coin");
  EXPECT_EQ(enemy.child(1).layer(), 3);
  EXPECT_NEAR(enemy.child(1).transform().localEulerAngles().x, 90, 1e-3);
  const TestMover& holder = Mover(Child(*level, "Holder"));
  EXPECT_EQ(holder.target.get(), &body);

  // Nested: a template made of instances, each copy pointing at its own parts.
  const GameObject& squad = Child(*level, "Squad");
  EXPECT_EQ(squad.transform().localPosition(), Vec3(0, 0, 5));
  const GameObject& a = Child(squad, "A");
  const GameObject& b = Child(squad, "B");
  EXPECT_EQ(a.transform().localPosition(), Vec3(1, 0, 0));
  EXPECT_EQ(Mover(a).target.get(), &Child(a, "Body"));
  EXPECT_EQ(Mover(b).target.get(), &Child(b, "Body"));
  // The path crosses two instances: Squad in the level, then A inside the Squad template.
  EXPECT_EQ(holder.buddy.get(), Child(a, "Body").GetComponent<TestMover>());

  // A variant: a template file that is an instance keeps its file's name.
  const GameObject* big = assets.FindTemplate("BigEnemy");
  ASSERT_NE(big, nullptr);
  // An unnamed entry in a level took the base's name, "Enemy"; a template file does not.
  EXPECT_EQ(big->name(), "BigEnemy");
  // The entry's scale replaces the template's; multiplied, 3 and 2 would give 6.
  EXPECT_EQ(big->transform().localScale(), Vec3(3, 3, 3));
  EXPECT_FLOAT_EQ(Mover(*big).speed, 7);
  EXPECT_EQ(Mover(*big).target.get(), &big->child(0));

  // A copy of the level in a world keeps every reference inside that copy.
  World world;
  GameObject& copy = world.Instantiate(*level);
  const GameObject& copyEnemy = Child(copy, "Enemy");
  // Marker is a sibling of Enemy, so this holds only if references are redirected across the whole
  // copied level, not within each instance alone.
  EXPECT_EQ(Mover(copyEnemy).target.get(), &Child(copy, "Marker"));
  EXPECT_EQ(Mover(Child(copyEnemy, "Body")).buddy.get(), &Mover(copyEnemy));
}

// Instances stand at the top of a scene here, and one root refers into another. The entry's name
// "Boss" replaces "Enemy" both for the "@Boss/Body" reference and for lookups in the world, while
// the tag still comes from the template.
TEST_F(InstanceFolder, SceneRootsMayBeInstances) {
  ASSERT_TRUE(Load({{"scenes/main.json", R"({"children": [{"template": "Enemy", "name": "Boss"},
      {"name": "Cam", "components": [{"type": "TestMover", "target": "@Boss/Body"}]}]})"}}));
  World world;
  ASSERT_TRUE(LoadScene(world, "main", assets));
  const GameObject* boss = world.Find("Boss");
  ASSERT_NE(boss, nullptr);
  EXPECT_EQ(boss->tag(), "Enemy");
  EXPECT_EQ(Mover(*world.Find("Cam")).target.get(), world.Find("Boss/Body"));
}

// One faulty folder: `files` are written beside the valid base templates, and `errors` is the
// whole expected list, so an extra follow-up error fails the case too.
struct BrokenInstance {
  const char* label;
  std::vector<std::pair<std::string, std::string>> files;
  std::vector<const char*> errors;  // the exact lines, in order
};

// InstanceFolder is a plain fixture; the second base adds the parameter that TEST_P needs, so both
// kinds of test share one Load.
class BrokenInstanceTest : public InstanceFolder, public ::testing::WithParamInterface<BrokenInstance> {};

TEST_P(BrokenInstanceTest, NamesTheFileAndPointer) {
  const BrokenInstance& c = GetParam();
  EXPECT_FALSE(Load(c.files));
  std::vector<std::string> lines;
  for (const auto& e : assets.errors().all()) lines.push_back(e.Line());
  // The expected literals become strings first, so that text is compared and not pointers.
  // Comparing whole lists also checks the order and shows every line on a mismatch.
  EXPECT_EQ(lines, std::vector<std::string>(c.errors.begin(), c.errors.end()));
  // Each case therefore has to put its fault where levels/Bad.json is affected, directly or
  // through a template it uses.
  EXPECT_EQ(assets.FindLevel("Bad"), nullptr) << "a broken level is left out";
  EXPECT_NE(assets.FindTemplate("Enemy"), nullptr) << "the rest loads";
}

// In a JSON pointer "/" separates steps, so a "/" inside a key is written "~1": the key
// "Body/Arm#TestMover" appears as "Body~1Arm#TestMover". The loop case reports from the inside
// out: loading A needs B, B asks for A while A is still being loaded and fails, then A fails
// because of B, and last the level because of A.
const BrokenInstance kBrokenInstances[] = {
    {"unknown_template",
     {{"levels/Bad.json", R"({"children": [{"template": "Nope", "position": [0, 0, 1]}]})"}},
     {"levels/Bad.json#/children/0/template: no template named \"Nope\""}},
    {"template_not_a_name",
     {{"levels/Bad.json", R"({"children": [{"template": 3}]})"}},
     {"levels/Bad.json#/children/0/template: expected a template name, got the number 3"}},
    {"unknown_override_field",
     {{"levels/Bad.json", R"({"children": [{}, {"template": "Enemy", "overrides": {"#TestMover": {"sped": 1}}}]})"}},
     {"levels/Bad.json#/children/1/overrides/#TestMover/sped: unknown field \"sped\" of TestMover"}},
    {"wrong_override_value",
     {{"levels/Bad.json",
       R"({"children": [{"template": "Enemy", "overrides": {"Body#TestMover": {"count": "four"}}}]})"}},
     {"levels/Bad.json#/children/0/overrides/Body#TestMover/count: expected an integer, got the string \"four\""}},
    {"override_of_missing_object",
     {{"levels/Bad.json", R"({"children": [{"template": "Enemy", "overrides": {"Body/Arm#TestMover": {}}}]})"}},
     {"levels/Bad.json#/children/0/overrides/Body~1Arm#TestMover: no object \"Body/Arm\" in the instance of template "
      "Enemy"}},
    {"override_of_missing_component",
     {{"levels/Bad.json", R"({"children": [{"template": "Enemy", "overrides": {"#TestMarker": {"id": 1}}}]})"}},
     {"levels/Bad.json#/children/0/overrides/#TestMarker: no TestMarker component on the root of the instance of "
      "template Enemy"}},
    {"unknown_object_override_key",
     {{"levels/Bad.json", R"({"children": [{"template": "Enemy", "overrides": {"Body": {"colour": 1}}}]})"}},
     {"levels/Bad.json#/children/0/overrides/Body/colour: unknown key \"colour\" of an object override (active, tag, "
      "layer, position, rotation, scale)"}},
    {"override_not_an_object",
     {{"levels/Bad.json", R"({"children": [{"template": "Enemy", "overrides": {"#TestMover": 5}}]})"}},
     {"levels/Bad.json#/children/0/overrides/#TestMover: expected an object of fields, got the number 5"}},
    {"overrides_without_template",
     {{"levels/Bad.json", R"({"children": [{"name": "A", "overrides": {}}]})"}},
     {"levels/Bad.json#/children/0/overrides: \"overrides\" needs a \"template\" to override"}},
    {"dangling_override_reference",
     {{"levels/Bad.json",
       R"({"children": [{"template": "Enemy", "overrides": {"#TestMover": {"target": "@Nobody"}}}]})"}},
     {"levels/Bad.json#/children/0/overrides/#TestMover/target: no object at \"@Nobody\" in this file"}},
    {"broken_nested_entry",
     {{"levels/Bad.json",
       R"({"children": [{"template": "Enemy", "children": [{"template": "Coin", "layer": "Lava"}]}]})"}},
     {"levels/Bad.json#/children/0/children/0/layer: expected a layer name from project.json, got the string "
      "\"Lava\""}},
    {"instances_in_a_loop",
     {{"templates/A.json", R"({"children": [{"template": "B"}]})"},
      {"templates/B.json", R"({"template": "A"})"},
      {"levels/Bad.json", R"({"children": [{"template": "A"}]})"}},
     {"templates/B.json#/template: template \"A\" refers back to itself",
      "templates/A.json#/children/0/template: template \"B\" failed to load",
      "levels/Bad.json#/children/0/template: template \"A\" failed to load"}},
};

// The label becomes the end of the test's name, as in
// Content/BrokenInstanceTest.NamesTheFileAndPointer/unknown_template, so labels must be unique and
// made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Content, BrokenInstanceTest, ::testing::ValuesIn(kBrokenInstances),
                         [](const auto& param) { return std::string(param.param.label); });

}  // namespace
}  // namespace game::test
