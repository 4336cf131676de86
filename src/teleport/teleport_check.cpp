#include "teleport/teleport_check.h"

#include <algorithm>
#include <cmath>

#include "platform/physics/capsule_collider.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"

namespace game {

void TeleportCheck::OnTriggerEnter(Collider& other) {
  if (other.CompareTag("Wall")) IsCanTeleport = false;
}

void TeleportCheck::OnTriggerExit(Collider& other) {
  if (other.CompareTag("Wall")) IsCanTeleport = true;
}

bool TeleportCheck::BodyFits(Vec3 floorPoint, const GameObject& body) {
  const CapsuleCollider* capsule = body.GetComponent<CapsuleCollider>();
  if (!capsule) return true;
  const Vec3 scale = body.transform().lossyScale();
  const float radius = capsule->radius * std::max(std::abs(scale.x), std::abs(scale.z));
  if (radius <= 0) return true;
  // Walls stand on the floor, so a ball of the body's radius resting on the spot meets every wall
  // the upright body would.
  PhysicsWorld::Of(*this).OverlapSphere(floorPoint + Vec3(0, radius, 0), radius, LayerSet::All(), _overlaps);
  return std::none_of(_overlaps.begin(), _overlaps.end(),
                      [](const Ref<Collider>& c) { return c && c->CompareTag("Wall"); });
}

}  // namespace game
