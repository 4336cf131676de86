#include "teleport/teleport_ability.h"

#include <algorithm>
#include <cmath>

#include "combat/ability_attack_melee.h"
#include "combat/character.h"
#include "framework/game_settings.h"
#include "framework/level_events.h"
#include "platform/audio/sound_cues.h"
#include "platform/core/saturating.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/scene/instance_pool.h"
#include "platform/ui/ui_system.h"
#include "save/save_prefs.h"
#include "teleport/line_way.h"
#include "teleport/marker_tint.h"
#include "teleport/money.h"
#include "teleport/refusal_hint.h"
#include "teleport/teleport_check.h"

namespace game {

namespace {
constexpr float kRayLength = 10000;
// Game seconds a departure effect plays before it goes back to the pool; longer than any of the
// effects' particles live.
constexpr float kDepartureSeconds = 2;
const Vec3 kReCastLift{0, 100, 0};
// A release that moves the character less than this did not move it (world units).
constexpr float kNoMove = 0.05f;
// The refusal's buzz on phones, milliseconds: felt, shorter than any hit's.
constexpr int kRefusalBuzz = 25;
// The canvas the touch offset is measured on, when the UI has none.
const Vec2 kReferenceCanvas{1080, 1920};

// A press that began on a button or panel is the UI's for its whole press and release: it neither
// aims nor teleports (the release on Next or Restart would otherwise jump).
bool UiOwnsPointer(World& world) {
  const UiSystem* ui = world.FindService<UiSystem>();
  return ui && ui->OwnsPointer();
}
}  // namespace

TeleportAbility::TeleportAbility(const TeleportAbility& other)
    : Ability<Character>(other),
      IPlayerAbility(other),
      TeleportFX(other.TeleportFX),
      lineWay(other.lineWay),
      MainUI(other.MainUI),
      TimeScale(other.TimeScale),
      RadiusRange(other.RadiusRange),
      TpPref(other.TpPref),
      TpOffest(other.TpOffest),
      TouchAimOffset(other.TouchAimOffset),
      Pause(other.Pause) {}

void TeleportAbility::Fields(FieldVisitor& v) {
  Ability::Fields(v);
  v("TeleportFX", TeleportFX);
  v("lineWay", lineWay);
  v("MainUI", MainUI);
  v("TimeScale", TimeScale);
  v("RadiusRange", RadiusRange);
  v("TpPref", TpPref);
  v("TpOffest", TpOffest);
  v("TouchAimOffset", TouchAimOffset);
  v("Pause", Pause);
}

void TeleportAbility::Start() {
  mask = LayerSet::Of({"Floor"});
  _moneyMask = LayerSet::Of({"Money"});
  // Missing authored parts are named once here; the routine then does without them.
  if (!lineWay) Log::Error("TeleportAbility: no aim line (lineWay) set", this);
  if (!TpPref) Log::Error("TeleportAbility: no marker template (TpPref) set", this);
  if (lineWay && Unit()) lineWay->startObj = &Unit()->gameObject();
  bufferPointTp = transform().position();
  StartRoutine(Aim());
}

void TeleportAbility::DestroyTpHandler() {
  // The whole marker goes, visual and trigger volume with it; the next floor hit makes a new one.
  if (TeleportCheck* marker = _tpHandler.get()) world()->Destroy(marker->gameObject());
  _tpHandler = nullptr;
}

Routine TeleportAbility::Aim() {
  for (;;) {
    if (!Pause && !UiOwnsPointer(*world())) {
      if (input().GetPointerHeld()) AimHeld();
      if (input().GetPointerUp()) AimReleased();
    }
    co_await NextFrame();
  }
}

void TeleportAbility::AimHeld() {
  if (MainUI) MainUI->HideTutorHint();
  if (lineWay) lineWay->gameObject().SetActive(true);
  if (input().GetPointerDown()) {
    SoundCues::Play(gameObject(), "AimStart");
    // Each press starts from where the character stands: a target left by an earlier refused
    // press must not become this one's landing when its marker starts in a wall.
    bufferPointTp = Unit() ? Unit()->transform().position() : transform().position();
  }
  time().timeScale = TimeScale;
  Camera* camera = Camera::main(*world());
  if (!camera) return;
  const Ray ray = camera->ScreenPointToRay(AimPoint());
  const auto hit = PhysicsWorld::Of(*this).Raycast(ray.origin, ray.direction, kRayLength, mask);
  if (!hit) return;
  if (!_tpHandler) {
    if (!TpPref) return;
    _tpHandler = &world()->Instantiate(*TpPref);
    if (LevelEvents* level = LevelEvents::Instance.get()) level->MarkLevelStarted();
    PlaceMarker(hit->point);
    // A new marker has no earlier place to test, so it is tested where it was just put: the last
    // level's verdict must not carry into this one.
    const Vec3 at = Unit() ? Unit()->transform().position() : transform().position();
    _canTp = math::Distance(at, _tpHandler->transform().position()) <= RadiusRange;
  } else {
    if (_tpHandler->VisualGO) _tpHandler->VisualGO->SetActive(true);
    // The range test reads the marker where it stood before this frame's placement.
    const Vec3 from = Unit() ? Unit()->transform().position() : transform().position();
    _canTp = math::Distance(from, _tpHandler->transform().position()) <= RadiusRange;
    PlaceMarker(hit->point);
  }
  if (lineWay) {
    lineWay->endObj = &_tpHandler->gameObject();
    lineWay->radius = RadiusRange;
  }
  IsMoneyOnPath(bufferPointTp);
}

void TeleportAbility::AimReleased() {
  SoundCues::Play(gameObject(), "AimRelease");
  // Only a release over a marker the player saw can be refused.
  const bool markerShown = _tpHandler && _tpHandler->VisualGO && _tpHandler->VisualGO->activeSelf();
  const Vec3 from = Unit() ? Unit()->transform().position() : transform().position();
  if (_canTp) {
    BankMarkedCoins();
    TeleportPlayer();
  }
  if (markerShown) AnswerRefusal(from);
  if (lineWay) lineWay->gameObject().SetActive(false);
  if (_tpHandler && _tpHandler->VisualGO) _tpHandler->VisualGO->SetActive(false);
  time().timeScale = 1;
}

// Out of range a release does nothing; with the marker in a wall it may jump to where the
// character already stands. Either way the player hears, feels and sees the refusal at once, and
// the first few times in a run a word near the marker says why. The teleport rule is untouched.
void TeleportAbility::AnswerRefusal(Vec3 from) {
  const Vec3 now = Unit() ? Unit()->transform().position() : transform().position();
  MarkerTint::State why = MarkerTint::State::OutOfRange;
  if (_canTp) {
    if (!_markerBlocked || math::Distance(from, now) >= kNoMove) return;
    why = MarkerTint::State::Blocked;
  }
  SoundCues::Play(gameObject(), "TeleportRefused");
  GameSettings::Buzz(kRefusalBuzz);
  if (MarkerTint* tint = _tpHandler->gameObject().GetComponent<MarkerTint>()) tint->Refuse(why);
  if (RefusalHint* hint = world()->FindObjectOfType<RefusalHint>()) hint->Show(why, _tpHandler->transform().position());
}

// With a finger the ray leaves from above the fingertip, so the marker shows beside the finger and
// not under it; the mouse aims where it points.
Vec2 TeleportAbility::AimPoint() const {
  Vec2 point = input().pointerPosition();
  if (input().pointerIsTouch() && GameSettings::AimAboveFingerOn()) point.y -= TouchAimOffset * PixelsPerReference();
  return point;
}

float TeleportAbility::PixelsPerReference() const {
  const Canvas* canvas = MainUI ? MainUI->AimCanvas() : nullptr;
  if (canvas) return world()->GetService<UiSystem>().ScaleOf(*canvas);
  const Vec2 screen = world()->GetService<Renderer>().screenSize();
  return std::min(screen.x / kReferenceCanvas.x, screen.y / kReferenceCanvas.y);
}

void TeleportAbility::PlaceMarker(Vec3 hit) {
  const Vec3 origin = hit + TpOffest + kReCastLift;
  const Vec3 down = transform().TransformDirection(Vec3(0, -1, 0));
  const auto floor = PhysicsWorld::Of(*this).Raycast(origin, down, kRayLength, mask);
  if (!floor) return;
  // The target follows the marker only while it is clear of walls, and the whole body with it;
  // blocked, it keeps the last clear point.
  const GameObject& body = Unit() ? Unit()->gameObject() : gameObject();
  _markerBlocked = !_tpHandler->IsCanTeleport || !_tpHandler->BodyFits(floor->point, body);
  if (!_markerBlocked) bufferPointTp = floor->point;
  _tpHandler->transform().SetPosition(floor->point);
}

void TeleportAbility::IsMoneyOnPath(Vec3 target) {
  const Vec3 p = transform().position();
  const float d = math::Distance(p, target);
  const Vec3 v = target - p;
  const float radius = 0.5f * transform().lossyScale().x;
  PhysicsWorld& physics = PhysicsWorld::Of(*this);
  // Each coin found leaves the layer "Money" at once, so the next cast looks past it and the loop
  // ends once every coin on the path has been found.
  while (const auto hit = physics.SphereCast(p, radius, v, d, _moneyMask)) {
    Collider* collider = hit->collider.get();
    if (!collider) break;
    GameObject& coin = collider->gameObject();
    if (Money* money = coin.GetComponent<Money>())
      _moneyToAdd.push_back(money);
    else
      Log::Error("An object on the layer Money has no Money component: " + coin.Path(), &coin);
    coin.SetLayer(0);
  }
}

void TeleportAbility::BankMarkedCoins() {
  int banked = 0;
  for (const Ref<Money>& coin : _moneyToAdd) {
    // A coin that went with its level is not there to bank.
    if (!coin) continue;
    SavePrefs::SetMoney(SaturatingAdd(SavePrefs::Money(), 1));
    // The coins of one teleport ring one after another, a whole tone higher each, up to an octave.
    const float step = static_cast<float>(std::min(banked, 6));
    SoundCues::Play(gameObject(), "Coin", 1, std::exp2(step / 6), 0.07f * static_cast<float>(banked));
    ++banked;
    coin->banked = true;
    world()->Destroy(coin->gameObject());
  }
  _moneyToAdd.clear();
}

void TeleportAbility::TeleportPlayer() {
  Character* character = Unit();
  Transform& body = character ? character->transform() : transform();
  LevelEvents* level = LevelEvents::Instance.get();
  if (TeleportFX) {
    // Under the level, so that an effect still playing goes with it.
    Transform* parent = level ? level->LevelParent() : nullptr;
    InstancePool& pool = world()->GetService<InstancePool>();
    GameObject& fx = pool.Spawn(*TeleportFX, parent);
    fx.transform().SetPositionAndRotation(body.position(), body.rotation());
    pool.Despawn(fx, kDepartureSeconds);
  } else {
    Log::Error("TeleportAbility: no departure effect (TeleportFX) set", this);
  }
  if (AbilityAttackMelee* melee = GetAbility<AbilityAttackMelee>()) melee->isCD = false;
  SoundCues::Play(gameObject(), "Teleport");
  body.SetPosition(bufferPointTp);
}

}  // namespace game
