// Hostile content: text that is not JSON the game can hold (numbers beyond a double, NUL bytes,
// huge files, nesting without end, folders and link loops where files should be), hierarchies
// nested too deep and chains of templates too long. Each is one error naming the file, and the rest
// of the content loads.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/analytics/analytics.h"
#include "platform/anim/animation_clip.h"
#include "platform/assets/content.h"
#include "platform/assets/content_test_types.h"
#include "platform/assets/hierarchy_loader.h"
#include "platform/core/json_text.h"
#include "platform/core/log.h"
#include "platform/core/project_settings.h"
#include "platform/prefs/temp_folder.h"
#include "platform/scene/world.h"

namespace game::test {
namespace {

namespace fs = std::filesystem;

// Writes broken content into temporary folders, loads it and compares the error lines word for
// word. WriteContent always adds a sound template, Good, and the tests look it up after the load
// to show that one bad file does not stop the others. The texts are generated, by Nested for depth
// and by WriteChain for templates that name each other, so that they land just inside or just past
// a limit. The fixture registers the test types before a load and resets the shared project
// settings afterwards.
constexpr const char* kProject = R"({"layers": ["Default"], "firstScene": "main"})";

// project.json, templates/Good.json and the given files; a file's text may hold NUL bytes.
void WriteContent(const fs::path& dir, const std::vector<std::pair<std::string, std::string>>& files) {
  fs::create_directories(dir / "templates");
  WriteFile(dir / "project.json", kProject);
  WriteFile(dir / "templates" / "Good.json", R"({"components": [{"type": "TestMover"}]})");
  for (const auto& [path, text] : files) {
    // A path may name a folder that is not there yet, such as scenes/, so its parent is created
    // first.
    fs::create_directories((dir / path).parent_path());
    WriteFile(dir / path, text);
  }
}

std::vector<std::string> ErrorLines(Assets& assets) {
  std::vector<std::string> lines;
  for (const ContentError& e : assets.errors().all()) lines.push_back(e.Line());
  return lines;
}

// Builds balanced text, so that depth is the only thing wrong with it: Nested("[", "]", 3, "{}")
// gives [[[{}]]].
std::string Nested(const std::string& open, const std::string& close, int depth, const std::string& inner = "") {
  std::string text;
  for (int i = 0; i < depth; ++i) text += open;
  text += inner;
  for (int i = 0; i < depth; ++i) text += close;
  return text;
}

class HostileContentTest : public ::testing::Test {
 protected:
  void SetUp() override { RegisterContentTestTypes(assets); }
  void TearDown() override { ProjectSettings::Get().Reset(); }
  LogCapture log{true};
  Assets assets;
  TempFolder folder;
};

TEST_F(HostileContentTest, TextTheParserCannotHoldIsOneErrorAndTheRestLoads) {
  struct Case {
    const char* label;
    std::string text;  // of templates/Bad.json
    std::string error;
  };
  // The wrapper adds 12 characters, so the file is 12 bytes over the limit, and still valid JSON.
  const std::string big = "{\"name\": \"" + std::string(JsonTextLimits{}.maxBytes, 'x') + "\"}";
  // The NUL case passes its length of 7, as a plain literal would end at the NUL. In the deep case
  // the opening {"children": takes 13 columns with its space and is level 1; 127 arrays bring the
  // depth to 128, and the next one, at column 13 + 128 = 141, is refused.
  const Case cases[] = {
      {"number beyond a double", R"({"position": [1e400, 0, 0]})",
       "templates/Bad.json: expected valid JSON, a number is beyond the range of a double"},
      {"NUL then junk", std::string("{}\0junk", 7),
       "templates/Bad.json: expected text, got a NUL byte (at line 1, column 3)"},
      {"too big", big,
       "templates/Bad.json: expected at most 8388608 bytes, the file has " + std::to_string(big.size())},
      {"deep arrays", "{\"children\": " + Nested("[", "]", 100000) + "}",
       "templates/Bad.json: expected arrays and objects nested at most 128 deep (at line 1, column 141)"},
      {"malformed", "{\"name\": \n [}", "templates/Bad.json: expected valid JSON, malformed at line 2, column 3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const fs::path dir = folder / c.label;
    WriteContent(dir, {{"templates/Bad.json", c.text}});
    EXPECT_FALSE(assets.LoadAll(dir));
    // The same Assets is loaded again for each case, so this exact match also requires LoadAll to
    // drop the errors of the load before.
    EXPECT_EQ(ErrorLines(assets), std::vector<std::string>{c.error});
    EXPECT_NE(assets.FindTemplate("Good"), nullptr);
  }
}

TEST_F(HostileContentTest, AFolderOrALinkLoopWhereAFileShouldBeIsAnError) {
  const fs::path dir = folder / "content";
  WriteContent(dir, {{"scenes/main.json", R"({"children": []})"}});
  fs::create_directories(dir / "scenes" / "dir.json");
  fs::create_symlink(dir / "scenes" / "loop.json", dir / "scenes" / "loop.json");
  fs::create_directories(dir / "templates" / "Folder.json");
  // A relative link target is resolved from the link's own folder, so this link points at itself.
  fs::create_symlink("Loop.json", dir / "templates" / "Loop.json");
  EXPECT_FALSE(assets.LoadAll(dir)) << "a template named like that was meant to be there";
  std::FILE* out = std::tmpfile();
  EXPECT_EQ(CheckContent(dir, out, assets), 1);
  // The stream was just written to and must be repositioned before it can be read. The read takes
  // at most 4096 bytes, and the string is then cut to what arrived.
  std::rewind(out);
  std::string text(4096, '\0');
  text.resize(std::fread(text.data(), 1, text.size(), out));
  std::fclose(out);
  EXPECT_NE(text.find("scenes/dir.json: expected a file, found a folder\n"), std::string::npos) << text;
  EXPECT_NE(text.find("scenes/loop.json: cannot read the file (Too many levels of symbolic links)\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("templates/Folder.json: expected a file, found a folder\n"), std::string::npos) << text;
  EXPECT_NE(text.find("templates/Loop.json: cannot read the file (Too many levels of symbolic links)\n"),
            std::string::npos)
      << text;
}

TEST_F(HostileContentTest, ChildrenNestedTooDeepAreOneErrorAndLeftOut) {
  // Each level: {"children": [ ... ]}; the innermost object is at depth `levels`.
  auto chain = [](int levels) { return Nested("{\"children\": [", "]}", levels - 1, "{}"); };
  const fs::path dir = folder / "content";
  // One object level costs two levels of JSON, an object and an array. 49 objects are 48 * 2 + 1 =
  // 97 deep, 99 inside the scene, which stays below the text limit of 128, so the object limit is
  // the one that answers.
  WriteContent(dir, {{"templates/Deepest.json", chain(kMaxObjectNesting)},
                     {"templates/Bad.json", chain(kMaxObjectNesting + 1)},
                     {"scenes/main.json", "{\"children\": [" + chain(kMaxObjectNesting + 1) + "]}"}});
  EXPECT_FALSE(assets.LoadAll(dir));
  std::string pointer;
  // 47 steps lead from the root, at depth 1, to the object at depth 48; the children of that
  // object are the ones refused. In the scene the chain starts at /children/0, hence one step more
  // there.
  for (int i = 1; i < kMaxObjectNesting; ++i) pointer += "/children/0";
  EXPECT_EQ(ErrorLines(assets), std::vector<std::string>{
                                    "templates/Bad.json#" + pointer +
                                    "/children: expected objects nested at most 48 deep; these children are left out"});
  EXPECT_NE(assets.FindTemplate("Deepest"), nullptr);
  EXPECT_NE(assets.FindTemplate("Good"), nullptr);
  World world;
  EXPECT_FALSE(LoadScene(world, "main", assets));
  EXPECT_EQ(log.Count(LogLevel::Error, "scenes/main.json#/children/0" + pointer +
                                           "/children: expected objects nested at most 48 deep; these children are "
                                           "left out"),
            1);
}

// T0 names T1, which names T2, ...; Other names nothing.
void WriteChain(const fs::path& dir, int length) {
  std::vector<std::pair<std::string, std::string>> files;
  for (int i = 0; i < length; ++i) {
    // The last file gets null, which ends the chain: for length 3, T0 names T1, T1 names T2 and T2
    // names nothing.
    const std::string next = i + 1 < length ? "\"template:T" + std::to_string(i + 1) + "\"" : "null";
    files.push_back({"templates/T" + std::to_string(i) + ".json",
                     R"({"components": [{"type": "TestMover", "prefab": )" + next + "}]}"});
  }
  WriteContent(dir, files);
}

TEST_F(HostileContentTest, AChainOfTemplatesTooLongIsCutWithOneError) {
  // 32 + 8 makes T0 to T39. Starting from T0, T31 is the 32nd asset and T32 the 33rd, so T31 loses
  // its reference and is left out, and so are the templates leading to it, back to T0. T32 to T39
  // are a chain of 8 and load.
  const int length = Assets::kMaxReferenceChain + 8;
  WriteChain(folder / "chain", length);
  EXPECT_FALSE(assets.LoadAll(folder / "chain"));
  // Loading T0 loads T1 first, and so on; the 33rd load is refused.
  EXPECT_EQ(ErrorLines(assets),
            std::vector<std::string>{"templates/T31.json#/components/0/prefab: template \"T32\" is named at the end of "
                                     "a chain of 33 assets that name each other; chains may be at most 32 long"});
  EXPECT_EQ(assets.FindTemplate("T0"), nullptr);
  EXPECT_NE(assets.FindTemplate("T32"), nullptr) << "the chain's tail loads on its own";
  EXPECT_NE(assets.FindTemplate("Good"), nullptr);

  // A chain of a thousand does not take the loader down; every error is the limit's.
  WriteChain(folder / "long", 1000);
  EXPECT_FALSE(assets.LoadAll(folder / "long"));
  ASSERT_FALSE(assets.errors().empty());
  // 1000 / 16 = 62 errors at most, so a cut has to account for about 16 files or more on average,
  // not one error per file.
  EXPECT_LE(assets.errors().count(), 1000u / (Assets::kMaxReferenceChain / 2));
  for (const std::string& line : ErrorLines(assets))
    EXPECT_NE(line.find("chains may be at most 32 long"), std::string::npos) << line;
  EXPECT_NE(assets.FindTemplate("Good"), nullptr);
}

TEST_F(HostileContentTest, TemplatesPlacingTemplatesCannotGrowWithoutBound) {
  // P0 is 10 objects; each Pn places P(n-1) ten times: Pn copies 10^(n+1) objects.
  std::vector<std::pair<std::string, std::string>> files = {
      {"templates/P0.json", "{\"children\": [" + std::string("{},{},{},{},{},{},{},{},{}") + "]}"}};
  // With the roots counted, P1 has 1 + 10 * 10 = 101 objects, P2 1011 and P3 10111. Nine copies of
  // P3 in P4 make 90999, and the tenth would make 101110, past 100000, which is why the error
  // names /children/9.
  for (int n = 1; n <= 6; ++n) {
    std::string children;
    for (int i = 0; i < 10; ++i)
      children += (i ? ", " : "") + std::string("{\"template\": \"P") + std::to_string(n - 1) + "\"}";
    files.push_back({"templates/P" + std::to_string(n) + ".json", "{\"children\": [" + children + "]}"});
  }
  WriteContent(folder / "power", files);
  EXPECT_FALSE(assets.LoadAll(folder / "power"));
  EXPECT_NE(assets.FindTemplate("P3"), nullptr) << "10,000 objects are fine";
  EXPECT_EQ(assets.FindTemplate("P4"), nullptr);
  ASSERT_FALSE(assets.errors().empty());
  EXPECT_EQ(assets.errors().all()[0].Line(),
            "templates/P4.json#/children/9: expected at most 100000 objects copied from templates in one file; this "
            "instance is left out");
  EXPECT_NE(assets.FindTemplate("Good"), nullptr);
}

TEST(HostileJsonText, ClipFilesAndAnalyticsRowsAreReadWithinTheLimits) {
  TempFolder folder;
  const std::string deep = Nested("[", "]", 100000);
  // The text before the arrays is 24 characters long and its object is level 1, so the array that
  // would be level 129 stands at column 24 + 128 = 152.
  WriteFile(folder / "Deep.json", "{\"length\": 1, \"tracks\": " + deep + "}");
  std::string error;
  EXPECT_FALSE(AnimationClip::LoadFile((folder / "Deep.json").string(), &error));
  EXPECT_EQ(error, (folder / "Deep.json").string() +
                       ": expected arrays and objects nested at most 128 deep at line 1, column 152");
  WriteFile(folder / "Huge.json", R"({"length": 1e400})");
  EXPECT_FALSE(AnimationClip::LoadFile((folder / "Huge.json").string(), &error));
  EXPECT_EQ(error, (folder / "Huge.json").string() + ": expected valid JSON, a number is beyond the range of a double");

  StoredEvent row{7, 0, "GameStarted", deep};
  const std::string line = Analytics::JsonLine(row);
  // The deep data must come out as a quoted string, not as nested arrays. rfind with position 0
  // tests the start of the line only, and the message is cut to 100 characters because the line
  // holds 200000 brackets.
  EXPECT_EQ(line.rfind(R"({"id":7,"time":"1970-01-01T00:00:00.000Z","event":"GameStarted","data":"[[[)", 0), 0u)
      << line.substr(0, 100);
}

}  // namespace
}  // namespace game::test
