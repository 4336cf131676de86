#pragma once
// LevelEvents: the level flow as the modules below it see it. Combat reports a kill and the
// player's death through it, the ranged enemies ask whether the player has aimed in this level,
// the teleport marks that first aim, and whatever must vanish with the level (hit effects, enemy
// bodies, departure effects) is made under the level copy it names. The level manager implements
// it and registers itself as the one instance; without one (a scene with no level flow) the
// callers do without: kills count nowhere, throwers never wake, effects have no parent.

#include "platform/core/ref.h"

namespace game {

class Transform;

class LevelEvents {
 public:
  // The registered level flow, or none.
  static inline Ref<LevelEvents> Instance;

  virtual ~LevelEvents() = default;

  // An enemy died; it is still active when this is called, so a count of the level's enemies
  // sees it.
  virtual void EnemyKilled() = 0;
  // The player died.
  virtual void LoseLvl() = 0;
  // True once the player has aimed in the current level; ranged enemies wait for it.
  virtual bool LevelStarted() const = 0;
  // The player's first aim in the current level (or a stand-in for it).
  virtual void MarkLevelStarted() = 0;
  // The copy of the current level, parent of what goes with it; null while none is loaded.
  virtual Transform* LevelParent() const = 0;
  // The parent of the body the player leaves at its death, which outlives the level; null when
  // none is authored.
  virtual Transform* BodyParent() const = 0;

 protected:
  LevelEvents() = default;
  LevelEvents(const LevelEvents&) = default;
  LevelEvents& operator=(const LevelEvents&) = default;
};

}  // namespace game
