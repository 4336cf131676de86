#pragma once
// Transform: an object's placement. Local values are stored; world values are computed on demand
// and cached until the transform or a parent changes.

#include <cstdint>
#include <vector>

#include "platform/core/math.h"
#include "platform/scene/component.h"

namespace game {

class Transform final : public Component {
 public:
  Transform() = default;
  Transform(const Transform& other);

  Transform* parent() const;
  // Re-parents the object. With worldPositionStays the world placement is kept, else the local one.
  // A null parent makes it a root object.
  void SetParent(Transform* parent, bool worldPositionStays = true);
  int childCount() const;
  Transform& GetChild(int index) const;
  Transform* Find(std::string_view childName) const;  // direct child by name
  Transform& root();
  bool IsChildOf(const Transform& ancestor) const;  // true for itself too
  int GetSiblingIndex() const;

  Vec3 localPosition() const { return _localPosition; }
  Quat localRotation() const { return _localRotation; }
  Vec3 localScale() const { return _localScale; }
  Vec3 localEulerAngles() const { return math::EulerAngles(_localRotation); }
  void SetLocalPosition(Vec3 p);
  void SetLocalRotation(Quat q);
  void SetLocalScale(Vec3 s);
  void SetLocalEulerAngles(Vec3 degrees) { SetLocalRotation(math::Euler(degrees)); }
  void SetLocalPositionAndRotation(Vec3 p, Quat q);

  Vec3 position() const;
  Quat rotation() const;
  // World scale, ignoring skew from rotated parents.
  Vec3 lossyScale() const;
  Vec3 eulerAngles() const { return math::EulerAngles(rotation()); }
  void SetPosition(Vec3 p);
  void SetRotation(Quat q);
  void SetEulerAngles(Vec3 degrees) { SetRotation(math::Euler(degrees)); }
  void SetPositionAndRotation(Vec3 p, Quat q);

  Vec3 forward() const { return rotation() * math::kForward; }
  Vec3 up() const { return rotation() * math::kUp; }
  Vec3 right() const { return rotation() * math::kRight; }
  // Points forward at `target`.
  void LookAt(Vec3 target, Vec3 worldUp = math::kUp);
  void Translate(Vec3 worldDelta) { SetPosition(position() + worldDelta); }
  void Rotate(Vec3 eulerDegrees);  // in local space

  Vec3 TransformDirection(Vec3 d) const { return rotation() * d; }
  Vec3 InverseTransformDirection(Vec3 d) const { return glm::inverse(rotation()) * d; }
  Vec3 TransformPoint(Vec3 p) const;
  Vec3 InverseTransformPoint(Vec3 p) const;
  const Mat4& localToWorldMatrix() const;
  Mat4 worldToLocalMatrix() const { return glm::inverse(localToWorldMatrix()); }

  // Grows whenever the world placement of this transform changes (its own or a parent's move).
  // Costs a walk up to the root: it is the sum of the own changes of this transform and its
  // parents, so a move touches no child.
  std::uint32_t changeCount() const;

  // Tells one watcher (the physics) which transforms moved, without a scan: while watched, this
  // transform appends `slot` to `*moved` whenever its world placement changes after having been
  // read (its own or a parent's move). The watcher must read the placement (position()) of every
  // slot it takes from the list, or later moves go untold; a slot may be listed more than once.
  // Watching reads the placement once. A null list stops the watch. One watcher at a time.
  void Watch(std::vector<std::int32_t>* moved, std::int32_t slot);
  std::int32_t watchSlot() const { return _watchSlot; }
  const std::vector<std::int32_t>* watchList() const { return _watchList; }

 private:
  friend class World;
  void MarkDirty();
  void MarkSubtreeDirty();
  void UpdateWorld() const;

  Vec3 _localPosition{0, 0, 0};
  Quat _localRotation{1, 0, 0, 0};
  Vec3 _localScale{1, 1, 1};
  std::uint32_t _ownChanges = 0;  // this transform's part of changeCount()
  std::vector<std::int32_t>* _watchList = nullptr;
  std::int32_t _watchSlot = -1;

  // The world values need recomputing. A dirty transform's children are all dirty too (cleaning one
  // cleans its parents first), so marking stops at the first one already dirty.
  mutable bool _dirty = true;
  mutable Mat4 _world{1.0f};
  mutable Vec3 _worldPosition{0, 0, 0};
  mutable Quat _worldRotation{1, 0, 0, 0};
  mutable Vec3 _lossyScale{1, 1, 1};
};

}  // namespace game
