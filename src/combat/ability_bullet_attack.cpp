#include "combat/ability_bullet_attack.h"

#include <algorithm>

#include "combat/ability_animate.h"
#include "combat/bullet.h"
#include "combat/bullet_object_pool_optimized.h"
#include "combat/character.h"
#include "combat/combat_targets.h"
#include "framework/level_events.h"
#include "platform/audio/sound_cues.h"
#include "platform/physics/collider.h"

namespace game {

void AbilityBulletAttack::Update() {
  if (!_update) return;
  // Ranged enemies hold still until the player first aims in the level.
  LevelEvents* level = LevelEvents::Instance.get();
  if (!level || !level->LevelStarted()) return;
  FindTarget();
  RotateWeapon();
  if (!isCD && _haveTarget) {
    isCD = true;
    if (GameObject* sphere = _sphere.get()) sphere->SetActive(true);
    _throwPending = true;
    _chargeStart = time().time;
    StartRoutine(TimeWaterBall(_timeCDAI));
  }
  // A ray toward the target would only feed a debug line, which this host has not; nothing reads
  // its result, so it is not cast.
}

void AbilityBulletAttack::FindTarget() {
  TakeTarget(FindNearestCollider(*this, transform().position(), _range, _layerAIEnemy, _overlaps), currentTarget,
             _transformTarget, _haveTarget);
}

void AbilityBulletAttack::RotateWeapon() {
  GameObject* visual = _visual.get();
  Transform* target = _transformTarget.get();
  if (!currentTarget || !visual || !target) return;
  Transform& t = visual->transform();
  // Eases toward the target over several frames, then keeps only the turn about the vertical.
  const Quat look = math::LookRotation(target->position() - t.position(), math::kUp);
  t.SetRotation(math::Lerp(t.rotation(), look, _rotationSpeed * 0.25f * time().deltaTime));
  t.SetEulerAngles(Vec3(0, t.eulerAngles().y, 0));
}

Routine AbilityBulletAttack::TimeWaterBall(float time) {
  co_await Wait(time);
  if (GameObject* sphere = _sphere.get()) sphere->SetActive(false);
  if (AbilityAnimate* animate = GetAbility<AbilityAnimate>()) animate->ChangeAnimState(animate->Attack);
}

float AbilityBulletAttack::ChargeProgress() const {
  if (!ThrowPending()) return 0;
  if (_timeCDAI <= 0) return 1;
  return std::clamp(static_cast<float>((time().time - _chargeStart) / _timeCDAI), 0.0f, 1.0f);
}

void AbilityBulletAttack::CreateBullet() {
  _throwPending = false;
  waterBall = Ref<Bullet>(GetABullet());
  if (!currentTarget) {
    // The target left or died during the charge: the ball goes straight back, or a hundred such
    // throws would empty the pool for the rest of the run.
    if (Bullet* ball = waterBall.get())
      if (ObjectPool::Gun::BulletObjectPoolOptimized* pool = ball->objectPool.get())
        pool->ConfigureDeactivatedBullet(*ball);
    return;
  }
  if (!waterBall) return;
  ThrowWaterBall(currentTarget->transform(), _damage);
}

Bullet* AbilityBulletAttack::GetABullet() {
  World* w = world();
  ObjectPool::Gun::BulletObjectPoolOptimized* pool =
      w ? ObjectPool::Gun::BulletObjectPoolOptimized::Instance(*w) : nullptr;
  return pool ? pool->GetBullet() : nullptr;
}

void AbilityBulletAttack::ThrowWaterBall(Transform& target, float damage) {
  Bullet* ball = waterBall.get();
  GameObject* point = _creationPoint.get();
  if (!ball) return;
  ball->gameObject().SetActive(true);
  const Vec3 from = point ? point->transform().position() : transform().position();
  ball->transform().SetPosition(from);
  ball->transform().SetRotation(math::LookRotation(target.position() - from, math::kUp));
  _lastThrowTarget = target.position();
  ball->Throw(target, damage);
  SoundCues::Play(gameObject(), "WaterThrow");
}

void AbilityBulletAttack::Fields(FieldVisitor& v) {
  Ability<Character>::Fields(v);
  v("_layerEnemy", _layerEnemy);
  v("_layerAIEnemy", _layerAIEnemy);
  v("_update", _update);
  v("_visual", _visual);
  v("_creationPoint", _creationPoint);
  v("_sphere", _sphere);
  v("_timeCDAI", _timeCDAI);
  v("_damage", _damage);
  v("_rotationSpeed", _rotationSpeed);
  v("_range", _range);
  v("waterBall", waterBall);
  v("isCD", isCD);
  v("_transformTarget", _transformTarget);
  v("currentTarget", currentTarget);
  v("_haveTarget", _haveTarget);
}

}  // namespace game
