// The shipped game: the first scene holds every part the play needs and starts level 1 with its
// tutorial; every shipped level loads through the level manager in a playable state; the first
// level is won through the pointer the way the tutorial shows; the pause panel stops the real game
// and a press on its button never aims.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "app/game_types.h"
#include "combat/ability_animate.h"
#include "combat/ability_attack_melee.h"
#include "combat/ability_health.h"
#include "combat/bullet_object_pool_optimized.h"
#include "combat/character.h"
#include "combat/enemy_ragdool_pool.h"
#include "combat/hit_object_pool.h"
#include "framework/game_settings.h"
#include "level/camera_manager.h"
#include "level/escape_level.h"
#include "level/level.h"
#include "level/level_check.h"
#include "level/level_manager.h"
#include "level/level_sheet.h"
#include "level/lose_ui.h"
#include "level/main_ui.h"
#include "level/pause_ui.h"
#include "level/tutor_arrows.h"
#include "level/victory_ui.h"
#include "platform/assets/content.h"
#include "platform/core/project_settings.h"
#include "platform/physics/physics.h"
#include "platform/prefs/prefs.h"
#include "platform/render/camera.h"
#include "platform/render/mesh_filter.h"
#include "platform/ui/font.h"
#include "platform/ui/ui_system.h"
#include "save/player_save.h"
#include "save/save_manager.h"
#include "save/save_prefs.h"
#include "save/store_save.h"
#include "store/store_logic.h"
#include "support/test_world.h"
#include "teleport/line_way.h"
#include "teleport/money.h"
#include "teleport/refusal_hint.h"
#include "teleport/teleport_ability.h"

namespace game::test {
namespace {

class MainScene : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterAllTypes();
    ASSERT_TRUE(LoadContent(GAME_SOURCE_ASSETS_DIR));
    SavePrefs::SetLevelsProgress(startProgress);
    SavePrefs::SetLevelsText(startProgress);
    CommitPrefsEachFrame(world());
    ASSERT_TRUE(LoadFirstScene(world()));
    Step(3);
    manager = LevelManager::Instance.get();
    ASSERT_NE(manager, nullptr);
    ASSERT_TRUE(manager->Player);
    teleport = manager->Player->GetAbility<TeleportAbility>();
    ASSERT_NE(teleport, nullptr);
    pause = world().FindObjectOfType<PauseUi>();
    ASSERT_NE(pause, nullptr);
  }
  void TearDown() override { world().Quit(); }

  World& world() { return tw.world; }
  void Step(int frames = 1) { tw.Step(frames); }
  Vec2 ScreenOf(Vec3 floorPoint) {
    const Vec3 p = Camera::main(world())->WorldToScreenPoint(floorPoint);
    return {p.x, p.y};
  }
  Vec2 CentreOf(const Component& widget) {
    world().GetService<UiSystem>().Layout();
    const UiRect* r = widget.gameObject().GetComponent<UiRect>();
    return r ? (r->screenMin() + r->screenMax()) * 0.5f : Vec2(0, 0);
  }
  void Press(Vec2 at) { world().input.Queue({InputEventKind::PointerDown, at, 0}); }
  void Release(Vec2 at) { world().input.Queue({InputEventKind::PointerUp, at, 0}); }
  // Aims at a floor point for a few frames and lets go there (after the camera has settled).
  void Hop(Vec3 to) {
    Step(90);
    const Vec2 at = ScreenOf(to);
    Press(at);
    Step(6);
    Release(at);
    Step();
  }
  bool StepUntil(const std::function<bool()>& done, float seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 60) && !done(); ++i) Step();
    return done();
  }
  Level& Current() { return *manager->_levelHandler; }
  Vec3 PlayerAt() const { return manager->Player->transform().position(); }
  float PlayerHp() const { return manager->Player->GetAbility<AbilityHealth>()->HP(); }
  float PlayerMaxHp() const { return manager->Player->GetAbility<AbilityHealth>()->MaxHP(); }
  static Vec3 Flat(Vec3 v) { return {v.x, 0, v.z}; }
  // The drawn radius of a tutorial arrow's disc on the floor.
  static float DiscRadius(const GameObject& arrow) {
    const Transform* ring = arrow.transform().Find("Ring");
    const MeshFilter* mesh = ring ? ring->gameObject().GetComponent<MeshFilter>() : nullptr;
    if (!mesh || !mesh->sharedMesh.get()) return 0;
    return mesh->sharedMesh->boundsMax.x * ring->lossyScale().x;
  }
  int ErrorsLogged() const { return tw.log.Count(LogLevel::Error) + tw.log.Count(LogLevel::Exception); }

  int startProgress = 0;  // the stored level progress the game starts with
  std::unique_ptr<PrefStore> store = PrefStore::OpenInMemory();
  PrefsInstallScope scope{*store};
  TestWorld tw;
  LevelManager* manager = nullptr;
  TeleportAbility* teleport = nullptr;
  PauseUi* pause = nullptr;
};

TEST_F(MainScene, HoldsEveryPartAndStartsLevelOneWithItsTutorial) {
  for (const LogEntry& e : tw.log.entries)
    if (e.level != LogLevel::Info) ADD_FAILURE() << e.text;
  const MainUi& ui = *manager->mainUi;
  ASSERT_TRUE(ui.LoseUi && ui.WinUi && ui.StoreUi && ui.TutorUi && ui.GameUi);
  EXPECT_TRUE(ui.GameUi->activeInHierarchy());
  EXPECT_TRUE(ui.TutorUi->activeInHierarchy()) << "the first level shows the hint";
  EXPECT_FALSE(ui.WinUi->gameObject().activeSelf());
  EXPECT_FALSE(ui.LoseUi->gameObject().activeSelf());
  EXPECT_FALSE(StoreLogic::Of(ui)->gameObject().activeInHierarchy());
  EXPECT_FALSE(pause->Panel->activeSelf());
  EXPECT_EQ(manager->txtLevelize->text, "Level 1");
  EXPECT_EQ(manager->enemyRest, 2);
  EXPECT_EQ(PlayerAt(), Current().StartPoint->position());
  EXPECT_EQ(SavePrefs::Instance->MoneyText->text, std::to_string(SavePrefs::Money()));
  EXPECT_TRUE(SaveManager::Instance && PlayerSave::Instance && StoreSave::Instance);
  EXPECT_TRUE(world().Find("Main Camera/Camera_UI/Point"));
  const CameraManager* cameras = Singleton<CameraManager>::Instance(world());
  ASSERT_NE(cameras, nullptr);
  EXPECT_EQ(cameras->mainCamera.get(), Camera::main(world()));
  EXPECT_NE(Singleton<ObjectPool::Gun::BulletObjectPoolOptimized>::Instance(world()), nullptr);
  EXPECT_NE(Singleton<ObjectPool::Gun::EnemyRagdoolPool>::Instance(world()), nullptr);
  EXPECT_NE(Singleton<ObjectPool::Gun::HitObjectPool>::Instance(world()), nullptr);
  for (const char* ability : {"AbilityHealth", "AbilityAttackMelee", "AbilityAnimate", "TeleportAbility",
                              "AbilityUpgrade", "AbilityVisual"}) {
    bool found = false;
    for (std::size_t i = 0; i < manager->Player->gameObject().componentCount(); ++i)
      found |= manager->Player->gameObject().componentAt(i).type().name == ability;
    EXPECT_TRUE(found) << "the player has " << ability;
  }
  EXPECT_TRUE(teleport->lineWay && teleport->MainUI && teleport->TpPref && teleport->TeleportFX);
}

class MainSceneLaterLevel : public MainScene {
 protected:
  MainSceneLaterLevel() { startProgress = 13; }
};

TEST_F(MainSceneLaterLevel, StartsTheStoredLevelWithoutTheHint) {
  EXPECT_EQ(manager->txtLevelize->text, "Level 14");
  EXPECT_EQ(Current().gameObject().name().rfind("Level14", 0), 0u);
  EXPECT_FALSE(manager->mainUi->TutorUi->activeSelf());
  EXPECT_EQ(ErrorsLogged(), 0);
}

// Each level in play order, as the level manager loads it.
TEST_F(MainScene, EveryShippedLevelLoadsPlayable) {
  // Level1 … LevelN are the game's levels (other level assets serve demo scenes).
  std::vector<AssetRef<GameObject>> shipped;
  for (const auto& level : LevelsInOrder(Assets::Get()))
    if (level.name().starts_with("Level")) shipped.push_back(level);
  ASSERT_GE(shipped.size(), 30u);
  ASSERT_EQ(manager->Levels.size(), shipped.size()) << "the manager lists every level";
  const auto floor = *ProjectSettings::Get().LayerIndex("Floor");
  const auto money = *ProjectSettings::Get().LayerIndex("Money");
  for (std::size_t id = 0; id < shipped.size(); ++id) {
    SCOPED_TRACE(shipped[id].name());
    ASSERT_TRUE(manager->Levels[id]);
    EXPECT_EQ(manager->Levels[id]->gameObject().name(), shipped[id].name()) << "in number order";
    manager->SetLevel(static_cast<int>(id));
    Step();
    Level& level = Current();
    ASSERT_TRUE(level.StartPoint);
    ASSERT_TRUE(level.Escape);
    EXPECT_FALSE(level.Escape->gameObject().activeSelf()) << "the exit waits for the last kill";
    EXPECT_EQ(PlayerAt(), level.StartPoint->position());
    ASSERT_TRUE(level.EnemyParent);
    EXPECT_GT(level.EnemyParent->childCount(), 0);
    EXPECT_EQ(manager->enemyRest, level.EnemyParent->childCount());
    for (int i = 0; i < level.EnemyParent->childCount(); ++i) {
      Character* enemy = level.EnemyParent->GetChild(i).gameObject().GetComponent<Character>();
      ASSERT_NE(enemy, nullptr) << level.EnemyParent->GetChild(i).gameObject().name();
      EXPECT_NE(enemy->GetAbility<AbilityAnimate>(), nullptr);
      EXPECT_TRUE(enemy->gameObject().CompareTag("Enemy"));
    }
    for (Collider* c : level.gameObject().GetComponentsInChildren<Collider>(true)) {
      if (c->gameObject().layer() == money) {
        EXPECT_NE(c->gameObject().GetComponent<Money>(), nullptr) << c->gameObject().Path();
      }
    }
    const Vec3 start = level.StartPoint->position();
    const auto hit = PhysicsWorld::Of(world()).Raycast(start + Vec3(0, 1, 0), {0, -1, 0}, 2, LayerSet::Of({"Floor"}));
    ASSERT_TRUE(hit) << "the start point stands on the floor";
    EXPECT_EQ(hit->collider->gameObject().layer(), floor);
    EXPECT_NEAR(hit->point.y, start.y, 0.05f);
  }
  EXPECT_EQ(ErrorsLogged(), 0);
}

// Every shipped level passes the content check's look at levels: every enemy can be killed and
// has reachable floor within the sword's reach for hops a little under the teleport range, and
// the exit has reachable floor under it (see level_check.h).
TEST_F(MainScene, EveryLevelCanBeWon) {
  const PlayerReach reach =
      PlayerReach::Of(teleport->RadiusRange, manager->Player->GetAbility<AbilityAttackMelee>()->_range);
  for (std::size_t id = 0; id < manager->Levels.size(); ++id) {
    manager->SetLevel(static_cast<int>(id));
    Step();
    Level& level = Current();
    SCOPED_TRACE(level.gameObject().name());
    EXPECT_EQ(FindUnwinnable(world(), level.gameObject(), reach), std::vector<std::string>{});
  }
}

// A level gives the player time to look it over: nothing strikes a hero standing at the start in
// the first second, before a person has read the level and pressed (a brute in reach of the start
// struck at once, and the health bar fell before the first touch).
TEST_F(MainScene, NoBlowLandsBeforeThePlayerCanAct) {
  for (std::size_t id = 0; id < manager->Levels.size(); ++id) {
    manager->SetLevel(static_cast<int>(id));
    Step();
    SCOPED_TRACE(Current().gameObject().name());
    ASSERT_EQ(PlayerHp(), PlayerMaxHp());
    Step(60);
    EXPECT_EQ(PlayerHp(), PlayerMaxHp());
  }
}

// Every label of the HUD and the game's screens (the store's too), with its longest text, fits its box and stays
// on screen inside the safe area at both phone sizes, at 20 pixels or more on the small one.
TEST_F(MainScene, EveryTextIsReadableOnBothPhoneSizes) {
  auto font = Font::Load(std::string(GAME_SOURCE_ASSETS_DIR) + "/fonts/DejaVuSans.ttf");
  ASSERT_TRUE(font);
  MainUi& ui = *manager->mainUi;
  // The longest texts the game writes into its labels.
  manager->txtLevelize->text = "Level 100";
  SavePrefs::Instance->MoneyText->text = "99999";
  ui.WinUi->TextStats->text = "Enemy: 12\nMoney: 999";
  pause->VibrationLabel->text = "Vibration: off";
  for (const Ref<Level>& level : manager->Levels)
    if (level && level->Tutor && level->Tutor->Hint.size() > ui.LevelHint->text.size())
      ui.LevelHint->text = level->Tutor->Hint;
  ui.LevelHint->gameObject().SetActive(true);
  GameSettings::SetDeviceVibratesForTest(true);
  pause->Open();
  Step();
  for (GameObject* screen : {ui.TutorUi.get(), &ui.WinUi->gameObject(), &ui.LoseUi->gameObject()})
    screen->SetActive(true);
  // The store with its cells labelled, the buy button saying "Equipped" and a refusal's notice.
  StoreLogic::Of(ui)->OpenUi(ShopButton::TypeShopButton::Win);
  StoreLogic::Of(ui)->ClickOnCell(*StoreLogic::Of(ui)->cells().at(0));
  StoreLogic::Of(ui)->NoticeText->text = "Not enough coins: 99999 more";
  StoreLogic::Of(ui)->NoticeText->gameObject().SetActive(true);
  const std::vector<Text*> texts = ui.gameObject().GetComponentsInChildren<Text>();
  ASSERT_GE(texts.size(), 20u) << "the HUD, the hint and the win, lose, pause and store screens";
  UiSystem& layout = world().GetService<UiSystem>();
  const struct {
    int width, height;
    float safeTop, safeBottom, smallestPixels;
  } screens[] = {{540, 960, 0, 0, 20}, {1080, 1920, 0, 0, 40}, {540, 960, 120, 60, 20}, {1080, 1920, 132, 68, 40}};
  for (const auto& s : screens) {
    SCOPED_TRACE(std::to_string(s.width) + "x" + std::to_string(s.height) + " safe " + std::to_string(s.safeTop));
    world().GetService<Renderer>().SetScreenSize(s.width, s.height);
    layout.SetSafeArea(s.safeTop, s.safeBottom);
    layout.Layout();
    const float scale = layout.ScaleOf(*ui.gameObject().GetComponent<Canvas>());
    for (const Text* t : texts) {
      SCOPED_TRACE(t->gameObject().Path() + " \"" + t->text + "\"");
      const UiRect& r = *t->gameObject().GetComponent<UiRect>();
      const float px = t->fontSize * scale;
      EXPECT_GE(px, s.smallestPixels);
      int lines = 1;
      for (std::size_t start = 0, end; start <= t->text.size(); start = end + 1, ++lines) {
        end = std::min(t->text.find('\n', start), t->text.size());
        EXPECT_LE(font->Measure(std::string_view(t->text).substr(start, end - start), px),
                  r.screenMax().x - r.screenMin().x);
      }
      EXPECT_LE((lines - 1) * font->lineHeight(px), r.screenMax().y - r.screenMin().y + 1);
      EXPECT_GE(r.screenMin().x, 0);
      EXPECT_LE(r.screenMax().x, s.width);
      EXPECT_GE(r.screenMin().y, s.safeTop * scale - 0.5f) << "below the top inset";
      EXPECT_LE(r.screenMax().y, s.height - s.safeBottom * scale + 0.5f) << "above the bottom inset";
    }
  }
  GameSettings::SetDeviceVibratesForTest(false);
}

// The tutorial's way through level 1, hopping onto each spot it marks: every ring lies within a hop of
// the last spot, and the sword kills its enemy from there before the enemy can strike; after the last
// kill the mark moves to the exit.
TEST_F(MainScene, TheFirstLevelIsWonByHoppingOntoTheTutorialsMarks) {
  const MainUi& ui = *manager->mainUi;
  TutorArrows& tutor = *Current().Tutor;
  const float hop = teleport->RadiusRange * 0.9f;
  for (std::size_t i = 0; i < tutor.tutors.size(); ++i) {
    SCOPED_TRACE("pair " + std::to_string(i));
    const std::optional<Vec3> mark = tutor.Mark();
    ASSERT_TRUE(mark);
    Character& enemy = *tutor.tutors[i].Enemy;
    EXPECT_LE(glm::distance(*mark, PlayerAt()), hop) << "a hop from where the player stands";
    Hop(*mark);
    if (i == 0) {
      EXPECT_FALSE(ui.TutorUi->activeSelf()) << "the hint goes at the first press";
    }
    EXPECT_LT(glm::distance(PlayerAt(), *mark), 0.15f);
    AbilityHealth& health = *enemy.GetAbility<AbilityHealth>();
    ASSERT_TRUE(StepUntil([&] { return health.HP() <= 0; }, 6));
    EXPECT_EQ(PlayerHp(), PlayerMaxHp()) << "the brute never struck";
  }
  ASSERT_TRUE(Current().Escape->gameObject().activeSelf());
  const std::optional<Vec3> exit = tutor.Mark();
  ASSERT_TRUE(exit) << "the exit is marked";
  EXPECT_LT(glm::distance(*exit, Current().Escape->transform().position()), 0.1f);
  for (const auto& pair : tutor.tutors) EXPECT_FALSE(pair.TutorArrow->activeSelf()) << "no arrow over a corpse";
  EXPECT_LE(glm::distance(*exit, PlayerAt()), hop);
  Hop(*exit);
  ASSERT_TRUE(StepUntil([&] { return ui.WinUi->gameObject().activeSelf(); }, 2));
  EXPECT_EQ(SavePrefs::LevelsProgress(), 1);
  EXPECT_EQ(ErrorsLogged(), 0);
}

// The disc is where the first level teaches the rule of every fight: land in the sword's reach and
// out of the enemy's. A person aims at the disc, not at a point, so a landing anywhere on what is
// drawn (up to its rim toward the brute and away from it) must kill the brute without a scratch.
// The reaches run to the bodies, so a disc drawn by the nominal ranges alone let the brute strike.
TEST_F(MainScene, ALandingAnywhereOnAFirstLevelDiscKillsItsBruteUnhurt) {
  struct Case {
    const char* name;
    float towardBrute;  // share of the disc's radius, from its centre toward the brute
  };
  const Case cases[] = {{"the centre", 0}, {"the rim by the brute", 0.9f}, {"the far rim", -0.9f}};
  const std::size_t pairs = Current().Tutor->tutors.size();
  for (std::size_t pair = 0; pair < pairs; ++pair)
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string("disc ") + std::to_string(pair + 1) + ", " + c.name);
      manager->SetLevel(0);
      Step(2);
      TutorArrows& tutor = *Current().Tutor;
      for (std::size_t before = 0; before < pair; ++before) {
        Hop(*tutor.Mark());
        AbilityHealth& first = *tutor.tutors[before].Enemy->GetAbility<AbilityHealth>();
        ASSERT_TRUE(StepUntil([&] { return first.HP() <= 0; }, 6));
      }
      const float hpBefore = PlayerHp();
      const std::optional<Vec3> mark = tutor.Mark();
      ASSERT_TRUE(mark);
      Character& brute = *tutor.tutors[pair].Enemy;
      const Vec3 toBrute = glm::normalize(Flat(brute.transform().position() - *mark));
      const float radius = DiscRadius(*tutor.tutors[pair].TutorArrow);
      ASSERT_GT(radius, 0.1f) << "the disc is drawn";
      const Vec3 aim = *mark + toBrute * (c.towardBrute * radius);
      Hop(aim);
      AbilityHealth& health = *brute.GetAbility<AbilityHealth>();
      ASSERT_TRUE(StepUntil([&] { return health.HP() <= 0; }, 6)) << "the sword reaches from there";
      EXPECT_EQ(PlayerHp(), hpBefore);
    }
}

// A level starts with the hero facing the way in, not toward the enemy the last swing was turned
// to (the sword turns the body and nothing turned it back: level 4 began with the hero side-on).
TEST_F(MainScene, ALevelStartsWithTheHeroFacingTheWayIn) {
  struct Case {
    const char* name;
    int level;  // loaded after the kill: 0 restarts the first level
  };
  for (const Case c : {Case{"the next level", 1}, Case{"a restart", 0}}) {
    SCOPED_TRACE(c.name);
    manager->SetLevel(0);
    Step(2);
    TutorArrows& tutor = *Current().Tutor;
    Hop(*tutor.Mark());
    AbilityHealth& brute = *tutor.tutors[0].Enemy->GetAbility<AbilityHealth>();
    ASSERT_TRUE(StepUntil([&] { return brute.HP() <= 0; }, 6));
    const Transform& body = manager->Player->GetAbility<AbilityAttackMelee>()->_visual->transform();
    const auto facing = [&] { return Flat(body.rotation() * Vec3(0, 0, 1)); };
    ASSERT_LT(glm::dot(facing(), Vec3(0, 0, 1)), 0.98f) << "the kill turned the hero toward the brute";
    manager->SetLevel(c.level);
    Step(2);
    const Vec3 in = Flat(Current().StartPoint->rotation() * Vec3(0, 0, 1));
    EXPECT_GT(glm::dot(facing(), in), 0.999f);
  }
}

// Level 2 teaches banking coins, so a player follows its coin line hop by hop; the last coin before
// the brute must be a place to fight from, in the sword's reach and out of the brute's.
TEST_F(MainScene, TheSecondLevelsCoinLineEndsWhereTheSwordKillsTheBruteUnhurt) {
  manager->SetLevel(1);
  Step(2);
  Character& brute = *Current().EnemyParent->GetChild(0).gameObject().GetComponent<Character>();
  const float bruteZ = brute.transform().position().z;
  std::vector<Vec3> line;
  for (Money* coin : Current().gameObject().GetComponentsInChildren<Money>())
    if (coin->transform().position().z < bruteZ) line.push_back(coin->transform().position());
  std::sort(line.begin(), line.end(), [](Vec3 a, Vec3 b) { return a.z < b.z; });
  ASSERT_GE(line.size(), 3u);
  for (const Vec3& coin : line) {
    Hop(Flat(coin));
    ASSERT_LT(glm::distance(Flat(PlayerAt()), Flat(coin)), 0.15f) << "each coin is a hop from the last";
  }
  AbilityHealth& health = *brute.GetAbility<AbilityHealth>();
  ASSERT_TRUE(StepUntil([&] { return health.HP() <= 0; }, 6)) << "the sword reaches from the last coin";
  EXPECT_EQ(PlayerHp(), PlayerMaxHp());
}

// The word that answers a refused release stays readable wherever the refusal happens: on the
// screen, under the HUD's top panels (a refusal at the far end of the floor put it over the level's
// title), and off the refused marker itself. Played on both phone shapes, one with a notch.
TEST_F(MainScene, TheRefusalWordStaysOnTheScreenUnderTheTopPanels) {
  struct Screen {
    int width, height;
    float safeTop;
  };
  struct Aim {
    const char* name;
    Vec3 at;  // beyond the range of 4 from the start
  };
  const Aim aims[] = {{"the far end", {0, 0, 11.8f}},
                      {"the far left corner", {-3.4f, 0, 11.8f}},
                      {"the far right corner", {3.4f, 0, 11.8f}},
                      {"the left edge", {-3.4f, 0, 4}},
                      {"the middle", {0, 0, 6}}};
  RefusalHint* hint = world().FindObjectOfType<RefusalHint>();
  ASSERT_NE(hint, nullptr);
  hint->MaxShows = 1000;
  UiSystem& ui = world().GetService<UiSystem>();
  const UiRect& topBar = *world().Find("Canvas/Game/TopBar")->GetComponent<UiRect>();
  const UiRect& enemies = *world().Find("Canvas/Game/TopBar/Enemies")->GetComponent<UiRect>();
  for (const Screen s : {Screen{540, 960, 0}, Screen{390, 844, 90}}) {
    world().GetService<Renderer>().SetScreenSize(s.width, s.height);
    ui.SetSafeArea(s.safeTop, 0);
    for (const Aim& aim : aims) {
      SCOPED_TRACE(std::to_string(s.width) + "x" + std::to_string(s.height) + ", " + aim.name);
      Step(90);
      const Vec2 at = ScreenOf(aim.at);
      Press(at);
      Step(6);
      Release(at);
      Step();
      ASSERT_TRUE(hint->showing()) << "refused";
      for (int frame = 0; frame < 70 && hint->showing(); frame += 10) {
        ui.Layout();
        const UiRect& word = *hint->Word;
        const Vec2 min = word.screenMin(), max = word.screenMax();
        EXPECT_GE(min.x, 0);
        EXPECT_LE(max.x, s.width);
        EXPECT_LE(max.y, s.height);
        EXPECT_GE(min.y, std::max(topBar.screenMax().y, enemies.screenMax().y)) << "under the top panels";
        const bool overMarker = at.x > min.x && at.x < max.x && at.y > min.y && at.y < max.y;
        EXPECT_FALSE(overMarker) << "beside the marker, not on it";
        Step(10);
      }
      Step(90);
    }
  }
}

TEST_F(MainScene, PauseStopsTheGameAndAPressOnItsButtonNeverAims) {
  Step(30);
  const Vec2 button = CentreOf(*pause->PauseButton);
  Press(button);
  Step(8);
  EXPECT_EQ(world().time.timeScale, 1) << "no slow motion under the finger";
  EXPECT_FALSE(teleport->lineWay->gameObject().activeSelf());
  EXPECT_FALSE(teleport->_tpHandler) << "no marker";
  Release(button);
  Step();
  ASSERT_TRUE(pause->isOpen());
  EXPECT_TRUE(pause->Panel->activeSelf());
  const auto time = world().time.time;
  const Vec3 at = PlayerAt();
  Step(120);
  EXPECT_EQ(world().time.time, time);
  // A press on the field under the panel (below its box) aims nothing.
  const Vec2 field = ScreenOf(at + Vec3(0, 0, -1.5f));
  Press(field);
  Step(5);
  Release(field);
  Step(5);
  EXPECT_EQ(PlayerAt(), at);
  EXPECT_EQ(world().time.time, time);

  world().input.Queue({InputEventKind::KeyDown, {0, 0}, Input::kEscape});
  Step();
  world().input.Queue({InputEventKind::KeyUp, {0, 0}, Input::kEscape});
  EXPECT_FALSE(pause->isOpen());
  EXPECT_FALSE(teleport->Pause);
  Hop(at + Vec3(0, 0, 2.5f));
  EXPECT_NEAR(PlayerAt().z, at.z + 2.5f, 0.1f) << "play goes on after the pause";
  EXPECT_GT(world().time.time, time);
}

TEST_F(MainScene, RestartFromThePauseReloadsTheLevelAndPlayGoesOn) {
  Hop({0, 0, 2.8f});
  ASSERT_NEAR(PlayerAt().z, 2.8f, 0.1f);
  world().input.Queue({InputEventKind::FocusLost, {0, 0}, 0});
  Step();
  ASSERT_TRUE(pause->isOpen()) << "leaving the window pauses";
  const Vec2 restart = CentreOf(*pause->RestartButton);
  Press(restart);
  Step();
  Release(restart);
  Step(2);
  EXPECT_FALSE(pause->isOpen());
  EXPECT_EQ(PlayerAt(), Current().StartPoint->position());
  EXPECT_EQ(manager->enemyRest, 2);
  EXPECT_EQ(manager->txtLevelize->text, "Level 1");
  EXPECT_FALSE(teleport->Pause);
  EXPECT_EQ(world().time.timeScale, 1);
  Hop({0, 0, 2.5f});
  EXPECT_NEAR(PlayerAt().z, 2.5f, 0.1f);
  EXPECT_EQ(ErrorsLogged(), 0);
}

}  // namespace
}  // namespace game::test
