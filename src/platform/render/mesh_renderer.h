#pragma once
// MeshRenderer: draws the mesh of the MeshFilter on its object with a material, while enabled and
// active. The shared material is an asset; material() makes a copy for this renderer alone on first
// use, so tinting one object leaves the others as they are.

#include <memory>

#include "platform/core/asset_ref.h"
#include "platform/core/ref.h"
#include "platform/render/material.h"
#include "platform/scene/behaviour.h"

namespace game {

class MeshFilter;

class MeshRenderer : public Behaviour {
 public:
  MeshRenderer() = default;
  // A copy gets its own copy of the original's material instance, if it had one.
  MeshRenderer(const MeshRenderer& other);

  void Fields(FieldVisitor& v) override;
  void OnEnable() override;
  void OnDisable() override;

  // This renderer's own material (a copy of the shared one, made on first call); lives as long as
  // the renderer.
  Material& material();
  // What is drawn: the own material if made, else the shared one, else null (the default look).
  const Material* drawnMaterial() const { return _instance ? _instance.get() : sharedMaterial.get(); }
  bool hasMaterialInstance() const { return _instance != nullptr; }

  AssetRef<Material> sharedMaterial;
  bool castShadows = true;  // also needs the material's castShadows

  // The MeshFilter on the same object, or null; looked up once and kept while it lives.
  const MeshFilter* filter() const;

 private:
  friend class Renderer;
  std::unique_ptr<Material> _instance;
  bool _registered = false;
  mutable Ref<MeshFilter> _filter;  // a copy looks up its own
  int _slot = -1;                   // place in the renderer's list while registered
};

}  // namespace game
