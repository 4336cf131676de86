#pragma once
// EnemyRagdoolPool: the free-list pool of the spare ragdoll characters that enemies reserve. It fills itself with 10
// inactive copies of its template before the first request, whenever that comes, and makes at most 50.

#include <vector>

#include "combat/character.h"
#include "combat/free_list_pool.h"

namespace game::ObjectPool::Gun {

class EnemyRagdoolPool : public FreeListPool<EnemyRagdoolPool, Character, 10, 50> {
 public:
  EnemyRagdoolPool() = default;
  // A copy has its template and none of the original's copies.
  EnemyRagdoolPool(const EnemyRagdoolPool& other) : FreeListPool(other), Template(other.Template) {}

  // Makes one copy and records it.
  void GenerateCharacter() { Generate(); }
  // An available copy (still inactive, where it was left), or null when none can be had.
  Character* GetCharacter() { return Take(); }
  void Fields(FieldVisitor& v) override { v("Template", Template); }

  Ref<Character> Template;          // the template every copy is made from
  std::vector<Ref<Character>> vfx;  // every copy made, in order of making

  static constexpr auto kTemplate = &EnemyRagdoolPool::Template;
  static constexpr auto kMade = &EnemyRagdoolPool::vfx;
};

}  // namespace game::ObjectPool::Gun
