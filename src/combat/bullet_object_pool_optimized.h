#pragma once
// BulletObjectPoolOptimized: the free-list pool of water balls. It fills itself with 20 inactive
// copies of its template before the first request, whenever that comes, and makes at most 100.

#include <vector>

#include "combat/bullet.h"
#include "combat/free_list_pool.h"

namespace game::ObjectPool::Gun {

class BulletObjectPoolOptimized : public FreeListPool<BulletObjectPoolOptimized, Bullet, 20, 100> {
 public:
  BulletObjectPoolOptimized() = default;
  // A copy has its template and none of the original's copies.
  BulletObjectPoolOptimized(const BulletObjectPoolOptimized& other)
      : FreeListPool(other), bulletTemplate(other.bulletTemplate) {}

  // Makes one copy and records it.
  void GenerateBullet() { Generate(); }
  // Puts `obj` back at the head of the free list (it neither moves nor deactivates it).
  void ConfigureDeactivatedBullet(Bullet& obj) { ConfigureDeactivated(obj); }
  // An available copy (still inactive, where it was left), or null when none can be had.
  Bullet* GetBullet() { return Take(); }
  void Fields(FieldVisitor& v) override { v("bulletTemplate", bulletTemplate); }

  Ref<Bullet> bulletTemplate;        // the template every copy is made from
  std::vector<Ref<Bullet>> bullets;  // every copy made, in order of making

  static constexpr auto kTemplate = &BulletObjectPoolOptimized::bulletTemplate;
  static constexpr auto kMade = &BulletObjectPoolOptimized::bullets;
};

}  // namespace game::ObjectPool::Gun
