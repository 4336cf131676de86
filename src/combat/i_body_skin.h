#pragma once
// IBodySkin: the mesh that the body a character leaves at its death wears, the equipped skin's.
// The character's upgrade ability implements it; a character without one leaves a body in its
// template's mesh.

#include "platform/core/asset_ref.h"
#include "platform/render/mesh.h"

namespace game {

class IBodySkin {
 public:
  virtual ~IBodySkin() = default;
  // The equipped skin's mesh, or none (no skin equipped, or one without a mesh).
  virtual AssetRef<Mesh> BodyMesh() = 0;

 protected:
  IBodySkin() = default;
  IBodySkin(const IBodySkin&) = default;
  IBodySkin& operator=(const IBodySkin&) = default;
};

}  // namespace game
