#include "teleport/marker_tint.h"

#include "platform/render/mesh_renderer.h"
#include "teleport/teleport_ability.h"
#include "teleport/teleport_check.h"

namespace game {

void MarkerTint::Fields(FieldVisitor& v) {
  v("readyColor", readyColor);
  v("outOfRangeColor", outOfRangeColor);
  v("blockedColor", blockedColor);
}

void MarkerTint::LateUpdate() {
  TeleportCheck* check = gameObject().GetComponent<TeleportCheck>();
  if (!check || !check->VisualGO) return;
  if (!_teleport) _teleport = world()->FindObjectOfType<TeleportAbility>();
  bool inRange = true;
  if (TeleportAbility* teleport = _teleport.get()) {
    const Vec3 from = teleport->Unit() ? teleport->Unit()->transform().position() : teleport->transform().position();
    inRange = math::Distance(from, transform().position()) <= teleport->RadiusRange;
  }
  const Rgba color = !check->IsCanTeleport ? blockedColor : inRange ? readyColor : outOfRangeColor;
  if (auto* r = check->VisualGO->GetComponent<MeshRenderer>()) r->material().color = color;
}

}  // namespace game
