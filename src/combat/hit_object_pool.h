#pragma once
// HitObjectPool: the free-list pool of particle hit effects. It fills itself with 10 inactive
// copies of its template before the first request, whenever that comes, and makes at most 50.

#include <vector>

#include "combat/free_list_pool.h"
#include "combat/hit_effect.h"

namespace game::ObjectPool::Gun {

class HitObjectPool : public FreeListPool<HitObjectPool, HitEffect, 10, 50> {
 public:
  HitObjectPool() = default;
  // A copy has its template and none of the original's copies.
  HitObjectPool(const HitObjectPool& other) : FreeListPool(other), vfxTemplate(other.vfxTemplate) {}

  // Makes one copy and records it.
  void GenerateVFX() { Generate(); }
  // An available copy (still inactive, where it was left), or null when none can be had.
  HitEffect* GetVFX() { return Take(); }
  void Fields(FieldVisitor& v) override { v("vfxTemplate", vfxTemplate); }

  Ref<HitEffect> vfxTemplate;       // the template every copy is made from
  std::vector<Ref<HitEffect>> vfx;  // every copy made, in order of making

  static constexpr auto kTemplate = &HitObjectPool::vfxTemplate;
  static constexpr auto kMade = &HitObjectPool::vfx;
};

}  // namespace game::ObjectPool::Gun
