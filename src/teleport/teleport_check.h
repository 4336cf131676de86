#pragma once
// The teleport marker: its trigger volume tells whether it currently touches a wall, which
// decides whether the aimed point may become the teleport target.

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

  // False while the marker touches a wall. A plain switch, not a count: leaving either of two
  // overlapping walls lets the teleport through again.
  bool IsCanTeleport = true;
  Ref<GameObject> VisualGO;  // the marker's visible part
};

}  // namespace game
