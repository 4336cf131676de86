/*
 * Finds the nearest collider around a point and turns the result into the target references an
 * attack keeps between frames. FindNearestCollider runs first, and its result, null included, goes
 * to TakeTarget.
 */
#include "combat/combat_targets.h"

#include <limits>

#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/scene/game_object.h"

namespace game {

Collider* FindNearestCollider(const Component& self, Vec3 origin, float range, LayerSet layers,
                              std::vector<Ref<Collider>>& buffer) {
  if (PhysicsWorld::Of(self).OverlapSphere(origin, range, layers, buffer) == 0) return nullptr;
  Collider* candidate = buffer.front().get();
  float best = std::numeric_limits<float>::infinity();
  for (const Ref<Collider>& r : buffer) {
    Collider* c = r.get();
    if (!c) continue;
    // Measured to the collider's position, not its surface: with range 3, a sphere of radius 2
    // centred 4 away overlaps, yet competes with distance 4.
    const float d = math::Distance(origin, c->transform().position());
    // Strictly nearer only: of equally near colliders the first returned stays.
    if (d < best) {
      best = d;
      candidate = c;
    }
  }
  return candidate;
}

void TakeTarget(Collider* nearest, Ref<GameObject>& currentTarget, Ref<Transform>& transformTarget, bool& haveTarget) {
  if (!nearest) {
    currentTarget = Ref<GameObject>();
    haveTarget = false;
    return;
  }
  currentTarget = Ref<GameObject>(&nearest->gameObject());
  haveTarget = static_cast<bool>(currentTarget);
  transformTarget = haveTarget ? Ref<Transform>(&currentTarget->transform()) : Ref<Transform>();
}

}  // namespace game
