/*
 * Provides the component, record and enum types that content tests load, together with the call
 * that registers them. Each type lists its members in Fields under the names used as JSON keys,
 * and a member keeps its initial value when the file leaves its key out. RegisterContentTestTypes
 * has to run before a folder is loaded, because files refer to these types by their registered
 * names.
 */
#pragma once
// Small component and asset types for the content tests, registered under "Test..." names.

#include <string>
#include <vector>

#include "platform/assets/assets.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/sprite.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/game_object.h"

namespace game::test {

enum class TestMode { Calm, Angry };
}  // namespace game::test

// A specialization must stand in a namespace that encloses the template, so game::test is closed
// above and reopened below. It also has to come before TestMover, whose Fields passes a TestMode
// to the visitor.
template <>
struct game::EnumNames<game::test::TestMode> {
  static constexpr std::pair<game::test::TestMode, const char*> values[] = {{game::test::TestMode::Calm, "Calm"},
                                                                            {game::test::TestMode::Angry, "Angry"}};
};

namespace game::test {

struct TestTuning {
  float weight = 1;
  int level = 0;
  std::vector<std::string> words;
  void Fields(FieldVisitor& v) {
    v("weight", weight);
    v("level", level);
    v("words", words);
  }
};

// An upgrade-like definition: one per file, named after the file.
struct TestUpgrade {
  // Not listed in Fields, so it is no key of the file.
  std::string name;
  int Cost = 0;
  Rgba ColorCell{1, 1, 1, 1};
  AssetRef<Sprite> Icon;
  void Fields(FieldVisitor& v) {
    v("Cost", Cost);
    v("ColorCell", ColorCell);
    v("Icon", Icon);
  }
};

class TestMover : public Behaviour {
 public:
  void Fields(FieldVisitor& v) override {
    v("speed", speed);
    v("RadiusRange", RadiusRange);
    v("count", count);
    v("label", label);
    v("alert", alert);
    v("direction", direction);
    v("offset", offset);
    v("facing", facing);
    v("tint", tint);
    v("mask", mask);
    v("mode", mode);
    v("target", target);
    v("buddy", buddy);
    v("anchor", anchor);
    v("prefab", prefab);
    v("mesh", mesh);
    v("material", material);
    v("icon", icon);
    v("upgrade", upgrade);
    v("points", points);
    v("waypoints", waypoints);
    v("tuning", tuning);
    v("steps", steps);
  }
  void Awake() override { ++awakes; }

  float speed = 3;
  float RadiusRange = 2;
  int count = 1;
  std::string label = "none";
  bool alert = false;
  Vec3 direction{0, 0, 1};
  Vec2 offset{0, 0};
  Quat facing{1, 0, 0, 0};
  Rgba tint{1, 1, 1, 1};
  LayerSet mask;
  TestMode mode = TestMode::Calm;
  Ref<GameObject> target;
  Ref<TestMover> buddy;
  Ref<Transform> anchor;
  Ref<GameObject> prefab;
  AssetRef<Mesh> mesh;
  AssetRef<Material> material;
  AssetRef<Sprite> icon;
  AssetRef<TestUpgrade> upgrade;
  std::vector<Vec3> points;
  std::vector<Ref<Transform>> waypoints;
  TestTuning tuning;
  std::vector<TestTuning> steps;
  // Counts Awake calls. It is left out of Fields, so content cannot set it and a test can tell a
  // template (0) from a live copy (1).
  int awakes = 0;
};

// A second type, for "@path#Type" picks among several components.
class TestMarker : public Behaviour {
 public:
  void Fields(FieldVisitor& v) override { v("id", id); }
  int id = 0;
};

// Registers the test types by name and the "upgrade" kind on `assets`.
inline void RegisterContentTestTypes(Assets& assets) {
  // Component types go into a table shared by the whole program, the record kind onto this one
  // Assets. Fixtures call this for each test, so registering the same type again has to be
  // allowed.
  ComponentTypes::Register<TestMover>("TestMover");
  ComponentTypes::Register<TestMarker>("TestMarker");
  assets.RegisterRecordKind<TestUpgrade>("upgrade", "upgrades", AssetFileLayout::OnePerFile);
}

inline std::string ContentDataDir(const std::string& name) {
  return std::string(GAME_TEST_DATA_DIR) + "/content/" + name;
}

}  // namespace game::test
