#pragma once
// Bullet: a thrown water ball. It flies straight from where it was thrown toward a point 10 units
// beyond its target, paced by a curve; the first character it touches takes its damage. Whether it
// hits or ends its flight, it goes back to its pool and leaves a hit effect where it stopped.

#include "platform/anim/animation_curve.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/transform.h"

namespace game {

class HitEffect;
namespace ObjectPool::Gun {
class BulletObjectPoolOptimized;
}

class Bullet : public Behaviour {
 public:
  Bullet() = default;
  // A copy keeps the flight settings; the pool that makes it sets its links.
  Bullet(const Bullet& other) : Behaviour(other), _SpeedCurve(other._SpeedCurve), _Speed(other._Speed) {}

  // Starts a flight toward a point beyond `targetPoint`, carrying `damage`.
  void Throw(Transform& targetPoint, float damage);
  // The flight toward `end`; Throw starts it.
  Routine Routine_Throw(Vec3 end);
  // A hit effect from the hit pool, or null.
  HitEffect* GetVFXHit();
  void OnTriggerEnter(Collider& other) override;
  void Fields(FieldVisitor& v) override;

  AnimationCurve _SpeedCurve;  // flight progress (0..1) -> fraction of the way to the end point
  float _Speed = 0;            // flight progress per game second
  Ref<Bullet> next;            // free-list link
  Ref<ObjectPool::Gun::BulletObjectPoolOptimized> objectPool;  // the pool that made it
  Ref<Transform> _targetPoint;                                 // the target of the current throw
  float _damage = 0;                                           // the damage of the current throw

 private:
  // Back to the pool, off, and a hit effect where the ball stopped.
  void Finish();
  void ShowHitEffect();
};

}  // namespace game
