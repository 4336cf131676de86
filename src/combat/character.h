#pragma once
// Character: the game's one kind of unit — the player, every enemy and the enemies' spare ragdoll
// doubles. They differ only in their abilities and in the "Enemy" tag.

#include "framework/unit.h"
#include "platform/scene/routine.h"

namespace game {

class Ragdoll;
namespace ObjectPool::Gun {
class EnemyRagdoolPool;
}

class Character : public Unit<Character> {
 public:
  Character() = default;
  // A copy keeps its ragdoll template; pool links are set by the pool that made it.
  Character(const Character& other) : Unit<Character>(other), Ragdoll(other.Ragdoll) {}

  void Initialize() override { Unit<Character>::Initialize(); }
  // After `time` game seconds the character goes back to the pool that made it and is deactivated.
  void SetLifeTime(float time);
  void Fields(FieldVisitor& v) override;

  Ref<game::Ragdoll> Ragdoll;                         // template of the body laid down at death
  Ref<Character> next;                                // free-list link of EnemyRagdoolPool
  Ref<ObjectPool::Gun::EnemyRagdoolPool> objectPool;  // the pool that made this character

 private:
  Routine LifeTime(float time);
};

}  // namespace game
