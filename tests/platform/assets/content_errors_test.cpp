// Broken content: each class of error gives one line naming the file, the JSON pointer and what
// was expected; the broken asset is left out and the rest loads; a broken first scene stops the
// start, and the content check reports every error.

#include <gtest/gtest.h>

#include <fstream>

#include "app/game_types.h"
#include "platform/assets/content.h"
#include "platform/assets/content_test_types.h"
#include "platform/core/log.h"
#include "platform/core/project_settings.h"
#include "platform/render/sprite.h"
#include "platform/scene/world.h"
#include "support/case_names.h"
#include "support/temp_folder.h"

namespace game {
}

namespace game::test {
namespace {

namespace fs = std::filesystem;

// The cases lean on these names: "Floor" passes as a layer while "Lava" and "Boss" must stay
// unknown, and the first scene is "main", so scenes/main.json is the file a start looks for.
// Adding one of the unknown names here would turn an expected error into a clean load.
constexpr const char* kProject =
    R"({"layers": ["Default", "Floor", "Enemy"], "tags": ["Enemy"], "firstScene": "main"})";
// This template has to load cleanly beside each broken file, so it uses one component type that
// RegisterContentTestTypes provides and sets none of its fields.
constexpr const char* kGoodTemplate = R"({"components": [{"type": "TestMover"}]})";

// One row of the table below. The label doubles as the folder name and the suffix of the test's
// name, so it must be unique and hold only letters, digits and underscores.
struct BrokenCase {
  const char* label;
  // Files are written in this order after the defaults, so a "project.json" entry replaces
  // kProject for that case.
  std::vector<std::pair<const char*, const char*>> files;  // path under the folder, text
  // The order is the one in which errors are reported, not that of the JSON keys: unknown_layer
  // writes the layer first, yet the tag's line comes first. In reference_cycle, A needs B, B
  // points back at A while A is still loading, so B's line precedes the one saying that B failed.
  std::vector<const char*> errors;                         // the exact lines, in order
};
// googletest finds this by argument-dependent lookup and prints the label when a case fails,
// instead of dumping the whole struct.
void PrintTo(const BrokenCase& c, std::ostream* os) { *os << test::CaseLabel(c); }

// Writes a content folder `name` inside `root`: project.json, templates/Good.json, then the case's
// files.
fs::path WriteFolder(const TempFolder& root, const std::string& name,
                     const std::vector<std::pair<const char*, const char*>>& files) {
  const fs::path dir = root.Folder(name);
  // An output stream does not create folders, so they must exist before the first file is opened.
  // This one call makes both the case's folder and templates/ in it.
  fs::create_directories(dir / "templates");
  std::ofstream(dir / "project.json") << kProject;
  std::ofstream(dir / "templates" / "Good.json") << kGoodTemplate;
  // The case's files come last because opening an output stream truncates: bad_project relies on
  // this to put its own project.json in place of the default.
  for (const auto& [path, text] : files) {
    fs::create_directories((dir / path).parent_path());
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // file is complete before anything loads it.
    std::ofstream(dir / path) << text;
  }
  return dir;
}

class BrokenContentTest : public ::testing::TestWithParam<BrokenCase> {
 protected:
  // Project settings are shared by the whole process, so they are reset even after a failed
  // assertion. Otherwise one case's layers and tags could decide how the next one's names resolve.
  void TearDown() override { ProjectSettings::Get().Reset(); }

  // googletest builds a new fixture for each test, so each case gets its own folder, which
  // outlives the Assets and World objects local to the test body.
  TempFolder tmp;
};

// Other modules and tests add recipes; messages list them all. Keep the host's five and "...".
std::string ShortRecipeList(std::string text) {
  // Only the first list in the text is shortened, which is enough as long as a text holds at most
  // one recipe message. Text without this phrase is returned unchanged.
  const std::string head = "recipe name (";
  const auto at = text.find(head);
  if (at == std::string::npos) return text;
  // The list ends at the first closing bracket after the phrase, so a recipe name must not contain
  // one.
  const auto close = text.find(')', at);
  // The head is 13 characters long. In "recipe name (a, b)" it starts at 0 and the bracket closes
  // at 17, so the 17 - 0 - 13 = 4 characters "a, b" are replaced and both brackets stay.
  if (close != std::string::npos) text.replace(at + head.size(), close - at - head.size(), "box, capsule, cone, cylinder, sphere, ...");
  return text;
}

TEST_P(BrokenContentTest, ReportsOneLinePerErrorAndLoadsTheRest) {
  const BrokenCase& c = GetParam();
  // Created before the load so that it catches what LoadAll logs.
  LogCapture log;
  // A local store rather than Assets::Get(), so names defined by one case cannot show up as
  // duplicates in another.
  Assets assets;
  RegisterContentTestTypes(assets);
  const fs::path dir = WriteFolder(tmp, c.label, c.files);
  EXPECT_FALSE(assets.LoadAll(dir));
  std::vector<std::string> lines;
  for (const auto& e : assets.errors().all()) lines.push_back(ShortRecipeList(e.Line()));
  // Comparing whole lists also catches surplus lines, such as a second error that merely follows
  // from the first, and a changed order.
  EXPECT_EQ(lines, std::vector<std::string>(c.errors.begin(), c.errors.end()));
  for (const char* line : c.errors) {
    int logged = 0;
    // The comparison yields 0 or 1, so the sum counts the error entries equal to this line. Both a
    // line that was collected but never logged and one logged twice fail the check below.
    for (const LogEntry& e : log.entries) logged += e.level == LogLevel::Error && ShortRecipeList(e.text) == line;
    EXPECT_EQ(logged, 1) << "logged once: " << line;
  }
  // This also holds where the case writes no template called Bad: levels/Bad.json, for instance,
  // is not a template.
  EXPECT_EQ(assets.FindTemplate("Bad"), nullptr) << "a broken template is left out";
  // In duplicate_template this shows that the first definition survives the refused second one,
  // and in bad_project that a broken project file does not stop the templates.
  EXPECT_NE(assets.FindTemplate("Good"), nullptr) << "the rest loads";
}

// Indices in a JSON pointer count from 0, so /children/3/components/1 is the second component of
// the fourth child; the empty objects in such cases only fill the places before it. Lines and
// columns of malformed JSON count from 1: in the second line of the first case, two spaces,
// "children", a colon, a space and the opening bracket fill columns 1 to 15, so the stray brace is
// at 16.
const BrokenCase kBrokenCases[] = {
    {"malformed",
     {{"templates/Bad.json", "{\"name\": \"Bad\",\n  \"children\": [}\n"}},
     {"templates/Bad.json: expected valid JSON, malformed at line 2, column 16"}},
    {"unknown_type",
     {{"templates/Bad.json", R"({"components": [{"type": "TestMarker"}, {"type": "Nope"}]})"}},
     {"templates/Bad.json#/components/1/type: unknown component type \"Nope\""}},
    {"missing_type",
     {{"templates/Bad.json", R"({"components": [{"speed": 1}]})"}},
     {"templates/Bad.json#/components/0/type: expected a component type name, got null"}},
    {"unknown_field",
     {{"templates/Bad.json",
       R"({"children": [{}, {}, {}, {"components": [{"type": "TestMarker"}, {"type": "TestMover", "RadiusRang": 2}]}]})"}},
     {"templates/Bad.json#/children/3/components/1/RadiusRang: unknown field \"RadiusRang\" of TestMover"}},
    {"unknown_nested_field",
     {{"templates/Bad.json", R"({"components": [{"type": "TestMover", "tuning": {"heavy": 1}}]})"}},
     {"templates/Bad.json#/components/0/tuning/heavy: unknown field \"heavy\" of TestMover"}},
    {"unknown_object_key",
     {{"templates/Bad.json", R"({"colour": [1, 0, 0]})"}},
     {"templates/Bad.json#/colour: unknown key \"colour\" of an object"}},
    {"wrong_number",
     {{"templates/Bad.json",
       R"({"children": [{}, {}, {}, {"components": [{"type": "TestMarker"}, {"type": "TestMover", "RadiusRange": "two"}]}]})"}},
     {"templates/Bad.json#/children/3/components/1/RadiusRange: expected a number, got the string \"two\""}},
    {"wrong_integer",
     {{"templates/Bad.json", R"({"components": [{"type": "TestMover", "count": 1.5}]})"}},
     {"templates/Bad.json#/components/0/count: expected an integer, got the number 1.5"}},
    {"wrong_vector",
     {{"templates/Bad.json", R"({"position": [1, 2]})"}},
     {"templates/Bad.json#/position: expected [x, y, z], got an array of 2"}},
    {"wrong_list_entry",
     {{"templates/Bad.json", R"({"components": [{"type": "TestMover", "points": [[0, 0, 0], 5]}]})"}},
     {"templates/Bad.json#/components/0/points/1: expected [x, y, z], got the number 5"}},
    {"wrong_enum",
     {{"templates/Bad.json", R"({"components": [{"type": "TestMover", "mode": "Furious"}]})"}},
     {"templates/Bad.json#/components/0/mode: expected one of Calm, Angry, got the string \"Furious\""}},
    {"unknown_layer",
     {{"templates/Bad.json", R"({"layer": "Lava", "tag": "Boss"})"}},
     {"templates/Bad.json#/tag: expected a tag from project.json, got the string \"Boss\"",
      "templates/Bad.json#/layer: expected a layer name from project.json, got the string \"Lava\""}},
    {"unknown_layer_in_set",
     {{"templates/Bad.json", R"({"components": [{"type": "TestMover", "mask": ["Floor", "Lava"]}]})"}},
     {"templates/Bad.json#/components/0/mask/1: expected a layer name from project.json, got the string \"Lava\""}},
    {"dangling_path",
     {{"templates/Bad.json",
       R"({"components": [{"type": "TestMover", "target": "@Kid/Nobody"}], "children": [{"name": "Kid"}]})"}},
     {"templates/Bad.json#/components/0/target: no object at \"@Kid/Nobody\" in this file"}},
    {"missing_component",
     {{"templates/Bad.json",
       R"({"components": [{"type": "TestMover", "buddy": "@Kid#TestMover"}], "children": [{"name": "Kid"}]})"}},
     {"templates/Bad.json#/components/0/buddy: no TestMover component on \"@Kid\""}},
    {"ref_of_wrong_type",
     {{"templates/Bad.json",
       R"({"components": [{"type": "TestMover", "buddy": "@Kid"}], "children": [{"name": "Kid", "components": [{"type": "TestMarker"}]}]})"}},
     {"templates/Bad.json#/components/0/buddy: expected a reference to a TestMover, \"@Kid\" is not one"}},
    {"dangling_asset",
     {{"templates/Bad.json", R"({"components": [{"type": "TestMover", "mesh": "mesh:Nope"}]})"}},
     {"templates/Bad.json#/components/0/mesh: no mesh named \"Nope\""}},
    {"unknown_asset_kind",
     {{"templates/Bad.json", R"({"components": [{"type": "TestMover", "prefab": "skin:Red"}]})"}},
     {"templates/Bad.json#/components/0/prefab: no asset kind \"skin\" (a reference reads \"kind:Name\")"}},
    {"asset_of_wrong_kind",
     {{"materials/m.json", R"({"Red": {"color": [1, 0, 0]}})"},
      {"templates/Bad.json", R"({"components": [{"type": "TestMover", "mesh": "material:Red"}]})"}},
     {"templates/Bad.json#/components/0/mesh: expected a reference \"mesh:Name\", got the string \"material:Red\""}},
    {"dangling_template",
     {{"levels/Bad.json", R"({"components": [{"type": "TestMover", "prefab": "template:Missing"}]})"}},
     {"levels/Bad.json#/components/0/prefab: no template named \"Missing\""}},
    {"reference_cycle",
     {{"templates/A.json", R"({"components": [{"type": "TestMover", "prefab": "template:B"}]})"},
      {"templates/B.json", R"({"components": [{"type": "TestMover", "prefab": "template:A"}]})"}},
     {"templates/B.json#/components/0/prefab: template \"A\" refers back to itself",
      "templates/A.json#/components/0/prefab: template \"B\" failed to load"}},
    {"duplicate_mesh",
     {{"meshes/a.json", R"({"Box": {"recipe": "box"}})"}, {"meshes/b.json", R"({"Box": {"recipe": "sphere"}})"}},
     {"meshes/b.json#/Box: duplicate mesh name \"Box\" (first defined in meshes/a.json)"}},
    {"duplicate_template",
     {{"templates/more/Good.json", "{}"}},
     {"templates/more/Good.json: duplicate template name \"Good\" (first defined in templates/Good.json)"}},
    {"bad_recipe",
     {{"meshes/m.json",
       R"({"Box": {"recipe": "box", "size": [1, 2]}, "Blob": {"recipe": "blob"}, "Tube": {"recipe": "cylinder", "radius": "wide"}})"}},
     {"meshes/m.json#/Box/size: expected [x, y, z], got an array of 2",
      "meshes/m.json#/Blob/recipe: expected a recipe name (box, capsule, cone, cylinder, sphere, ...), got the string "
      "\"blob\"",
      "meshes/m.json#/Tube/radius: expected a number, got the string \"wide\""}},
    {"bad_levels_of_detail",
     {{"meshes/m.json",
       R"({"Coin": {"recipe": "cylinder", "segments": 20, "lods": [{"maxPixels": 30, "segments": 12},
             {"maxPixels": 40, "segments": 8}, {"segments": 6}, {"maxPixels": 0}, {"maxPixels": 10, "segmnets": 4}]},
           "Slab": {"recipe": "box", "lods": {"maxPixels": 3}}})"}},
     {"meshes/m.json#/Coin/lods/1/maxPixels: expected a size below the last level's 30 pixels (the list runs from "
      "near to far), got the number 40",
      "meshes/m.json#/Coin/lods/2: expected a level of detail {\"maxPixels\": ..., and the recipe's keys it "
      "changes}, got an object",
      "meshes/m.json#/Coin/lods/3/maxPixels: expected a number above 0, at most 100000, got the number 0",
      "meshes/m.json#/Coin/lods/4/segmnets: unknown field \"segmnets\" of the recipe",
      "meshes/m.json#/Slab/lods: expected a list of levels of detail [{\"maxPixels\": ..., ...}], got an object"}},
    {"bad_material",
     {{"materials/m.json", R"({"Glass": {"blend": "Glassy", "shine": 1}})"}},
     {"materials/m.json#/Glass/blend: expected one of Opaque, Alpha, Additive, got the string \"Glassy\"",
      "materials/m.json#/Glass/shine: unknown field \"shine\""}},
    {"bad_upgrade",
     {{"upgrades/Katana.json", R"({"Cost": "cheap", "Icon": "sprite:Nope"})"}},
     {"upgrades/Katana.json#/Cost: expected an integer, got the string \"cheap\"",
      "upgrades/Katana.json#/Icon: no sprite named \"Nope\""}},
    {"bad_project",
     {{"project.json", R"({"layers": "Default", "ignoreCollisions": [["Floor"]]})"}},
     {"project.json#/layers: expected an array, got the string \"Default\""}},
    {"bad_collision_pair",
     {{"project.json", R"({"layers": ["Default", "Floor"], "ignoreCollisions": [["Floor"], ["Floor", "Sky"]]})"}},
     {"project.json#/ignoreCollisions/0: expected a pair of layer names, got an array of 1",
      "project.json#/ignoreCollisions/1/1: expected a layer name of \"layers\", got the string \"Sky\""}},
    {"analytics_address_that_is_no_web_address",
     {{"project.json", R"({"analyticsUrl": "file:///etc/passwd"})"}},
     {"project.json#/analyticsUrl: expected an http:// or https:// address, or \"\" for none, got the string "
      "\"file:///etc/passwd\""}},
};

// Naming tests by label instead of by index lets a single case be picked with a filter, and keeps
// the names stable when rows are inserted.
INSTANTIATE_TEST_SUITE_P(Content, BrokenContentTest, ::testing::ValuesIn(kBrokenCases),
                         [](const auto& param) { return std::string(param.param.label); });

// For tests that go past LoadAll, to starting a scene or running the whole content check. Each
// writes its own folder, so no parameter is needed.
class ContentStartTest : public ::testing::Test {
 protected:
  void TearDown() override { ProjectSettings::Get().Reset(); }

  TempFolder tmp;
};

TEST_F(ContentStartTest, ABrokenFirstSceneLoadsNothing) {
  LogCapture log;
  Assets assets;
  RegisterContentTestTypes(assets);
  const fs::path dir = WriteFolder(
      tmp, "broken_scene",
      {{"scenes/main.json",
        R"({"children": [{"name": "A"}, {"name": "B", "components": [{"type": "TestMover", "target": "@C"}]}]})"}});
  // The load succeeds although the scene is broken: its error only appears once the scene itself
  // is asked for.
  EXPECT_TRUE(assets.LoadAll(dir));
  World world;
  int loaded = 0;
  world.OnSceneLoaded([&] { ++loaded; });
  // No scene is named here, so the project's firstScene, "main", is the one tried, as the logged
  // path below confirms.
  EXPECT_FALSE(LoadFirstScene(world, {}, assets));
  // Object A is valid and only B has the dangling path, so a count of 0 proves that the scene is
  // dropped as a whole rather than kept up to the error.
  EXPECT_EQ(world.rootCount(), 0u) << "no half-loaded scene";
  EXPECT_EQ(loaded, 0);
  EXPECT_EQ(
      log.Count(LogLevel::Error, "scenes/main.json#/children/1/components/0/target: no object at \"@C\" in this file"),
      1);
  // A scene without a file takes another path to failure, with a message that has no JSON pointer.
  EXPECT_FALSE(LoadScene(world, "elsewhere", assets));
  EXPECT_EQ(log.Count(LogLevel::Error, "scenes/elsewhere.json: missing: no scene named \"elsewhere\""), 1);
}

// Runs CheckContent into a temporary file and returns what it printed.
std::string RunCheck(const fs::path& dir, Assets& assets, int& exitCode) {
  std::FILE* out = std::tmpfile();
  exitCode = CheckContent(dir, out, assets);
  // Going back to the start is required, not just convenient: C allows reading after writing on
  // the same stream only with a flush or a repositioning in between.
  std::rewind(out);
  std::string text;
  // A line longer than the buffer arrives in several pieces, and appending them restores it whole.
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, out)) text += buffer;
  // Closing the stream also deletes the temporary file.
  std::fclose(out);
  return text;
}

TEST_F(ContentStartTest, CheckContentPrintsEveryErrorAndFails) {
  Assets assets;
  RegisterContentTestTypes(assets);
  const fs::path dir = WriteFolder(tmp, "check",
                                   {{"templates/Bad.json", R"({"layer": "Lava"})"},
                                    {"scenes/extra.json", R"({"children": [{"name": 3}]})"},
                                    {"meshes/m.json", R"({"Box": {"recipe": "blob"}})"}});
  // Starts at the value the test does not expect, so the 1 has to come from the check.
  int exitCode = 0;
  const std::string text = ShortRecipeList(RunCheck(dir, assets, exitCode));
  EXPECT_EQ(exitCode, 1);
  // The full output is pinned, order included: meshes, templates, scenes, then the first scene.
  // The fourth error comes from no broken file but from the absent scenes/main.json that kProject
  // names. The scene called extra is checked although nothing refers to it.
  EXPECT_EQ(
      text,
      "meshes/m.json#/Box/recipe: expected a recipe name (box, capsule, cone, cylinder, sphere, ...), got the string "
      "\"blob\"\n"
      "templates/Bad.json#/layer: expected a layer name from project.json, got the string \"Lava\"\n"
      "scenes/extra.json#/children/0/name: expected a non-empty name, got the number 3\n"
      "scenes/main.json: missing: no scene named \"main\"\n"
      "content: 4 errors in " +
          dir.string() + "\n");
}

// Textures are files under textures/: the check decodes every one a material or sprite names.
TEST_F(ContentStartTest, CheckContentReportsMissingAndUnreadableTextures) {
  Assets assets;
  RegisterContentTestTypes(assets);
  // A valid main scene is included so that the two textures are the only errors and the count
  // below can be exact.
  const fs::path dir = WriteFolder(tmp, "textures",
                                   {{"scenes/main.json", R"({"children": [{"name": "A"}]})"},
                                    {"textures/bad.png", "not a picture"},
                                    {"materials/m.json", R"({"Rock": {"texture": "bad.png"}})"},
                                    {"sprites/s.json", R"({"Panel": {"texture": "none.png"}})"}});
  int exitCode = 0;
  const std::string text = RunCheck(dir, assets, exitCode);
  EXPECT_EQ(exitCode, 1);
  // The match stops at the open bracket, because the reason that follows is left free to change.
  EXPECT_NE(text.find("textures/bad.png: texture of material:Rock: not a readable PNG or JPEG picture ("),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("textures/none.png: texture of sprite:Panel: no such file\n"), std::string::npos) << text;
  EXPECT_NE(text.find("content: 2 errors in "), std::string::npos) << text;
  // Unlike a broken definition, a missing picture does not remove the asset that names it.
  EXPECT_TRUE(assets.Find<Sprite>("sprite", "Panel")) << "the sprite stays, drawn in its plain colour";
}

TEST_F(ContentStartTest, CheckContentPassesOnTheFixtureAndTheGameAssets) {
  Assets assets;
  RegisterContentTestTypes(assets);
  // Starts at failure, so a 0 must have been set by the check.
  int exitCode = 1;
  std::string text = RunCheck(ContentDataDir("good"), assets, exitCode);
  EXPECT_EQ(exitCode, 0) << text;
  EXPECT_NE(text.find("content OK"), std::string::npos) << text;
  // The game's own folder, with the host's and the game's types, as `game --check-content` runs it.
  RegisterAllTypes();
  // The shared store is passed here because the local one was only given the test types.
  text = RunCheck(GAME_SOURCE_ASSETS_DIR, Assets::Get(), exitCode);
  EXPECT_EQ(exitCode, 0) << text;
}

}  // namespace
}  // namespace game::test
