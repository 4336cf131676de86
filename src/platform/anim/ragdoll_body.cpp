/*
 * Treats the rigid bodies below an object as one ragdoll: it takes over a character's pose by bone
 * name, spreads or aims impulses, and tells when the motion has died down. The pushes, the mass
 * and the rest test share one list of bodies, gathered on first use.
 */
#include "platform/anim/ragdoll_body.h"

#include <limits>

#include "platform/anim/animator.h"
#include "platform/physics/rigidbody.h"
#include "platform/scene/game_object.h"

namespace game {
namespace {

// Depth first, starting with `t` itself; where a name occurs twice, the first one met wins.
const Transform* FindNamed(const Transform& t, std::string_view name) {
  if (t.gameObject().name() == name) return &t;
  for (int i = 0; i < t.childCount(); ++i)
    if (const Transform* found = FindNamed(t.GetChild(i), name)) return found;
  return nullptr;
}

// Copies local placements, leaving `bone` itself where it is. A child without a namesake keeps its
// pose, but its own children are still matched.
void CopyBones(Transform& bone, const Transform& sourceRoot) {
  for (int i = 0; i < bone.childCount(); ++i) {
    Transform& child = bone.GetChild(i);
    if (const Transform* match = FindNamed(sourceRoot, child.gameObject().name()))
      child.SetLocalPositionAndRotation(match->localPosition(), match->localRotation());
    CopyBones(child, sourceRoot);
  }
}

}  // namespace

// The list is not refreshed: bodies added after the first call are missed, and those that are gone
// leave empty references, hence the checks in the loops.
const std::vector<Ref<Rigidbody>>& RagdollBody::bodies() {
  if (!_found) {
    _found = true;
    _bodies.clear();
    for (Rigidbody* rb : gameObject().GetComponentsInChildren<Rigidbody>()) _bodies.emplace_back(rb);
  }
  return _bodies;
}

float RagdollBody::totalMass() {
  float total = 0;
  for (const Ref<Rigidbody>& rb : bodies())
    if (rb) total += rb->mass;
  return total;
}

void RagdollBody::Push(Vec3 impulse) {
  const float total = totalMass();
  // Also covers a ragdoll without bodies, and avoids dividing by zero. Sharing by mass gives each
  // body the same change of speed: an impulse of 30 on masses 2 and 4 splits into 10 and 20, so
  // both gain 5.
  if (total <= 0) return;
  for (const Ref<Rigidbody>& rb : bodies())
    if (rb) rb->AddForce(impulse * (rb->mass / total), ForceMode::Impulse);
}

// The point only selects the body, by the distance to its object's position; that body takes the
// whole impulse. On a tie the first one is kept.
void RagdollBody::PushAt(Vec3 impulse, Vec3 point) {
  Rigidbody* nearest = nullptr;
  float best = std::numeric_limits<float>::max();
  for (const Ref<Rigidbody>& rb : bodies()) {
    if (!rb) continue;
    const float d = glm::length(rb->transform().position() - point);
    if (d < best) best = d, nearest = rb.get();
  }
  if (nearest) nearest->AddForce(impulse, ForceMode::Impulse);
}

void RagdollBody::CopyPose(const Transform& source) {
  // Must come before the copy: bones whose pose was put off would otherwise hand over an older
  // one.
  for (Animator* animator : source.gameObject().GetComponentsInChildren<Animator>(true)) animator->ApplyDeferredPose();
  CopyBones(transform(), source);
}

// A body moving at exactly `speed` still counts as moving, and a ragdoll without bodies is at
// rest.
bool RagdollBody::IsAtRest(float speed) {
  for (const Ref<Rigidbody>& rb : bodies())
    if (rb && !rb->IsSleeping() && glm::length(rb->velocity()) >= speed) return false;
  return true;
}

void RagdollBody::Start() {
  if (pushOnStart != Vec3(0)) Push(pushOnStart);
}

}  // namespace game
