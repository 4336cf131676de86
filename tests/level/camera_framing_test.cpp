// The game camera over every shipped level and a few generated ones whose route turns wide sideways,
// on two phone screens: at a level's start every enemy is on screen and clear of the HUD; wherever the
// player fights, the player, the nearest enemy and the open exit stay in view; and the picture never
// shows more void than floor.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/game_types.h"
#include "combat/ability_health.h"
#include "combat/character.h"
#include "level/camera_cont.h"
#include "level/escape_level.h"
#include "level/level.h"
#include "level/level_manager.h"
#include "level/main_ui.h"
#include "levelgen/generated_level.h"
#include "levelgen/level_generator.h"
#include "levelgen/level_text.h"
#include "platform/assets/assets.h"
#include "platform/assets/content.h"
#include "platform/core/project_settings.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/prefs/prefs.h"
#include "platform/render/camera.h"
#include "platform/render/renderer.h"
#include "platform/ui/ui_system.h"
#include "save/save_prefs.h"
#include "support/test_world.h"

namespace game::test {
namespace {

struct Screen {
  int width, height;
};
constexpr Screen kScreens[] = {{540, 960}, {390, 844}};

// Generated levels whose route turns: floors 15-18.4 wide (a turn beside a side room or two, two
// turns in a row), 22-38 long.
struct Seed {
  std::uint64_t seed;
  int difficulty;
};
constexpr Seed kTurningLevels[] = {{65, 6}, {32, 3}, {27, 28}, {259, 20}, {83, 24}, {233, 24}};

class CameraFraming : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterAllTypes();
    ASSERT_TRUE(LoadContent(GAME_SOURCE_ASSETS_DIR));
    ASSERT_TRUE(LoadFirstScene(world()));
    tw.Step(3);
    manager = LevelManager::Instance.get();
    ASSERT_NE(manager, nullptr);
    camera = Camera::main(world());
    ASSERT_NE(camera, nullptr);
    cont = camera->gameObject().GetComponent<CameraCont>();
    ASSERT_NE(cont, nullptr);
    ASSERT_GT(cont->MaxDistance, cont->Distance) << "the game camera frames";
    for (const Seed& s : kTurningLevels) {
      const GeneratedLevel level = LevelGenerator::Generate(s.seed, s.difficulty);
      ASSERT_NE(level.PieceList().find("turn"), std::string::npos) << level.Name();
      std::string errors;
      generated.push_back(LoadLevelText(WriteLevelJson(level), level.Name(), Assets::Get(), errors));
      ASSERT_NE(generated.back(), nullptr) << errors;
    }
  }
  void TearDown() override { world().Quit(); }
  World& world() { return tw.world; }

  void Use(const Screen& s) {
    world().GetService<Renderer>().SetScreenSize(s.width, s.height);
    world().GetService<UiSystem>().Layout();
  }
  // The shipped levels, then the generated ones.
  int LevelCount() const { return static_cast<int>(manager->Levels.size() + generated.size()); }
  // Loads level `id` as the player meets it: the first frames after the load, nothing pressed.
  Level& Load(int id) {
    const int shipped = static_cast<int>(manager->Levels.size());
    if (id < shipped)
      manager->SetLevel(id);
    else
      manager->PlayLevel(*LevelOf(*generated[static_cast<std::size_t>(id - shipped)]));
    // Past the first level the player has pressed, which took the first level's hint away.
    if (id > 0) manager->mainUi->TutorUi->SetActive(false);
    tw.Step(2);
    world().GetService<UiSystem>().Layout();
    return *manager->_levelHandler;
  }
  // The screen rectangles of what the HUD draws now: every panel, label and bar of the in-game panel
  // and the tutorial's line (its moving hand aside).
  std::vector<std::pair<Vec2, Vec2>> Hud() {
    std::vector<std::pair<Vec2, Vec2>> out;
    const MainUi& ui = *manager->mainUi;
    auto add = [&](const GameObject& root) {
      for (const Image* image : root.GetComponentsInChildren<Image>())
        if (image->isActiveAndEnabled() && image->color.a > 0)
          if (const UiRect* r = image->gameObject().GetComponent<UiRect>())
            out.emplace_back(r->screenMin(), r->screenMax());
    };
    add(*ui.GameUi);
    if (ui.TutorUi->activeInHierarchy())
      if (Transform* hint = ui.TutorUi->transform().Find("Hint")) add(hint->gameObject());
    return out;
  }
  // "" when `world` shows on screen outside every HUD rectangle, else what is wrong.
  std::string Shown(Vec3 point, const std::vector<std::pair<Vec2, Vec2>>& hud) {
    const Vec3 p = camera->WorldToScreenPoint(point);
    const Vec2 size = camera->pixelSize();
    if (p.z <= 0 || p.x < 0 || p.y < 0 || p.x > size.x || p.y > size.y) return "off screen";
    for (const auto& [lo, hi] : hud)
      if (p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y)
        return "under the HUD at (" + std::to_string(p.x) + ", " + std::to_string(p.y) + ") in [" +
               std::to_string(lo.x) + ", " + std::to_string(lo.y) + " .. " + std::to_string(hi.x) + ", " +
               std::to_string(hi.y) + "]";
    return "";
  }
  // A character or the exit shows when its feet and its top do.
  std::string BodyShown(const Transform& body, const std::vector<std::pair<Vec2, Vec2>>& hud, float height = 0) {
    for (float y : {0.0f, height > 0 ? height : cont->BodyHeight})
      if (std::string why = Shown(body.position() + Vec3(0, y, 0), hud); !why.empty()) return why;
    return "";
  }
  static std::vector<Transform*> LiveEnemies(const Level& level) {
    std::vector<Transform*> out;
    for (int i = 0; i < level.EnemyParent->childCount(); ++i) {
      Transform& e = level.EnemyParent->GetChild(i);
      if (e.gameObject().activeInHierarchy() &&
          e.gameObject().GetComponent<Character>()->GetAbility<AbilityHealth>()->HP() > 0)
        out.push_back(&e);
    }
    return out;
  }
  // Places the player at `at` and lets the camera settle there.
  void StandAt(Vec3 at) {
    manager->Player->transform().SetPosition(at);
    cont->Snap();
  }
  // The share of the picture outside the HUD that shows the level, on a grid of sample pixels: floor,
  // or the gaps between its pieces (authored, like the water between islands), as against the void
  // around it.
  float LevelShare(const Level& level, const std::vector<std::pair<Vec2, Vec2>>& hud) {
    const auto floorLayer = *ProjectSettings::Get().LayerIndex("Floor");
    Vec3 lo{1e9f, 0, 1e9f}, hi{-1e9f, 0, -1e9f};
    for (const Collider* c : level.gameObject().GetComponentsInChildren<Collider>()) {
      if (c->gameObject().layer() != floorLayer) continue;
      Vec3 a, b;
      c->GetBounds(a, b);
      lo = glm::min(lo, a);
      hi = glm::max(hi, b);
    }
    const Vec2 size = camera->pixelSize();
    int seen = 0, onLevel = 0;
    for (int gy = 0; gy < 40; ++gy)
      for (int gx = 0; gx < 24; ++gx) {
        const Vec2 pixel{(gx + 0.5f) * size.x / 24, (gy + 0.5f) * size.y / 40};
        bool covered = false;
        for (const auto& [a, b] : hud) covered |= pixel.x >= a.x && pixel.x <= b.x && pixel.y >= a.y && pixel.y <= b.y;
        if (covered) continue;
        ++seen;
        const Ray ray = camera->ScreenPointToRay(pixel);
        if (ray.direction.y >= 0) continue;
        const Vec3 ground = ray.origin + ray.direction * ((hi.y - ray.origin.y) / ray.direction.y);
        onLevel += ground.x >= lo.x && ground.x <= hi.x && ground.z >= lo.z && ground.z <= hi.z ? 1 : 0;
      }
    return seen ? static_cast<float>(onLevel) / seen : 0;
  }
  // Where the player stands to fight each enemy: in front of it, toward the start.
  static std::vector<Vec3> FightingSpots(const Level& level) {
    std::vector<Vec3> out{level.StartPoint->position()};
    for (int i = 0; i < level.EnemyParent->childCount(); ++i)
      out.push_back(level.EnemyParent->GetChild(i).position() - Vec3(0, 0, 2.2f));
    out.push_back(level.Escape->transform().position() - Vec3(0, 0, 3));
    return out;
  }

  std::vector<std::unique_ptr<GameObject>> generated;
  std::unique_ptr<PrefStore> store = PrefStore::OpenInMemory();
  PrefsInstallScope scope{*store};
  TestWorld tw;
  LevelManager* manager = nullptr;
  Camera* camera = nullptr;
  CameraCont* cont = nullptr;
};

TEST_F(CameraFraming, AtEveryLevelsStartEveryEnemyIsOnScreenAndClearOfTheHud) {
  for (const Screen& s : kScreens) {
    Use(s);
    for (int id = 0; id < LevelCount(); ++id) {
      const Level& level = Load(id);
      SCOPED_TRACE(level.gameObject().name() + " at " + std::to_string(s.width) + "x" + std::to_string(s.height));
      const auto hud = Hud();
      for (int i = 0; i < level.EnemyParent->childCount(); ++i) {
        const Transform& enemy = level.EnemyParent->GetChild(i);
        EXPECT_EQ(BodyShown(enemy, hud), "") << enemy.gameObject().name();
      }
      EXPECT_EQ(BodyShown(manager->Player->transform(), hud), "") << "the player";
    }
  }
}

// A level too big to frame whole, even from the camera's farthest: the opening view shows the
// player and what is near, not a middle of the crowd that leaves the player off the screen.
TEST_F(CameraFraming, ALevelTooBigToShowWholeOpensOnThePlayer) {
  constexpr const char* kHuge = R"({"components": [{"type": "Level", "StartPoint": "@StartPoint",
      "Escape": "@Escape#EscapeLevel", "EnemyParent": "@EnemyParent"}], "children": [
    {"name": "Floors", "children": [{"template": "FloorTile", "position": [0, 0, 60], "scale": [100, 1, 124]}]},
    {"name": "StartPoint", "position": [0, 0, 0]},
    {"name": "EnemyParent", "children": [
      {"template": "Brute", "name": "Near", "position": [1, 0, 6], "rotation": [0, 180, 0]},
      {"template": "Brute", "name": "Far left", "position": [-44, 0, 118], "rotation": [0, 180, 0]},
      {"template": "Brute", "name": "Far right", "position": [44, 0, 118], "rotation": [0, 180, 0]},
      {"template": "Brute", "name": "Wide left", "position": [-44, 0, 6], "rotation": [0, 180, 0]},
      {"template": "Brute", "name": "Wide right", "position": [44, 0, 6], "rotation": [0, 180, 0]}]},
    {"template": "Exit", "name": "Escape", "position": [0, 0, 120]}]})";
  std::string errors;
  auto huge = LoadLevelText(kHuge, "Huge", Assets::Get(), errors);
  ASSERT_NE(huge, nullptr) << errors;
  for (const Screen& s : kScreens) {
    Use(s);
    SCOPED_TRACE(std::to_string(s.width) + "x" + std::to_string(s.height));
    manager->PlayLevel(*LevelOf(*huge));
    tw.Step(2);
    world().GetService<UiSystem>().Layout();
    const Level& level = *manager->_levelHandler;
    const auto hud = Hud();
    EXPECT_EQ(BodyShown(manager->Player->transform(), hud), "") << "the player";
    EXPECT_EQ(BodyShown(level.EnemyParent->GetChild(0), hud), "") << "the nearest enemy";
  }
}

TEST_F(CameraFraming, WhereverThePlayerFightsItsNearestEnemyAndTheOpenExitStayInView) {
  for (const Screen& s : kScreens) {
    Use(s);
    for (int id = 0; id < LevelCount(); ++id) {
      Level& level = Load(id);
      SCOPED_TRACE(level.gameObject().name() + " at " + std::to_string(s.width) + "x" + std::to_string(s.height));
      const auto hud = Hud();
      for (const Vec3& spot : FightingSpots(level)) {
        SCOPED_TRACE("standing at z " + std::to_string(spot.z));
        StandAt(spot);
        EXPECT_EQ(BodyShown(manager->Player->transform(), hud), "") << "the player";
        const Transform* nearest = nullptr;
        for (Transform* e : LiveEnemies(level))
          if (!nearest || glm::distance(e->position(), spot) < glm::distance(nearest->position(), spot)) nearest = e;
        ASSERT_NE(nearest, nullptr);
        EXPECT_EQ(BodyShown(*nearest, hud), "") << nearest->gameObject().name();
      }
      for (Transform* e : LiveEnemies(level)) {
        AbilityHealth& health = *e->gameObject().GetComponent<Character>()->GetAbility<AbilityHealth>();
        health.GiveDamage(health.HP());
      }
      ASSERT_TRUE(level.Escape->gameObject().activeSelf()) << "the last kill opened the exit";
      for (const Vec3& spot : FightingSpots(level)) {
        SCOPED_TRACE("exit open, standing at z " + std::to_string(spot.z));
        StandAt(spot);
        EXPECT_EQ(BodyShown(level.Escape->transform(), hud, cont->ExitHeight), "") << "the exit";
      }
    }
  }
}

TEST_F(CameraFraming, ThePictureNeverShowsMoreVoidThanFloor) {
  float least = 1;
  std::string where;
  for (const Screen& s : kScreens) {
    Use(s);
    for (int id = 0; id < LevelCount(); ++id) {
      const Level& level = Load(id);
      const std::string name =
          level.gameObject().name() + " at " + std::to_string(s.width) + "x" + std::to_string(s.height);
      const auto hud = Hud();
      std::vector<Vec3> spots = FightingSpots(level);
      for (std::size_t k = 0; k < spots.size(); ++k) {
        // The first spot is the level as it opens, with every enemy framed.
        if (k > 0) StandAt(spots[k]);
        const float share = LevelShare(level, hud);
        EXPECT_GE(share, 0.5f) << name << ", standing at z " << spots[k].z;
        if (share < least) {
          least = share;
          where = name;
        }
      }
    }
  }
  RecordProperty("least_floor_share", std::to_string(least) + " (" + where + ")");
}

}  // namespace
}  // namespace game::test
