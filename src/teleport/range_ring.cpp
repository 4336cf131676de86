/*
 * Keeps a range ring centred on the aim line's start object, scaled to the line's radius, and
 * marks where the aim leaves it.
 */
#include "teleport/range_ring.h"

#include "teleport/line_way.h"

namespace game {

void RangeRing::Fields(FieldVisitor& v) {
  v("line", line);
  v("Edge", Edge);
  v("Fill", Fill);
  v("Limit", Limit);
  v("Lift", Lift);
}

void RangeRing::LateUpdate() {
  const LineWay* way = line.get();
  GameObject* start = way ? way->startObj.get() : nullptr;
  if (!start) return;
  _radius = way->radius;
  const Vec3 centre = start->transform().position();
  transform().SetPosition(centre + Vec3(0, Lift, 0));
  const Vec3 scale(_radius, 1, _radius);
  if (Edge) Edge->transform().SetLocalScale(scale);
  if (Fill) Fill->transform().SetLocalScale(scale);
  GameObject* limit = Limit.get();
  if (!limit) return;
  const GameObject* end = way->endObj.get();
  Vec3 along = end ? end->transform().position() - centre : Vec3(0);
  // Height is dropped to keep the offset level; without an end object it is zero and the limit
  // stays hidden.
  along.y = 0;
  const float length = glm::length(along);
  const bool beyond = length > _radius && _radius > 0;
  if (limit->activeSelf() != beyond) limit->SetActive(beyond);
  // Here length exceeds a positive radius, so the division is safe: radius 4 and length 10 scale
  // the offset by 0.4.
  if (beyond) limit->transform().SetLocalPosition(along * (_radius / length) + Vec3(0, 0.005f, 0));
}

}  // namespace game
