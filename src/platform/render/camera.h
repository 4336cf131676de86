#pragma once
// Camera: a perspective view of the world. The main camera is the enabled camera whose object is
// tagged "MainCamera" (else the enabled camera of lowest depth). Pixel coordinates have their origin
// at the top-left of the camera's output, +y down, as the pointer's do.

#include "platform/core/layer_set.h"
#include "platform/core/ray.h"
#include "platform/scene/behaviour.h"

namespace game {

class RenderTexture;
class World;

class Camera : public Behaviour {
 public:
  Camera() = default;
  // A copy draws to the screen: render targets belong to the code that set them.
  Camera(const Camera& other);

  void Fields(FieldVisitor& v) override;
  void OnEnable() override;
  void OnDisable() override;

  // The main camera of `world`, or null.
  static Camera* main(World& world);

  // Size of the output in pixels: the target texture's, else the screen's.
  Vec2 pixelSize() const;
  float aspect() const;
  // World to view space (left-handed, +z forward, no scale).
  Mat4 worldToCameraMatrix() const;
  // View space to GL clip space (depth -1..1).
  Mat4 projectionMatrix() const;
  Mat4 viewProjectionMatrix() const { return projectionMatrix() * worldToCameraMatrix(); }

  // The ray from the near plane through `pixel` (top-left origin, +y down), unit direction.
  Ray ScreenPointToRay(Vec2 pixel) const;
  // Pixel position of a world point (top-left origin); z is its depth along the view axis.
  Vec3 WorldToScreenPoint(Vec3 world) const;
  // The world point at pixel (x, y) and depth z along the view axis.
  Vec3 ScreenToWorldPoint(Vec3 pixelAndDepth) const;

  // Renders this camera once into its target (or the screen) right now; no-op without a GPU.
  void Render();
  // Where the camera draws; null for the screen. Not owned; the setter keeps it alive.
  RenderTexture* targetTexture() const { return _target; }
  void SetTargetTexture(RenderTexture* target) { _target = target; }

  float fieldOfView = 60.0f;         // vertical, degrees
  float nearClipPlane = 0.3f;        // world units
  float farClipPlane = 1000.0f;      // world units
  Rgba backgroundColor{0.19f, 0.30f, 0.47f, 1.0f};
  bool clearColor = true;            // false: keep what is drawn and clear only depth (overlay camera)
  int depth = 0;                     // screen cameras draw in increasing depth
  LayerSet cullingMask = LayerSet::All();  // layers this camera draws

 private:
  Vec3 ViewDirection(Vec2 pixel) const;
  RenderTexture* _target = nullptr;
  bool _registered = false;
};

}  // namespace game
