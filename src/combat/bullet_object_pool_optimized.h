#pragma once
// BulletObjectPoolOptimized: the free-list pool of water balls. It fills itself with 20 inactive
// copies of its template before the first request, whenever that comes, and makes at most 100.

#include <vector>

#include "combat/bullet.h"
#include "framework/singleton.h"

namespace game::ObjectPool::Gun {

class BulletObjectPoolOptimized : public Singleton<BulletObjectPoolOptimized> {
 public:
  static constexpr int INITIAL_POOL_SIZE = 20;
  static constexpr int MAX_POOL_SIZE = 100;

  BulletObjectPoolOptimized() = default;
  // A copy has its template and none of the original's copies.
  BulletObjectPoolOptimized(const BulletObjectPoolOptimized& other)
      : Singleton<BulletObjectPoolOptimized>(other), bulletTemplate(other.bulletTemplate) {}

  // The fill runs here unless a request came first.
  void Start() override { EnsureFilled(); }
  // Makes one copy and records it.
  void GenerateBullet();
  // Puts `obj` back at the head of the free list (it neither moves nor deactivates it).
  void ConfigureDeactivatedBullet(Bullet& obj);
  // An available copy (still inactive, where it was left), or null when none can be had.
  Bullet* GetBullet();
  // Whether the pool has made its initial copies.
  bool filled() const { return _filled; }
  void Fields(FieldVisitor& v) override { v("bulletTemplate", bulletTemplate); }

  Ref<Bullet> bulletTemplate;        // the template every copy is made from
  std::vector<Ref<Bullet>> bullets;  // every copy made, in order of making
  Ref<Bullet> firstAvailable;        // head of the free list

 private:
  // The fill, once: before the first request or at start, whichever comes first.
  void EnsureFilled();
  bool _filled = false;
};

}  // namespace game::ObjectPool::Gun
