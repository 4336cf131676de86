#pragma once
// MarkerTint: shows on the teleport marker what a release would do there, by shape as well as by
// colour so that it reads in greyscale and for colour-blind players:
//   ready         a solid ring with a dot in the middle, the landing spot    (green)
//   out of range  a dashed ring: letting go does nothing                     (orange)
//   blocked       a cross: the marker is in a wall, or too close to one for the character's
//                 body, so the jump goes to the last clear point, which a small landing spot
//                 marks on the floor                                         (red)
// Out of range wins over blocked, because then a release does nothing at all.
//
// After a refused release the marker's visual is gone (the teleport hides it on every release), so
// an echo of its shape shakes and flashes where it stood for a moment: the marker's own answer.

#include "platform/scene/game_object.h"

namespace game {

class TeleportAbility;

class MarkerTint : public Behaviour {
 public:
  enum class State { Ready, OutOfRange, Blocked };

  void LateUpdate() override;
  void Fields(FieldVisitor& v) override;

  // What a release would do now, as last shown.
  State state() const { return _state; }
  // Starts the echo of a refusal for `why` (OutOfRange or Blocked) where the marker stands.
  void Refuse(State why);
  // Whether the echo is showing (it ends by itself after EchoSeconds).
  bool echoing() const { return _echoLeft > 0; }

  Rgba readyColor{0.0f, 0.55f, 0.25f, 1};
  Rgba outOfRangeColor{1, 0.55f, 0.0f, 1};
  Rgba blockedColor{0.8f, 0.05f, 0.05f, 1};
  // The three shapes, children of the marker's visual; the one for the state shows.
  Ref<GameObject> ReadyShape;
  Ref<GameObject> OutOfRangeShape;
  Ref<GameObject> BlockedShape;
  // Under the visual too: placed on the stored target while the marker is blocked.
  Ref<GameObject> LandingSpot;
  // Beside the visual (not under it): the refusal's echo, with its two shapes.
  Ref<GameObject> Echo;
  Ref<GameObject> EchoOutOfRange;
  Ref<GameObject> EchoBlocked;
  float EchoSeconds = 0.45f;     // real seconds
  float ShakeAmplitude = 0.12f;  // world units, sideways
  float ShakeHz = 16;

 private:
  TeleportAbility* Teleport();
  State ReadState(const TeleportAbility* teleport) const;
  void ShowState(const TeleportAbility* teleport);
  void RunEcho();
  // Puts `shape` on `floorPoint`, or where the eye meets a wall in front of it.
  void PlaceInSight(GameObject* shape, Vec3 floorPoint);

  Ref<TeleportAbility> _teleport;  // the player's, found on first use
  State _state = State::Ready;
  State _echoState = State::OutOfRange;
  float _echoLeft = 0;  // real seconds
};

}  // namespace game
