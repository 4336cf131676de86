/*
 * Each LateUpdate picks one of two colours from the check's IsCanTeleport, and changes nothing
 * when the check, visual or renderer is missing.
 */
#include "fx/blocked_tint.h"

#include "platform/render/mesh_renderer.h"
#include "teleport/teleport_check.h"

namespace game {

void BlockedTint::LateUpdate() {
  TeleportCheck* check = gameObject().GetComponent<TeleportCheck>();
  if (!check || !check->VisualGO) return;
  if (auto* r = check->VisualGO->GetComponent<MeshRenderer>())
    r->material().color = check->IsCanTeleport ? freeColor : blockedColor;
}

}  // namespace game
