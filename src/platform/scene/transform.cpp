/*
 * Stores each transform's local placement and derives world values lazily through the parent
 * chain, which belongs to the GameObjects. Setters change local values and mark the subtree dirty;
 * world getters go through UpdateWorld, which brings the parents up to date first. The rule that
 * everything below a dirty transform is dirty too lets marking stop early, and lets watchers be
 * told only on the change from clean to dirty. World setters convert into the parent's space
 * before storing.
 */
#include "platform/scene/transform.h"

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/log.h"
#include "platform/scene/game_object.h"
#include "platform/scene/world.h"

namespace game {

// Copies the local placement only. The copy starts dirty, unwatched and with its own change count
// at zero.
Transform::Transform(const Transform& other)
    : Component(other),
      _localPosition(other._localPosition),
      _localRotation(other._localRotation),
      _localScale(other._localScale) {}

Transform* Transform::parent() const {
  GameObject* p = gameObject().parent();
  return p ? &p->transform() : nullptr;
}

int Transform::childCount() const { return static_cast<int>(gameObject().childCount()); }
Transform& Transform::GetChild(int index) const { return gameObject().child(static_cast<std::size_t>(index)).transform(); }

Transform* Transform::Find(std::string_view childName) const {
  for (std::size_t i = 0; i < gameObject().childCount(); ++i)
    if (gameObject().child(i).name() == childName) return &gameObject().child(i).transform();
  return nullptr;
}

Transform& Transform::root() {
  Transform* t = this;
  while (Transform* p = t->parent()) t = p;
  return *t;
}

bool Transform::IsChildOf(const Transform& ancestor) const {
  for (const Transform* t = this; t; t = t->parent())
    if (t == &ancestor) return true;
  return false;
}

// A root object gives 0, the same as a first child.
int Transform::GetSiblingIndex() const {
  const GameObject* p = gameObject().parent();
  if (!p) return 0;
  for (std::size_t i = 0; i < p->childCount(); ++i)
    if (&p->child(i) == &gameObject()) return static_cast<int>(i);
  return 0;
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
  GameObject& self = gameObject();
  if (newParent == parent()) return;
  // IsChildOf is true for the transform itself, so this also refuses making an object its own
  // parent.
  if (newParent && newParent->IsChildOf(*this)) {
    Log::Error("SetParent would make an object its own ancestor", this);
    return;
  }
  if (newParent && newParent->gameObject().world() != self.world()) {
    Log::Error("SetParent across worlds (scene and template) is not allowed", this);
    return;
  }
  // World values must be read before the move, since afterwards parent() is the new one. Reading
  // also leaves this transform clean, so the marking at the end can reach its watcher.
  const Vec3 p = position();
  const Quat q = rotation();
  const Vec3 s = lossyScale();
  // Kept to correct the count after the move. With an own part of 4 under a parent at 6 this is
  // 10; under a new parent at 20 the sum would read 24, so 11 - 24 is added to the own part and
  // the count becomes 11. The unsigned wrap-around cancels out in the sum.
  const std::uint32_t countBefore = changeCount();
  World* w = self.world();
  if (w) {
    // Ownership is held in a local between the two calls, so the object is not destroyed while it
    // has no parent.
    auto owned = w->DetachOwned(self);
    w->AttachOwned(std::move(owned), newParent ? &newParent->gameObject() : nullptr);
  } else {
    // Outside a world the root is owned by whoever created it; only child links move here.
    GameObject* oldParent = self._parent;
    // Without a world, only a move from one parent to another is carried out; nothing has been
    // changed when this returns.
    if (!oldParent || !newParent) {
      Log::Error("Re-parenting a detached root is not supported", this);
      return;
    }
    auto& siblings = oldParent->_children;
    for (auto it = siblings.begin(); it != siblings.end(); ++it)
      if (it->get() == &self) {
        // The pointer is moved out before the erase, which would otherwise delete this object.
        auto owned = std::move(*it);
        siblings.erase(it);
        self._parent = &newParent->gameObject();
        newParent->gameObject()._children.push_back(std::move(owned));
        newParent->gameObject().TouchStructure();
        break;
      }
  }
  if (worldPositionStays) {
    const Transform* np = parent();
    if (np) {
      const Quat inv = glm::inverse(np->rotation());
      _localPosition = Vec3(np->worldToLocalMatrix() * Vec4(p, 1));
      _localRotation = glm::normalize(inv * q);
      const Vec3 ps = np->lossyScale();
      // Divides out the parent's scale per axis: world scale 6 under a parent scale of 2 gives
      // local 3. An axis where the parent's scale is 0 keeps the world value, avoiding a division
      // by zero.
      _localScale = Vec3(ps.x != 0 ? s.x / ps.x : s.x, ps.y != 0 ? s.y / ps.y : s.y, ps.z != 0 ? s.z / ps.z : s.z);
    } else {
      _localPosition = p;
      _localRotation = q;
      _localScale = s;
    }
  }
  // The new parents' changes sum differently: set this one's own part so the count still grows
  // by exactly one here and below.
  _ownChanges += countBefore + 1 - changeCount();
  // Needed even when the local values were kept, because the world placement now depends on other
  // parents.
  MarkSubtreeDirty();
  // The new parent chain may be inactive, or active where the old one was not; a root depends on
  // no parent.
  if (w) self.UpdateActiveInHierarchy(newParent ? newParent->gameObject().activeInHierarchy() : true);
}

void Transform::SetLocalPosition(Vec3 p) {
  _localPosition = p;
  MarkDirty();
}
void Transform::SetLocalRotation(Quat q) {
  // Normalized on the way in, so rounding from repeated rotations does not build up into a scale.
  _localRotation = glm::normalize(q);
  MarkDirty();
}
void Transform::SetLocalScale(Vec3 s) {
  _localScale = s;
  MarkDirty();
}
void Transform::SetLocalPositionAndRotation(Vec3 p, Quat q) {
  _localPosition = p;
  _localRotation = glm::normalize(q);
  MarkDirty();
}

std::uint32_t Transform::changeCount() const {
  std::uint32_t sum = 0;
  for (const GameObject* o = &gameObject(); o; o = o->parent()) sum += o->transform()._ownChanges;
  return sum;
}

void Transform::Watch(std::vector<std::int32_t>* moved, std::int32_t slot) {
  _watchList = moved;
  _watchSlot = moved ? slot : -1;
  // A dirty transform reports nothing, so it is made clean here for the next move to be noticed.
  UpdateWorld();
}

void Transform::MarkDirty() {
  // Counted on every change, even when the transform is already dirty and the walk is skipped.
  ++_ownChanges;
  if (!_dirty) MarkSubtreeDirty();
}

// Each subtree is walked once between two reads of its placement, however often it moves. A clean
// transform's parents are all clean, so the walk reaches every clean transform below a move: the
// one place where a watched transform learns it moved.
void Transform::MarkSubtreeDirty() {
  if (!_dirty && _watchList) _watchList->push_back(_watchSlot);
  _dirty = true;
  GameObject& o = gameObject();
  for (std::size_t i = 0; i < o.childCount(); ++i) {
    Transform& child = o.child(i).transform();
    if (!child._dirty) child.MarkSubtreeDirty();
  }
}

void Transform::UpdateWorld() const {
  if (!_dirty) return;
  // Applied to a point from right to left: scale, then rotation, then translation.
  const Mat4 local = glm::translate(Mat4(1.0f), _localPosition) * glm::mat4_cast(_localRotation) *
                     glm::scale(Mat4(1.0f), _localScale);
  if (const Transform* p = parent()) {
    _world = p->localToWorldMatrix() * local;
    // Composed from the quaternions, because the matrix also contains scale.
    _worldRotation = glm::normalize(p->rotation() * _localRotation);
    _lossyScale = p->lossyScale() * _localScale;
  } else {
    _world = local;
    _worldRotation = _localRotation;
    _lossyScale = _localScale;
  }
  _worldPosition = Vec3(_world[3]);
  // Cleared last, after the parent's getters have cleaned the whole chain above; otherwise a clean
  // transform could sit below a dirty one and miss later marks.
  _dirty = false;
}

const Mat4& Transform::localToWorldMatrix() const {
  UpdateWorld();
  return _world;
}
Vec3 Transform::position() const {
  UpdateWorld();
  return _worldPosition;
}
Quat Transform::rotation() const {
  UpdateWorld();
  return _worldRotation;
}
Vec3 Transform::lossyScale() const {
  UpdateWorld();
  return _lossyScale;
}

void Transform::SetPosition(Vec3 p) {
  if (const Transform* par = parent())
    _localPosition = Vec3(par->worldToLocalMatrix() * Vec4(p, 1));
  else
    _localPosition = p;
  MarkDirty();
}

void Transform::SetRotation(Quat q) {
  if (const Transform* par = parent())
    _localRotation = glm::normalize(glm::inverse(par->rotation()) * q);
  else
    _localRotation = glm::normalize(q);
  MarkDirty();
}

// Either order gives the same placement, as neither conversion uses this transform's other value.
// It counts as two changes.
void Transform::SetPositionAndRotation(Vec3 p, Quat q) {
  SetPosition(p);
  SetRotation(q);
}

void Transform::LookAt(Vec3 target, Vec3 worldUp) {
  const Vec3 d = target - position();
  // A target closer than about 1e-6 gives no usable direction, so the rotation stays as it is.
  if (glm::dot(d, d) > 1e-12f) SetRotation(math::LookRotation(d, worldUp));
}

// Multiplying on the right turns about the object's own axes; on the left it would turn about the
// parent's.
void Transform::Rotate(Vec3 eulerDegrees) { SetLocalRotation(_localRotation * math::Euler(eulerDegrees)); }

Vec3 Transform::TransformPoint(Vec3 p) const { return Vec3(localToWorldMatrix() * Vec4(p, 1)); }
Vec3 Transform::InverseTransformPoint(Vec3 p) const { return Vec3(worldToLocalMatrix() * Vec4(p, 1)); }

}  // namespace game
