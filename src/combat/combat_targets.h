#pragma once
// The target search both attacks share: the nearest collider on `layers` within `range` of
// `origin`, the earliest of equally near ones.

#include <vector>

#include "platform/core/layer_set.h"
#include "platform/core/math.h"
#include "platform/core/ref.h"

namespace game {

class Collider;
class Component;
class GameObject;
class Transform;

// The nearest collider, or null when none overlaps. `buffer` is reused between calls.
Collider* FindNearestCollider(const Component& self, Vec3 origin, float range, LayerSet layers,
                              std::vector<Ref<Collider>>& buffer);

// Takes what a search found this frame: the object of `nearest` (none when it is null), its
// placement and whether it lives. When nothing is found the last placement stays, so a strike or
// throw event still lands on it.
void TakeTarget(Collider* nearest, Ref<GameObject>& currentTarget, Ref<Transform>& transformTarget, bool& haveTarget);

}  // namespace game
