/*
 * Turns a Behaviour into a perspective camera: it enrols with the world's Renderer while enabled
 * and converts between pixels and world space. Matrices and picking both derive from the
 * transform, the field of view and the output size, read afresh on each call, so nothing cached
 * can go stale. ViewDirection underlies both pixel-to-world conversions, while WorldToScreenPoint
 * goes through the matrices; the two routes must keep the same field-of-view clamp and aspect to
 * stay inverses.
 */
#include "platform/render/camera.h"

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/render/render_texture.h"
#include "platform/render/renderer.h"
#include "platform/scene/game_object.h"
#include "platform/scene/world.h"

namespace game {

// _registered also keeps its default: a copy has not been registered itself, so its OnDisable must
// not unregister.
Camera::Camera(const Camera& other)
    : Behaviour(other),
      fieldOfView(other.fieldOfView),
      nearClipPlane(other.nearClipPlane),
      farClipPlane(other.farClipPlane),
      backgroundColor(other.backgroundColor),
      clearColor(other.clearColor),
      depth(other.depth),
      cullingMask(other.cullingMask) {}

void Camera::Fields(FieldVisitor& v) {
  v("fieldOfView", fieldOfView);
  v("nearClipPlane", nearClipPlane);
  v("farClipPlane", farClipPlane);
  v("backgroundColor", backgroundColor);
  v("clearColor", clearColor);
  v("depth", depth);
  v("cullingMask", cullingMask);
}

void Camera::OnEnable() {
  if (World* w = world()) {
    w->GetService<Renderer>().Register(*this);
    _registered = true;
  }
}

void Camera::OnDisable() {
  if (_registered)
    if (World* w = world()) w->GetService<Renderer>().Unregister(*this);
  // Cleared even when the world is gone, so a repeated disable does nothing.
  _registered = false;
}

Camera* Camera::main(World& world) { return world.GetService<Renderer>().mainCamera(); }

Vec2 Camera::pixelSize() const {
  if (_target) return Vec2(_target->width(), _target->height());
  if (World* w = world()) return w->GetService<Renderer>().screenSize();
  return Renderer::kDefaultScreenSize;
}

float Camera::aspect() const {
  const Vec2 s = pixelSize();
  return s.y > 0 ? s.x / s.y : 1.0f;
}

Mat4 Camera::worldToCameraMatrix() const {
  const Transform& t = transform();
  const Mat4 cameraToWorld = glm::translate(Mat4(1.0f), t.position()) * glm::mat4_cast(t.rotation());
  return glm::inverse(cameraToWorld);
}

Mat4 Camera::projectionMatrix() const {
  const float nearZ = std::max(nearClipPlane, 1e-4f);
  // Keeps the depth range non-empty: near 0.3 with far 0.1 gives far 0.3003.
  const float farZ = std::max(farClipPlane, nearZ * 1.001f);
  const float fov = glm::radians(std::clamp(fieldOfView, 1e-3f, 179.0f));
  return glm::perspectiveLH_NO(fov, aspect(), nearZ, farZ);
}

// Direction in view space (z = 1) through a pixel.
Vec3 Camera::ViewDirection(Vec2 pixel) const {
  const Vec2 size = pixelSize();
  // On an 800x600 output, pixel (0, 0) maps to (-1, 1) and (400, 300) to (0, 0).
  const float ndcX = pixel.x / size.x * 2.0f - 1.0f;
  const float ndcY = 1.0f - pixel.y / size.y * 2.0f;
  const float tanHalf = std::tan(glm::radians(std::clamp(fieldOfView, 1e-3f, 179.0f)) * 0.5f);
  return Vec3(ndcX * tanHalf * aspect(), ndcY * tanHalf, 1.0f);
}

Ray Camera::ScreenPointToRay(Vec2 pixel) const {
  const Transform& t = transform();
  const Quat r = t.rotation();
  const Vec3 view = ViewDirection(pixel);
  Ray ray;
  // view.z is 1, so scaling by the near distance lands exactly on the near plane; normalising
  // first would fall short off-centre.
  ray.origin = t.position() + r * (view * std::max(nearClipPlane, 1e-4f));
  ray.direction = glm::normalize(r * view);
  return ray;
}

Vec3 Camera::WorldToScreenPoint(Vec3 world) const {
  const Vec4 clip = viewProjectionMatrix() * Vec4(world, 1.0f);
  const Vec3 view = Vec3(worldToCameraMatrix() * Vec4(world, 1.0f));
  const Vec2 size = pixelSize();
  // clip.w is the view depth, so a point level with the camera has no projection. Points behind it
  // still return a mirrored pixel, with negative z.
  if (std::abs(clip.w) < 1e-12f) return Vec3(0, 0, view.z);
  const Vec2 ndc(clip.x / clip.w, clip.y / clip.w);
  return Vec3((ndc.x + 1.0f) * 0.5f * size.x, (1.0f - ndc.y) * 0.5f * size.y, view.z);
}

Vec3 Camera::ScreenToWorldPoint(Vec3 p) const {
  const Transform& t = transform();
  return t.position() + t.rotation() * (ViewDirection(Vec2(p.x, p.y)) * p.z);
}

void Camera::Render() {
  if (World* w = world()) w->GetService<Renderer>().RenderCamera(*this);
}

}  // namespace game
