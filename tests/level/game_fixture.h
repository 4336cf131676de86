/*
 * Builds a small playable scene in code and drives it with queued pointer events. The constructor
 * creates the camera, floor, marker template, screens and player, in an order that lets the
 * player's teleport be wired to what came before. A test then adds coins or walls, queues a press,
 * drag or release at a floor position, and calls Step to run the frames that act on it. The raw
 * pointers refer to objects living in the world, while the two templates are owned by the fixture
 * itself.
 */
#pragma once
// A headless play field for the teleport and level-flow tests: an in-memory preference store, a
// camera looking straight down, a floor, the player (Character + TeleportAbility + health + sword),
// the aim line, a marker template and the screens. Pointer helpers press, drag and release at the
// screen point above a floor position.

#include <memory>
#include <string>

#include "combat/ability_attack_melee.h"
#include "combat/ability_health.h"
#include "combat/character.h"
#include "level/lose_ui.h"
#include "level/main_ui.h"
#include "level/victory_ui.h"
#include "platform/core/project_settings.h"
#include "platform/physics/physics.h"
#include "platform/prefs/prefs.h"
#include "platform/render/camera.h"
#include "platform/render/line_renderer.h"
#include "save/save_prefs.h"
#include "support/test_world.h"
#include "teleport/line_way.h"
#include "teleport/money.h"
#include "teleport/teleport_ability.h"
#include "teleport/teleport_check.h"

namespace game::test {

class PlayField {
 public:
  // MakePlayer comes last because it reads markerTemplate, departureTemplate and mainUi; moved
  // earlier, it would dereference a null template or wire a null screen.
  PlayField() {
    CommitPrefsEachFrame(world);
    MakeCamera();
    // The box is 0.2 thick and centred at -0.1, so its top face lies exactly at y = 0 and
    // positions with y = 0 are on the floor.
    floor = &MakeBox("Floor", {0, -0.1f, 0}, {60, 0.2f, 60}, "Floor");
    MakeMarkerTemplate();
    MakeUi();
    MakePlayer();
  }

  // --- pointer, at the screen point above a floor position
  Vec2 ScreenOf(Vec3 at) const {
    // The projection's z is dropped, since pointer events carry only a pixel. The camera must stay
    // as MakeCamera placed it, or be moved before the call, because the pixel is worked out at
    // once and not when the event is handled.
    const Vec3 p = camera->WorldToScreenPoint(at);
    return {p.x, p.y};
  }
  void Press(Vec3 at) { Queue(InputEventKind::PointerDown, ScreenOf(at)); }
  // Takes a raw pixel, for presses that are not aimed at a floor position.
  void PressPixel(Vec2 pixel) { Queue(InputEventKind::PointerDown, pixel); }
  void Drag(Vec3 to) { Queue(InputEventKind::PointerMove, ScreenOf(to)); }
  void Release(Vec3 at) { Queue(InputEventKind::PointerUp, ScreenOf(at)); }
  // Only queues the event; a Step has to follow before the game reacts to it.
  void Queue(InputEventKind kind, Vec2 pixel) { world.input.Queue({kind, pixel, 0}); }
  void Step(int n = 1) { tw.Step(n); }

  // --- scene pieces
  Collider& MakeBox(const std::string& name, Vec3 position, Vec3 size, const char* layer, bool trigger = false) {
    GameObject& o = world.CreateGameObject(name);
    o.transform().SetPosition(position);
    // The layer name has to exist in the project settings, because the lookup's result is
    // dereferenced unchecked.
    o.SetLayer(*ProjectSettings::Get().LayerIndex(layer));
    auto& box = o.AddComponent<BoxCollider>();
    box.size = size;
    box.isTrigger = trigger;
    return box;
  }
  Money& MakeCoin(Vec3 position, Transform* parent = nullptr) {
    GameObject& o = world.CreateGameObject("Coin", parent);
    // The position is set after parenting and through the same world-space setter as for a coin
    // without a parent, so `position` means the same in both cases.
    o.transform().SetPosition(position);
    o.SetLayer(*ProjectSettings::Get().LayerIndex("Money"));
    o.AddComponent<SphereCollider>().radius = 0.3f;
    return o.AddComponent<Money>();
  }
  GameObject& MakeWall(Vec3 position, Vec3 size) {
    Collider& c = MakeBox("Wall", position, size, "Wall");
    // A wall carries its name both as layer and as tag, so code that filters by either one finds
    // it.
    c.gameObject().SetTag("Wall");
    return c.gameObject();
  }
  Vec3 PlayerPosition() const { return player->transform().position(); }
  // Null while the teleport holds no marker, so a test can check that one is present before
  // reading its position.
  GameObject* Marker() const { return teleport->_tpHandler ? &teleport->_tpHandler->gameObject() : nullptr; }

  // Order matters here: scope refers to the store and world refers to tw, so each must follow what
  // it uses. Destruction runs in reverse, so the world goes while the preference store still
  // exists.
  std::unique_ptr<PrefStore> store = PrefStore::OpenInMemory();
  PrefsInstallScope scope{*store};
  TestWorld tw;
  World& world = tw.world;
  Camera* camera = nullptr;
  Collider* floor = nullptr;
  std::unique_ptr<GameObject> markerTemplate, departureTemplate;
  Character* player = nullptr;
  TeleportAbility* teleport = nullptr;
  AbilityHealth* health = nullptr;
  AbilityAttackMelee* melee = nullptr;
  LineWay* line = nullptr;
  MainUi* mainUi = nullptr;
  GameObject* tutorUi = nullptr;
  VictoryUi* winUi = nullptr;
  LoseUi* loseUi = nullptr;

 private:
  void MakeCamera() {
    GameObject& o = world.CreateGameObject("Main Camera");
    o.SetTag("MainCamera");
    o.transform().SetPosition({0, 30, 0});
    // A pitch of 90 degrees turns the view straight down from 30 units up, so the screen centre
    // falls on the floor's origin.
    o.transform().SetEulerAngles({90, 0, 0});
    camera = &o.AddComponent<Camera>();
  }

  void MakeMarkerTemplate() {
    markerTemplate = GameObject::CreateDetached("Marker");
    markerTemplate->SetLayer(*ProjectSettings::Get().LayerIndex("Ignore Raycast"));
    auto& body = markerTemplate->AddComponent<Rigidbody>();
    // Kinematic and without gravity, the marker moves only where code puts it.
    body.isKinematic = true;
    body.useGravity = false;
    auto& trigger = markerTemplate->AddComponent<SphereCollider>();
    trigger.isTrigger = true;
    trigger.radius = 0.3f;
    auto& check = markerTemplate->AddComponent<TeleportCheck>();
    GameObject& ring = markerTemplate->CreateChild("Ring");
    // The ring starts hidden, so a test can tell when the marker's check has switched it on.
    ring.SetActive(false);
    check.VisualGO = &ring;
    departureTemplate = GameObject::CreateDetached("Departure");
  }

  void MakeUi() {
    GameObject& root = world.CreateGameObject("UI");
    mainUi = &root.AddComponent<MainUi>();
    tutorUi = &root.CreateChild("Tutor");
    GameObject& win = root.CreateChild("Win");
    winUi = &win.AddComponent<VictoryUi>();
    winUi->TextStats = &win.CreateChild("Stats").AddComponent<Text>();
    winUi->NextButton = &win.CreateChild("Next").AddComponent<Button>();
    GameObject& lose = root.CreateChild("Lose");
    loseUi = &lose.AddComponent<LoseUi>();
    loseUi->ButtonRestart = &lose.CreateChild("Restart").AddComponent<Button>();
    mainUi->TutorUi = tutorUi;
    mainUi->WinUi = winUi;
    mainUi->LoseUi = loseUi;
    mainUi->GameUi = &root.CreateChild("Game");
  }

  void MakePlayer() {
    GameObject& lineObject = world.CreateGameObject("AimLine");
    line = &lineObject.AddComponent<LineWay>();
    line->lr = &lineObject.AddComponent<LineRenderer>();
    // Hidden until something activates it, so a visible line means that aiming turned it on.
    lineObject.SetActive(false);

    GameObject& o = world.CreateGameObject("Player");
    o.SetActive(false);  // the unit collects its abilities when it is first activated
    o.SetLayer(*ProjectSettings::Get().LayerIndex("Player"));
    auto& body = o.AddComponent<Rigidbody>();
    body.isKinematic = true;
    body.useGravity = false;
    // Raised by 1, so the player's transform stays at floor level instead of in the middle of the
    // capsule.
    o.AddComponent<CapsuleCollider>().center = {0, 1, 0};
    player = &o.AddComponent<Character>();
    teleport = &o.AddComponent<TeleportAbility>();
    health = &o.AddComponent<AbilityHealth>();
    melee = &o.AddComponent<AbilityAttackMelee>();
    health->_maxHP = 100;
    health->Visual = &o.CreateChild("Visual");
    teleport->TpPref = markerTemplate->GetComponent<TeleportCheck>();
    teleport->TeleportFX = departureTemplate.get();
    teleport->lineWay = line;
    teleport->MainUI = mainUi;
    teleport->RadiusRange = 5;
    // Everything above is wired while the object is inactive; activating it earlier would run the
    // abilities' start-up without their health limit, templates and screens.
    o.SetActive(true);
  }
};

}  // namespace game::test
