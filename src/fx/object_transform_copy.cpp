#include "fx/object_transform_copy.h"

#include "platform/scene/game_object.h"

namespace game {

void ObjectTransformCopy::Update() {
  const Vec3 own = transform().position();
  coord_x = own.x;
  coord_y = own.y;
  coord_z = own.z;
  // A bad index or a missing source is a fault of the authored data; leave the object be.
  if (indObj < 0 || static_cast<std::size_t>(indObj) >= surfaceObject.size()) return;
  GameObject* source = surfaceObject[static_cast<std::size_t>(indObj)].get();
  if (!source) return;
  const Transform& s = source->transform();
  const Vec3 p = s.position();
  if (x) coord_x = p.x;
  if (y) coord_y = p.y;
  if (z) coord_z = p.z;
  if (copyRotation) transform().SetRotation(s.rotation());
  if (copyScale) transform().SetLocalScale(s.localScale());
  transform().SetPosition({coord_x, coord_y, coord_z});
}

}  // namespace game
