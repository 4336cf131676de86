#pragma once
// EnemyRagdoolPool: the free-list pool of the spare ragdoll characters that enemies reserve. It fills itself with 10
// inactive copies of its template before the first request, whenever that comes, and makes at most 50.

#include <vector>

#include "combat/character.h"
#include "framework/singleton.h"

namespace game::ObjectPool::Gun {

class EnemyRagdoolPool : public Singleton<EnemyRagdoolPool> {
 public:
  static constexpr int INITIAL_POOL_SIZE = 10;
  static constexpr int MAX_POOL_SIZE = 50;

  EnemyRagdoolPool() = default;
  // A copy has its template and none of the original's copies.
  EnemyRagdoolPool(const EnemyRagdoolPool& other) : Singleton<EnemyRagdoolPool>(other), Template(other.Template) {}

  // The fill runs here unless a request came first.
  void Start() override { EnsureFilled(); }
  // Makes one copy and records it.
  void GenerateCharacter();
  // Puts `obj` back at the head of the free list (it neither moves nor deactivates it).
  void ConfigureDeactivatedBullet(Character& obj);
  // An available copy (still inactive, where it was left), or null when none can be had.
  Character* GetCharacter();
  // Whether the pool has made its initial copies.
  bool filled() const { return _filled; }
  void Fields(FieldVisitor& v) override { v("Template", Template); }

  Ref<Character> Template;          // the template every copy is made from
  std::vector<Ref<Character>> vfx;  // every copy made, in order of making
  Ref<Character> firstAvailable;    // head of the free list

 private:
  // The fill, once: before the first request or at start, whichever comes first.
  void EnsureFilled();
  bool _filled = false;
};

}  // namespace game::ObjectPool::Gun
