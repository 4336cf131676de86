#pragma once
// LineRenderer: a polyline of two or more points drawn as a camera-facing strip, its width and
// colour blended from start to end along its length. Points are in world space, or in the object's
// space when useWorldSpace is false. Drawn while enabled and active.

#include <vector>

#include "platform/core/asset_ref.h"
#include "platform/render/material.h"
#include "platform/scene/behaviour.h"

namespace game {

class LineRenderer : public Behaviour {
 public:
  void Fields(FieldVisitor& v) override;
  void OnEnable() override;
  void OnDisable() override;

  int positionCount() const { return static_cast<int>(positions.size()); }
  // Resizes the point list; new points are at the origin.
  void SetPositionCount(int count) { positions.resize(count < 0 ? 0 : static_cast<std::size_t>(count)); }
  // Sets point `index`; an index outside the list is logged and ignored.
  void SetPosition(int index, Vec3 position);
  Vec3 GetPosition(int index) const;
  void SetColors(const Rgba& start, const Rgba& end) { startColor = start; endColor = end; }
  void SetWidth(float width) { startWidth = endWidth = width; }

  std::vector<Vec3> positions;
  float startWidth = 0.1f;  // world units
  float endWidth = 0.1f;
  Rgba startColor{1, 1, 1, 1};
  Rgba endColor{1, 1, 1, 1};
  bool useWorldSpace = true;
  AssetRef<Material> sharedMaterial;  // unlit; null draws vertex colours only

 private:
  bool _registered = false;
};

}  // namespace game
