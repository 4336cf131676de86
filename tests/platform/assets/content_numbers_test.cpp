// Numbers in content: every number a field reads is finite as the field's own type (1e39 is a
// finite double but no float) and within the field's range where one is registered. A bad one is
// one error naming the file, the JSON pointer of the number itself and its value; the asset is
// left out, the rest loads. The same holds for clip and curve files, which have readers of their
// own, and for the ranges the game registers for its fields.

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "app/game_types.h"
#include "platform/anim/animation_clip.h"
#include "platform/assets/content_test_types.h"
#include "platform/assets/field_ranges.h"
#include "platform/core/animation_curve.h"
#include "platform/core/log.h"
#include "platform/core/project_settings.h"
#include "support/case_names.h"
#include "support/temp_folder.h"

namespace game::test {
namespace {

namespace fs = std::filesystem;

struct NumberCase {
  const char* label;
  const char* object;  // the members of templates/Bad.json's root object
  const char* error;   // the one line expected; null: the file loads
};
void PrintTo(const NumberCase& c, std::ostream* os) { *os << CaseLabel(c); }

class ContentNumbersTest : public ::testing::TestWithParam<NumberCase> {
 protected:
  static void SetUpTestSuite() {
    // A range on a field, and one on a record that holds for every number inside it.
    FieldRanges::Register("TestMover", "speed", NumberRange::Above(0, 10));
    FieldRanges::Register("TestMover", "steps", NumberRange::AtLeast(0));
  }
  void TearDown() override { ProjectSettings::Get().Reset(); }

  // Loads a folder holding project.json and templates/Bad.json; the error lines.
  std::vector<std::string> Load(const std::string& object) {
    const fs::path dir = tmp.Folder("content");
    fs::create_directories(dir / "templates");
    std::ofstream(dir / "project.json") << R"({"layers": ["Default"], "firstScene": "main"})";
    std::ofstream(dir / "templates" / "Bad.json") << "{" << object << "}";
    RegisterContentTestTypes(assets);
    assets.LoadAll(dir);
    std::vector<std::string> lines;
    for (const auto& e : assets.errors().all()) lines.push_back(e.Line());
    return lines;
  }

  LogCapture log{true};
  Assets assets;
  TempFolder tmp;
};

TEST_P(ContentNumbersTest, ABadNumberIsOneErrorAtItsOwnPlace) {
  const NumberCase& c = GetParam();
  const std::vector<std::string> lines = Load(c.object);
  if (!c.error) {
    EXPECT_TRUE(lines.empty()) << lines.front();
    EXPECT_NE(assets.FindTemplate("Bad"), nullptr);
    return;
  }
  EXPECT_EQ(lines, std::vector<std::string>{c.error});
  EXPECT_EQ(assets.FindTemplate("Bad"), nullptr) << "the broken template is left out";
}

#define MOVER(fields) R"("components": [{"type": "TestMover", )" fields "}]"

const NumberCase kNumberCases[] = {
    // Beyond a float: finite as JSON text and as a double, infinite once read.
    {"float beyond a float", MOVER(R"("RadiusRange": 1e39)"),
     "templates/Bad.json#/components/0/RadiusRange: expected a finite number within ±3.4e38, got the number 1e+39"},
    {"negative float beyond a float", MOVER(R"("RadiusRange": -3.5e38)"),
     "templates/Bad.json#/components/0/RadiusRange: expected a finite number within ±3.4e38, got the number "
     "-3.5e+38"},
    {"largest float is read", MOVER(R"("RadiusRange": 3.4e38)"), nullptr},
    {"vector element", MOVER(R"("direction": [0, 1e39, 0])"),
     "templates/Bad.json#/components/0/direction/1: expected a finite number within ±3.4e38, got the number 1e+39"},
    {"two-element vector", MOVER(R"("offset": [-1e39, 0])"),
     "templates/Bad.json#/components/0/offset/0: expected a finite number within ±3.4e38, got the number -1e+39"},
    {"Euler angle", MOVER(R"("facing": [0, 0, 5e38])"),
     "templates/Bad.json#/components/0/facing/2: expected a finite number within ±3.4e38, got the number 5e+38"},
    {"colour channel", MOVER(R"("tint": [1, 1, 1, 1e39])"),
     "templates/Bad.json#/components/0/tint/3: expected a finite number within ±3.4e38, got the number 1e+39"},
    {"record field", MOVER(R"("tuning": {"weight": 1e39})"),
     "templates/Bad.json#/components/0/tuning/weight: expected a finite number within ±3.4e38, got the number "
     "1e+39"},
    {"list element", MOVER(R"("points": [[0, 0, 0], [0, 0, 1e39]])"),
     "templates/Bad.json#/components/0/points/1/2: expected a finite number within ±3.4e38, got the number 1e+39"},
    {"placement", R"("position": [0, 1e39, 0])",
     "templates/Bad.json#/position/1: expected a finite number within ±3.4e38, got the number 1e+39"},
    // Ranges.
    {"field range, below", MOVER(R"("speed": 0)"),
     "templates/Bad.json#/components/0/speed: expected a number above 0, at most 10, got the number 0"},
    {"field range, above", MOVER(R"("speed": 10.5)"),
     "templates/Bad.json#/components/0/speed: expected a number above 0, at most 10, got the number 10.5"},
    {"field range, inside", MOVER(R"("speed": 10)"), nullptr},
    {"range of a list of records holds inside", MOVER(R"("steps": [{"weight": 2}, {"level": -1}])"),
     "templates/Bad.json#/components/0/steps/1/level: expected a number of 0 or more, got the number -1"},
    {"huge scale", R"("scale": [1e30, 1, 1])",
     "templates/Bad.json#/scale/0: expected a number from -10000 to 10000, got the number 1e+30"},
    {"position out of the world", R"("position": [0, 0, 100001])",
     "templates/Bad.json#/position/2: expected a number from -100000 to 100000, got the number 100001"},
    {"mirroring scale is read", R"("scale": [-1, 1, 1])", nullptr},
};

INSTANTIATE_TEST_SUITE_P(Numbers, ContentNumbersTest, ::testing::ValuesIn(kNumberCases), CaseNames());

// The ranges the game registers for its own fields: a template with one bad value is left out
// with the line naming it; the edge of each range is read.
TEST(GameFieldRanges, RefuseWhatThePlayCannotRunOn) {
  RegisterAllTypes();
  struct Case {
    const char* component;  // a component entry
    const char* error;      // the message after the pointer; null: it loads
  };
  const Case cases[] = {
      {R"({"type": "TeleportAbility", "TimeScale": 0})", "expected a number above 0, at most 1, got the number 0"},
      {R"({"type": "TeleportAbility", "TimeScale": 1e39})",
       "expected a finite number within ±3.4e38, got the number 1e+39"},
      {R"({"type": "TeleportAbility", "TimeScale": 1})", nullptr},
      {R"({"type": "MovingObstacle", "Speed": -1})", "expected a number from 0 to 10000, got the number -1"},
      {R"({"type": "HitTimer", "intervalSeconds": 0})", "expected a number above 0, at most 3600, got the number 0"},
      {R"({"type": "ParticleSystem", "rateOverTime": 1e30})",
       "expected a number from 0 to 100000, got the number 1e+30"},
      {R"({"type": "ParticleSystem", "bursts": [{"time": 0, "count": -5}]})",
       "expected a number from 0 to 100000, got the number -5"},
      {R"({"type": "Animator", "speed": 1e30})", "expected a number from -1000 to 1000, got the number 1e+30"},
      {R"({"type": "BoxCollider", "size": [1e30, 1, 1]})", "expected a number from 0 to 100000, got the number 1e+30"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.component);
    LogCapture log{true};
    Assets assets;
    TempFolder tmp;
    const fs::path dir = tmp.Folder("content");
    fs::create_directories(dir / "templates");
    std::ofstream(dir / "project.json") << R"({"layers": ["Default"], "firstScene": "main"})";
    std::ofstream(dir / "templates" / "T.json") << R"({"components": [)" << c.component << "]}";
    assets.LoadAll(dir);
    if (!c.error) {
      EXPECT_TRUE(assets.errors().empty()) << assets.errors().all().front().Line();
      continue;
    }
    ASSERT_EQ(assets.errors().count(), 1u);
    EXPECT_NE(assets.errors().all()[0].Line().find(c.error), std::string::npos) << assets.errors().all()[0].Line();
    EXPECT_EQ(assets.FindTemplate("T"), nullptr);
    ProjectSettings::Get().Reset();
  }
}

// Clips and curves are read by their own readers: the same rule, the pointer of the number.
TEST(ClipAndCurveNumbers, ANumberBeyondAFloatIsRefusedWhereItStands) {
  const std::pair<const char*, const char*> clips[] = {
      {R"({"length": 1e39})", "/length: expected a finite number within ±3.4e38, got the number 1e+39"},
      {R"({"length": 1, "tracks": [{"bone": "A", "rotation": [{"time": 1e39, "euler": [0, 0, 0]}]}]})",
       "/tracks/0/rotation/0/time: expected a finite number"},
      {R"({"length": 1, "tracks": [{"bone": "A", "position": [{"time": 0, "value": [0, -1e39, 0]}]}]})",
       "/tracks/0/position/0/value/1: expected a finite number"},
      {R"({"length": 1, "events": [{"time": 5e38, "name": "X"}]})", "/events/0/time: expected a finite number"},
  };
  for (const auto& [text, expected] : clips) {
    ClipError error;
    EXPECT_FALSE(AnimationClip::FromJson(nlohmann::json::parse(text), "x", &error)) << text;
    const std::string line = error.pointer + ": " + error.message;
    EXPECT_NE(line.find(expected), std::string::npos) << text << " -> " << line;
  }
  AnimationCurve curve;
  std::string error;
  EXPECT_FALSE(
      curve.FromJson(nlohmann::json::parse(R"({"keys": [{"time": 0, "value": 0, "inTangent": 1e39}]})"), &error));
  EXPECT_EQ(error, "/keys/0/inTangent: expected a finite number within ±3.4e38, got the number 1e+39");
}

}  // namespace
}  // namespace game::test
