/*
 * Carries a thrown ball along a straight line until a character is touched or the path runs out.
 * Throw fixes the damage and the end point, then Routine_Throw moves the ball one step per frame
 * while OnTriggerEnter may cut in. Both endings go through Finish, which gives the ball back and
 * places an effect from a separate pool. The ball must already face its target when Throw is
 * called, because its forward direction sets the end point.
 */
#include "combat/bullet.h"

#include "combat/ability_health.h"
#include "combat/bullet_object_pool_optimized.h"
#include "combat/character.h"
#include "combat/hit_object_pool.h"
#include "platform/audio/sound_cues.h"
#include "platform/physics/collider.h"

namespace game {

void Bullet::Throw(Transform& targetPoint, float damage) {
  // A reused ball may still have an older flight running, and two flights would both set its
  // position.
  StopAllRoutines();
  _targetPoint = Ref<Transform>(&targetPoint);
  _damage = damage;
  // 10 units beyond the target on the line of the throw, raised by 0.5.
  const Vec3 end = targetPoint.position() + transform().forward() * 10.0f + Vec3(0, 1, 0) * 0.5f;
  StartRoutine(Routine_Throw(end));
}

Routine Bullet::Routine_Throw(Vec3 end) {
  float progress = 0;
  const Vec3 start = transform().position();
  const Quat heading = math::LookRotation(end - start, math::kUp);
  while (progress < 1) {
    const float f = math::Clamp01(_SpeedCurve.Evaluate(progress));
    transform().SetPosition(start + (end - start) * f);
    transform().SetRotation(math::Lerp(transform().rotation(), heading, 5 * time().deltaTime));
    // The curve can bring the ball to the end before progress reaches 1. On a 15-unit path the
    // flight stops once about 0.97 of the way is covered.
    if (math::Distance(transform().position(), end) < 0.4f) break;
    progress += time().deltaTime * _Speed;
    co_await NextFrame();
  }
  Finish();
}

void Bullet::OnTriggerEnter(Collider& other) {
  // Walls, floors and obstacles let the ball fly on; any character stops it, whatever its side.
  Character* character = other.gameObject().GetComponent<Character>();
  if (!character) return;
  Log::Info("Reg", this);
  // A character without health still stops the ball; it just takes no damage.
  if (AbilityHealth* health = character->GetAbility<AbilityHealth>()) health->GiveDamage(_damage);
  // Switching off ends the flight, so each throw comes back exactly once.
  Finish();
}

void Bullet::Finish() {
  if (ObjectPool::Gun::BulletObjectPoolOptimized* pool = objectPool.get()) pool->ConfigureDeactivatedBullet(*this);
  gameObject().SetActive(false);
  SoundCues::Play(gameObject(), "WaterSplash");
  ShowHitEffect();
}

void Bullet::ShowHitEffect() {
  HitEffect* effect = GetVFXHit();
  if (!effect) return;
  // Placed before activation, so the effect starts where the ball stopped.
  effect->transform().SetPosition(transform().position());
  effect->gameObject().SetActive(true);
}

HitEffect* Bullet::GetVFXHit() {
  World* w = world();
  ObjectPool::Gun::HitObjectPool* pool = w ? ObjectPool::Gun::HitObjectPool::Instance(*w) : nullptr;
  return pool ? pool->GetVFX() : nullptr;
}

void Bullet::Fields(FieldVisitor& v) {
  v("_SpeedCurve", _SpeedCurve);
  v("_Speed", _Speed);
  v("next", next);
  v("objectPool", objectPool);
  v("_targetPoint", _targetPoint);
  v("_damage", _damage);
}

}  // namespace game
