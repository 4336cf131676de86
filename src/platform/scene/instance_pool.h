#pragma once
// InstancePool: recycles copies of templates. Spawn hands out an active copy at the template's own
// placement under a parent, reusing a released spare of that template when there is one; Despawn
// hands it back (at once or after a delay of game time): the copy's lifecycle behaviours are
// disposed, the copy is detached from its parent (it becomes a root, so it outlives the level it
// was used in) and deactivated, and it waits as a spare. Spares made in advance are inactive and
// already constructed. A spare destroyed by someone else is dropped, never handed out.
//
// Lifecycle: in the after-update pass of the frame a copy was handed out, its lifecycle behaviours
// run their start step (so a reused copy is initialized again although the host starts it once).

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/core/ref.h"
#include "platform/scene/world.h"

namespace game {

class InstancePool : public WorldService {
 public:
  explicit InstancePool(World& world);

  // An active copy of `original` under `parent` (a root when null) at the original's local
  // placement; a released spare of the same original when there is one.
  GameObject& Spawn(const GameObject& original, Transform* parent = nullptr);
  // The same, returning the copy's component that matches `original` (a component on the root of
  // what is copied).
  template <class T>
  requires std::is_base_of_v<Component, T> T& Spawn(const T& original, Transform* parent = nullptr) {
    GameObject& copy = Spawn(original.gameObject(), parent);
    return static_cast<T&>(copy.componentAt(original.gameObject().ComponentIndex(original)));
  }
  // Makes `count` spares of `original` in advance: inactive roots whose lifecycle behaviours have
  // run their construct step.
  void Prewarm(const GameObject& original, int count);
  // Releases `object` after `delaySeconds` of game time (at once when 0 or less). An object the
  // pool did not hand out is released, detached and deactivated, but not kept.
  void Despawn(GameObject& object, float delaySeconds = 0.0f);

  // Live spares of `original` waiting to be handed out.
  std::size_t SpareCount(const GameObject& original) const;
  // Checks the free lists against the copies; aborts with a message on the first broken one.
  // Runs after every frame under GAME_VALIDATE.
  void Validate() const;
  // Whether `object` is a copy made by this pool that is currently handed out.
  bool IsHandedOut(const GameObject& object) const;

 private:
  struct Copy {
    Ref<GameObject> object;
    InstanceId original;
    std::uint32_t serial;  // bumped at every hand-out, so a stale delayed release is recognised
    bool spare;
  };
  struct PendingRelease {
    Ref<GameObject> object;
    double time;
    std::uint32_t serial;
  };

  GameObject* TakeSpare(const GameObject& original);
  void Release(GameObject& object);
  void AfterUpdate();
  void RunStartSteps();
  void RunDueReleases();
  void PurgeDeadCopies();

  World& _world;
  std::unordered_map<InstanceId, std::vector<Ref<GameObject>>> _spares;
  std::unordered_map<InstanceId, Copy> _copies;
  std::vector<Ref<GameObject>> _startQueue, _startBatch;
  std::vector<PendingRelease> _pendingReleases;
  std::size_t _purgeAt = 64;
};

}  // namespace game
