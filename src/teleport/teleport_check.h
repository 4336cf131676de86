#pragma once
// The teleport marker: its trigger volume tells whether it currently touches a wall, which
// decides whether the aimed point may become the teleport target; and it asks the physics at once
// whether a character's body would stand clear of every wall on its spot.

#include <vector>

#include "platform/scene/game_object.h"

namespace game {

class TeleportCheck : public Behaviour {
 public:
  void OnTriggerEnter(Collider& other) override;
  void OnTriggerExit(Collider& other) override;
  void Fields(FieldVisitor& v) override {
    v("IsCanTeleport", IsCanTeleport);
    v("VisualGO", VisualGO);
  }

  // Whether `body` (a character, measured by its capsule) standing on `floorPoint` would touch no
  // wall. Asked at once: the trigger hears of a wall only at the next physics step, and it is
  // smaller than a body. True for a body without a capsule.
  bool BodyFits(Vec3 floorPoint, const GameObject& body);

  // False while the marker touches a wall. A plain switch, not a count: leaving either of two
  // overlapping walls lets the teleport through again.
  bool IsCanTeleport = true;
  Ref<GameObject> VisualGO;  // the marker's visible part

 private:
  std::vector<Ref<Collider>> _overlaps;  // reused query buffer
};

}  // namespace game
