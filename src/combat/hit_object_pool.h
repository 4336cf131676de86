#pragma once
// HitObjectPool: the free-list pool of particle hit effects. It fills itself with 10 inactive
// copies of its template before the first request, whenever that comes, and makes at most 50.

#include <vector>

#include "combat/hit_effect.h"
#include "framework/singleton.h"

namespace game::ObjectPool::Gun {

class HitObjectPool : public Singleton<HitObjectPool> {
 public:
  static constexpr int INITIAL_POOL_SIZE = 10;
  static constexpr int MAX_POOL_SIZE = 50;

  HitObjectPool() = default;
  // A copy has its template and none of the original's copies.
  HitObjectPool(const HitObjectPool& other) : Singleton<HitObjectPool>(other), vfxTemplate(other.vfxTemplate) {}

  // The fill runs here unless a request came first.
  void Start() override { EnsureFilled(); }
  // Makes one copy and records it.
  void GenerateVFX();
  // Puts `obj` back at the head of the free list (it neither moves nor deactivates it).
  void ConfigureDeactivatedBullet(HitEffect& obj);
  // An available copy (still inactive, where it was left), or null when none can be had.
  HitEffect* GetVFX();
  // Whether the pool has made its initial copies.
  bool filled() const { return _filled; }
  void Fields(FieldVisitor& v) override { v("vfxTemplate", vfxTemplate); }

  Ref<HitEffect> vfxTemplate;       // the template every copy is made from
  std::vector<Ref<HitEffect>> vfx;  // every copy made, in order of making
  Ref<HitEffect> firstAvailable;    // head of the free list

 private:
  // The fill, once: before the first request or at start, whichever comes first.
  void EnsureFilled();
  bool _filled = false;
};

}  // namespace game::ObjectPool::Gun
