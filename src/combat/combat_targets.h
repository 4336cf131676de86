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

// The nearest collider, or null when none overlaps. `buffer` is reused between calls.
Collider* FindNearestCollider(const Component& self, Vec3 origin, float range, LayerSet layers,
                              std::vector<Ref<Collider>>& buffer);

}  // namespace game
