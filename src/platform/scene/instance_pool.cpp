/*
 * Recycles template copies through two maps: _spares lists the free copies per template id, and
 * _copies holds one record per copy with its template, its hand-out serial and whether it is
 * spare. Spawn takes a spare or instantiates, then queues the copy for its start step; Release
 * disposes, detaches and deactivates it, then lists it again. The after-update hook runs queued
 * starts and then due releases. Lifecycle steps may call back into the pool, so the loops here
 * must cope with queues and maps that change under them.
 */
#include "platform/scene/instance_pool.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/core/log.h"
#include "platform/core/programming_error.h"
#include "platform/scene/lifecycle_behaviour.h"

namespace game {

namespace {
template <class Step>
void ForEachLifecycleBehaviour(GameObject& root, bool includeInactive, Step step) {
  // Own components always; descendants whose own flag is off only with includeInactive.
  std::vector<LifecycleBehaviour*> behaviours;
  // The list is complete before the first step runs: behaviours that a step adds are not visited,
  // and those it destroys are skipped.
  root.GetComponentsInChildren(behaviours, includeInactive);
  for (LifecycleBehaviour* b : behaviours)
    if (!b->destroyed()) step(*b);
}
}  // namespace

InstancePool::InstancePool(World& world) : _world(world) {
  _startQueue.reserve(64);
  _startBatch.reserve(64);
  // The hook holds a plain `this`, so the pool must stay at its address for as long as the world
  // may run it.
  world.AddPhaseHook(Phase::AfterUpdate, [this] { AfterUpdate(); });
}

GameObject* InstancePool::TakeSpare(const GameObject& original) {
  auto it = _spares.find(original.GetInstanceID());
  if (it == _spares.end()) return nullptr;
  std::vector<Ref<GameObject>>& spares = it->second;
  // Takes the most recently released spare first, and drops dead or dying ones on the way.
  while (!spares.empty()) {
    GameObject* spare = spares.back().get();
    spares.pop_back();
    if (spare && !spare->destroyPending()) return spare;
  }
  return nullptr;
}

GameObject& InstancePool::Spawn(const GameObject& original, Transform* parent) {
  GameObject* copy = TakeSpare(original);
  if (copy) {
    Copy& record = _copies[copy->GetInstanceID()];
    record.spare = false;
    // Makes any delayed release still pending from the previous hand-out stale.
    ++record.serial;
    // Parent and placement are set before SetActive, so code woken by the activation already sees
    // the final ones.
    Transform& t = copy->transform();
    t.SetParent(parent, false);
    t.SetLocalPositionAndRotation(original.transform().localPosition(), original.transform().localRotation());
    t.SetLocalScale(original.transform().localScale());
    copy->SetActive(true);
  } else {
    copy = &_world.Instantiate(original, parent);
    _copies[copy->GetInstanceID()] = Copy{Ref<GameObject>(copy), original.GetInstanceID(), 1, false};
    if (_copies.size() >= _purgeAt) PurgeDeadCopies();
  }
  _startQueue.push_back(Ref<GameObject>(copy));
  return *copy;
}

void InstancePool::Prewarm(const GameObject& original, int count) {
  // This reference survives insertions made by construct steps, since unordered_map does not move
  // its elements when it rehashes.
  auto& spares = _spares[original.GetInstanceID()];
  for (int i = 0; i < count; ++i) {
    GameObject& copy = _world.InstantiateInactive(original, nullptr);
    ForEachLifecycleBehaviour(copy, false, [](LifecycleBehaviour& b) { b.RunConstructStep(); });
    // Serial 0 means never handed out; the first Spawn raises it to 1, the value a freshly
    // instantiated copy starts with.
    _copies[copy.GetInstanceID()] = Copy{Ref<GameObject>(&copy), original.GetInstanceID(), 0, true};
    spares.push_back(Ref<GameObject>(&copy));
  }
}

void InstancePool::Despawn(GameObject& object, float delaySeconds) {
  if (delaySeconds > 0.0f) {
    auto it = _copies.find(object.GetInstanceID());
    const std::uint32_t serial = it == _copies.end() ? 0 : it->second.serial;
    _pendingReleases.push_back({Ref<GameObject>(&object), _world.time.time + delaySeconds, serial});
    return;
  }
  Release(object);
}

// Release steps run while the copy is still under its parent and not yet deactivated by the pool.
// They may destroy the object, hence the second destroyed() check.
void InstancePool::Release(GameObject& object) {
  if (object.destroyed()) return;
  auto it = _copies.find(object.GetInstanceID());
  // Released twice: the first release stands (the copy may already be handed out again).
  if (it != _copies.end() && it->second.spare) return;
  // Inactive descendants too: only what is initialized is disposed.
  ForEachLifecycleBehaviour(object, true, [](LifecycleBehaviour& b) { b.RunReleaseStep(); });
  if (object.destroyed()) return;
  object.transform().SetParent(nullptr);
  object.SetActive(false);
  if (it == _copies.end() || object.destroyPending()) return;
  it = _copies.find(object.GetInstanceID());  // a hook may have spawned and rehashed
  if (it == _copies.end()) return;
  it->second.spare = true;
  _spares[it->second.original].push_back(Ref<GameObject>(&object));
}

bool InstancePool::IsHandedOut(const GameObject& object) const {
  auto it = _copies.find(object.GetInstanceID());
  return it != _copies.end() && !it->second.spare && it->second.object;
}

std::size_t InstancePool::SpareCount(const GameObject& original) const {
  auto it = _spares.find(original.GetInstanceID());
  if (it == _spares.end()) return 0;
  return static_cast<std::size_t>(std::count_if(it->second.begin(), it->second.end(),
                                                [](const Ref<GameObject>& r) { return r && !r->destroyPending(); }));
}

void InstancePool::AfterUpdate() {
  // Starts come first, so a copy whose delayed release falls due in the frame it was handed out is
  // started before it is disposed.
  RunStartSteps();
  RunDueReleases();
#ifdef GAME_VALIDATE
  Validate();
#endif
}

// Checks both directions: each listed spare against its record, then each living spare record
// against its list.
void InstancePool::Validate() const {
  auto fail = [](const char* what, const GameObject& o) {
    ReportProgrammingError(fmt::format("InstancePool::Validate: {} ({} #{})", what, o.name(), o.GetInstanceID()), &o);
  };
  for (const auto& [original, spares] : _spares)
    for (const Ref<GameObject>& r : spares) {
      const GameObject* o = r.get();
      if (!o) continue;  // destroyed by someone else: dropped when handed out
      auto it = _copies.find(o->GetInstanceID());
      if (it == _copies.end()) fail("a spare the pool did not make", *o);
      if (!it->second.spare) fail("a spare that is handed out", *o);
      if (it->second.original != original) fail("a spare listed under another template", *o);
      if (o->activeSelf() && !o->destroyPending()) fail("an active spare", *o);
    }
  for (const auto& [id, copy] : _copies) {
    const GameObject* o = copy.object.get();
    if (!o || !copy.spare) continue;
    const auto it = _spares.find(copy.original);
    bool listed = false;
    if (it != _spares.end())
      for (const Ref<GameObject>& r : it->second) listed |= r.get() == o;
    if (!listed) fail("a spare missing from its free list", *o);
  }
}

void InstancePool::RunStartSteps() {
  if (_startQueue.empty()) return;
  // Copies spawned by a start step land in the other vector and wait for the next pass, so the
  // loop below never sees its vector grow. Swapping also keeps both buffers' capacity.
  _startBatch.swap(_startQueue);
  for (const Ref<GameObject>& r : _startBatch) {
    GameObject* copy = r.get();
    if (!copy || !IsHandedOut(*copy)) continue;  // released again in the same frame
    ForEachLifecycleBehaviour(*copy, false, [](LifecycleBehaviour& b) { b.RunStartStep(); });
  }
  _startBatch.clear();
}

void InstancePool::RunDueReleases() {
  if (_pendingReleases.empty()) return;
  // The slack absorbs rounding: a release due at 2.0 runs when the clock reads 1.99999995.
  const double now = _world.time.time + 1e-7;
  for (std::size_t i = 0; i < _pendingReleases.size();) {
    // Copied and erased before Release, whose steps may append to this vector and reallocate it.
    // After an erase `i` stays put, because the next entry has moved into its place.
    const PendingRelease p = _pendingReleases[i];
    if (p.object && now < p.time) {
      ++i;
      continue;
    }
    _pendingReleases.erase(_pendingReleases.begin() + static_cast<std::ptrdiff_t>(i));
    GameObject* o = p.object.get();
    if (!o) continue;
    auto it = _copies.find(o->GetInstanceID());
    // Handed out again since the release was asked for: that release is stale.
    if (it != _copies.end() && it->second.serial != p.serial) continue;
    Release(*o);
  }
}

void InstancePool::PurgeDeadCopies() {
  std::erase_if(_copies, [](const auto& entry) { return !entry.second.object; });
  for (auto& [original, spares] : _spares) std::erase_if(spares, [](const Ref<GameObject>& r) { return !r; });
  // Doubling spreads the cost of the scan over many spawns: 100 surviving records put the next
  // purge at 200, while 10 leave it at the minimum of 64.
  _purgeAt = std::max<std::size_t>(64, _copies.size() * 2);
}

}  // namespace game
