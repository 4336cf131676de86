#include "teleport/marker_tint.h"

#include <algorithm>
#include <cmath>

#include "platform/core/layer_set.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/render/mesh_renderer.h"
#include "teleport/teleport_ability.h"
#include "teleport/teleport_check.h"

namespace game {
namespace {

constexpr float kTwoPi = 6.28318530718f;
// The echo starts this bright (a share of the way to white) and settles to its colour.
constexpr float kFlashShare = 0.65f;
// Landing spots closer than this to the marker are the marker's own (world units).
constexpr float kSameSpot = 0.05f;
// Flat shapes sit this far above the floor point, clear of it in the depth buffer.
const Vec3 kFloorLift{0, 0.03f, 0};
// ...and come this much higher along the line of sight, so that they stay over what lies flat on
// the floor (the exit's pad stands 0.06 high: a marker inside it vanished on the spot every level
// ends on) and still sit on the same pixels.
constexpr float kOverFlatThings = 0.07f;
// A shape shown on a wall comes this far toward the camera along the line of sight: as far as its
// own half size, so that no part of it sinks into the wall (world units).
constexpr float kSightLift = 0.5f;

void Tint(GameObject* shape, Rgba color) {
  if (!shape) return;
  for (MeshRenderer* r : shape->GetComponentsInChildren<MeshRenderer>(true)) r->material().color = color;
}

void Show(GameObject* shape, bool on) {
  if (shape && shape->activeSelf() != on) shape->SetActive(on);
}

}  // namespace

// A marker inside a wall stands on the floor within the wall's block, where nothing shows it; its
// shape goes where the eye meets the wall instead, facing the camera, so that it still sits under
// the finger on the screen.
void MarkerTint::PlaceInSight(GameObject* shape, Vec3 floorPoint) {
  if (!shape) return;
  Transform& t = shape->transform();
  const Camera* camera = Camera::main(*world());
  const Vec3 floor = floorPoint + kFloorLift;
  if (camera) {
    const Vec3 eye = camera->transform().position();
    const float distance = math::Distance(eye, floor);
    if (distance > 0.1f) {
      const Vec3 toFloor = (floor - eye) / distance;
      if (auto hit = PhysicsWorld::Of(*this).Raycast(eye, toFloor, distance - 0.05f, LayerSet::Of({"Wall"}))) {
        // The flat shape's face (+y) turns to the camera; its own forward stays up the screen.
        const Vec3 face = -toFloor;
        const Vec3 upScreen = glm::normalize(glm::cross(camera->transform().right(), face));
        t.SetPositionAndRotation(hit->point + face * kSightLift, math::LookRotation(upScreen, face));
        return;
      }
      const Vec3 toEye = -toFloor;
      t.SetPositionAndRotation(floor + toEye * (kOverFlatThings / std::max(toEye.y, 0.25f)), math::Identity());
      return;
    }
  }
  t.SetPositionAndRotation(floor, math::Identity());
}

void MarkerTint::Fields(FieldVisitor& v) {
  v("readyColor", readyColor);
  v("outOfRangeColor", outOfRangeColor);
  v("blockedColor", blockedColor);
  v("ReadyShape", ReadyShape);
  v("OutOfRangeShape", OutOfRangeShape);
  v("BlockedShape", BlockedShape);
  v("LandingSpot", LandingSpot);
  v("Echo", Echo);
  v("EchoOutOfRange", EchoOutOfRange);
  v("EchoBlocked", EchoBlocked);
  v("EchoSeconds", EchoSeconds);
  v("ShakeAmplitude", ShakeAmplitude);
  v("ShakeHz", ShakeHz);
}

TeleportAbility* MarkerTint::Teleport() {
  if (!_teleport) _teleport = world()->FindObjectOfType<TeleportAbility>();
  return _teleport.get();
}

// The teleport's own verdict, not a fresh measure: a release acts on the range test of the last
// aiming frame, and the marker says what that release would do.
MarkerTint::State MarkerTint::ReadState(const TeleportAbility* teleport) const {
  const TeleportCheck* check = gameObject().GetComponent<TeleportCheck>();
  if (teleport && !teleport->_canTp) return State::OutOfRange;
  // The teleport's verdict counts the character's body as well as the marker's own contact.
  if (teleport ? teleport->MarkerBlocked() : check && !check->IsCanTeleport) return State::Blocked;
  return State::Ready;
}

void MarkerTint::LateUpdate() {
  TeleportCheck* check = gameObject().GetComponent<TeleportCheck>();
  if (!check || !check->VisualGO) return;
  TeleportAbility* teleport = Teleport();
  if (check->VisualGO->activeInHierarchy()) {
    // Aiming again: the visual speaks for itself.
    _echoLeft = 0;
    ShowState(teleport);
  }
  RunEcho();
}

void MarkerTint::ShowState(const TeleportAbility* teleport) {
  _state = ReadState(teleport);
  Show(ReadyShape.get(), _state == State::Ready);
  Show(OutOfRangeShape.get(), _state == State::OutOfRange);
  Show(BlockedShape.get(), _state == State::Blocked);
  Tint(ReadyShape.get(), readyColor);
  Tint(OutOfRangeShape.get(), outOfRangeColor);
  Tint(BlockedShape.get(), blockedColor);
  PlaceInSight(_state == State::Ready        ? ReadyShape.get()
               : _state == State::OutOfRange ? OutOfRangeShape.get()
                                             : BlockedShape.get(),
               transform().position());
  if (GameObject* spot = LandingSpot.get()) {
    const bool elsewhere = teleport && _state == State::Blocked &&
                           math::Distance(teleport->bufferPointTp, transform().position()) > kSameSpot;
    Show(spot, elsewhere);
    if (elsewhere) PlaceInSight(spot, teleport->bufferPointTp);
    Tint(spot, readyColor);
  }
}

void MarkerTint::Refuse(State why) {
  _echoState = why == State::Blocked ? State::Blocked : State::OutOfRange;
  _echoLeft = std::max(EchoSeconds, 0.01f);
  if (GameObject* echo = Echo.get()) echo->transform().SetLocalPosition(Vec3(0));
  PlaceInSight(_echoState == State::Blocked ? EchoBlocked.get() : EchoOutOfRange.get(), transform().position());
}

void MarkerTint::RunEcho() {
  GameObject* echo = Echo.get();
  if (!echo) return;
  if (_echoLeft <= 0) {
    Show(echo, false);
    return;
  }
  // Real time: the answer plays at the same pace whatever the time scale is left at.
  const float elapsed = std::max(EchoSeconds, 0.01f) - _echoLeft;
  const float t = std::clamp(elapsed / std::max(EchoSeconds, 0.01f), 0.0f, 1.0f);
  _echoLeft -= time().unscaledDeltaTime;
  Show(echo, true);
  Show(EchoOutOfRange.get(), _echoState == State::OutOfRange);
  Show(EchoBlocked.get(), _echoState == State::Blocked);
  const Rgba base = _echoState == State::Blocked ? blockedColor : outOfRangeColor;
  const float flash = kFlashShare * std::max(0.0f, 1 - 3 * t);
  const Rgba color{base.r + (1 - base.r) * flash, base.g + (1 - base.g) * flash, base.b + (1 - base.b) * flash, base.a};
  Tint(EchoOutOfRange.get(), color);
  Tint(EchoBlocked.get(), color);
  // A shake that dies away, across the screen (the camera looks along +z).
  const float shake = ShakeAmplitude * (1 - t) * std::sin(kTwoPi * ShakeHz * elapsed);
  echo->transform().SetLocalPosition(Vec3(shake, 0, 0));
}

}  // namespace game
