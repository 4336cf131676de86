#pragma once
// MeshFilter: holds the mesh that the MeshRenderer on the same object draws.

#include "platform/core/asset_ref.h"
#include "platform/render/mesh.h"
#include "platform/scene/component.h"

namespace game {

class MeshFilter : public Component {
 public:
  void Fields(FieldVisitor& v) override { v("sharedMesh", sharedMesh); }
  AssetRef<Mesh> sharedMesh;  // an asset of the registry (or a mesh the caller keeps alive)
};

}  // namespace game
