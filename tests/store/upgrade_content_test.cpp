// Upgrade definitions as content: one file per upgrade, named by its file, its class picked by
// "type"; a definition whose kind disagrees with its class, or whose class is unknown, is left
// out with one error naming the file and the field.

#include <gtest/gtest.h>

#include <fstream>

#include "platform/assets/assets.h"
#include "platform/core/log.h"
#include "platform/core/project_settings.h"
#include "platform/prefs/temp_folder.h"
#include "store/upgrade.h"

namespace game {
namespace {

namespace fs = std::filesystem;

// One definition file and its expected result. The kind is compared only when the definition
// loads; in the failing rows it is a filler.
struct DefinitionCase {
  const char* name;
  const char* text;   // upgrades/Item.json
  const char* error;  // the one error line, or "" when it loads
  TypesUpgrades kind;
};

// GoogleTest finds this overload by argument lookup and prints the case name in place of the raw
// bytes of the struct.
void PrintTo(const DefinitionCase& c, std::ostream* os) { *os << c.name; }

// The first two rows load: one leaves "Type" out and takes its kind from the class, the other
// states a kind that agrees. The rest must each give the exact error text, including the path to
// the field.
const DefinitionCase kDefinitions[] = {
    {"KindFollowsTheClass", R"({"type": "UpgradeTp", "Cost": 5, "ColorCell": [1, 0, 0]})", "", TypesUpgrades::Tp},
    {"KindAgreesWithTheClass", R"({"type": "UpgradeHero", "Type": "Skin", "HeroMesh": "mesh:Body"})", "",
     TypesUpgrades::Skin},
    {"KindDisagrees", R"({"type": "UpgradeHero", "Type": "Sword"})",
     "upgrades/Item.json#/Type: \"Type\" is \"Sword\" but UpgradeHero is of kind \"Skin\"", TypesUpgrades::Sword},
    {"NoClass", R"({"Type": "Sword"})",
     "upgrades/Item.json#/type: expected a class \"UpgradeSword\", \"UpgradeHero\" or \"UpgradeTp\", got null",
     TypesUpgrades::Sword},
    {"UnknownClass", R"({"type": "UpgradeShield"})",
     "upgrades/Item.json#/type: expected a class \"UpgradeSword\", \"UpgradeHero\" or \"UpgradeTp\", got the string "
     "\"UpgradeShield\"",
     TypesUpgrades::Sword},
    {"FieldOfAnotherClass", R"({"type": "UpgradeSword", "HeroMesh": "mesh:Body"})",
     "upgrades/Item.json#/HeroMesh: unknown field \"HeroMesh\" of UpgradeSword", TypesUpgrades::Sword},
};

class UpgradeContentTest : public ::testing::TestWithParam<DefinitionCase> {
 protected:
  // The settings are one shared object reached through Get(), so they are reset to keep one case
  // from affecting the next.
  void TearDown() override { ProjectSettings::Get().Reset(); }
  test::TempFolder dir;
};

TEST_P(UpgradeContentTest, ADefinitionLoadsUnderItsFileNameOrIsLeftOutWithOneError) {
  const DefinitionCase& c = GetParam();
  // Each unnamed stream is destroyed at the end of its statement, which closes and flushes the
  // file before LoadAll reads the folder.
  std::ofstream(dir / "project.json") << "{}";
  // The folders must exist first, since an output stream does not create them.
  fs::create_directories(dir / "upgrades");
  fs::create_directories(dir / "meshes");
  // Gives the "mesh:Body" references in the table a real mesh to name.
  std::ofstream(dir / "meshes" / "basic.json") << R"({"Body": {"recipe": "box"}})";
  std::ofstream(dir / "upgrades" / "Item.json") << c.text;
  LogCapture log;
  Assets assets;
  // Registered before loading, so the upgrades folder is handled when LoadAll runs.
  RegisterUpgradeAssetKind(assets);
  assets.LoadAll(dir.path);
  Upgrade* item = assets.Find<Upgrade>("upgrade", "Item");
  if (*c.error == '\0') {
    EXPECT_EQ(assets.errors().count(), 0u);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->name, "Item");
    EXPECT_EQ(item->Type, c.kind);
    return;
  }
  EXPECT_EQ(item, nullptr);
  // Stops here if there is no error, because the next line reads the first entry. Only that entry
  // is compared.
  ASSERT_GE(assets.errors().count(), 1u);
  EXPECT_EQ(assets.errors().all()[0].Line(), c.error);
}

// The case name becomes part of the test name, so it must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Definitions, UpgradeContentTest, ::testing::ValuesIn(kDefinitions),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace game
