#pragma once
// AbilityBulletAttack: the water-ball attack. Once the level has started it finds the nearest target
// in reach every frame and eases its visual toward it; with the cooldown clear it charges (charge
// object shown), then plays the attack animation, whose throw event throws a ball from the pool and
// whose end event clears the cooldown.

#include <vector>

#include "framework/ability.h"
#include "platform/core/layer_set.h"
#include "platform/scene/routine.h"
#include "platform/scene/transform.h"

namespace game {

class Bullet;
class Character;
class Collider;

class AbilityBulletAttack : public Ability<Character> {
 public:
  void Initialize() override { Ability<Character>::Initialize(); }
  void Update() override;
  // The charge: hides the charge object after `time` game seconds and plays the attack state.
  Routine TimeWaterBall(float time);
  // The throw event: a ball from the pool flies at the current target.
  void CreateBullet();
  void OffCD() { isCD = false; }
  // A ball from the water-ball pool, or null.
  Bullet* GetABullet();
  // Places waterBall at the creation point, faces it at `target` and throws it.
  void ThrowWaterBall(Transform& target, float damage);
  bool WaterBallCreated() const { return static_cast<bool>(waterBall); }
  // From the start of a charge until its throw event (or the end of the attack without one): what
  // a telegraph shows.
  bool ThrowPending() const { return _throwPending && isCD; }
  // How full the charge is: 0 when it starts, 1 once the attack animation plays.
  float ChargeProgress() const;
  // Where the last ball was thrown at: its target's position at the throw.
  Vec3 lastThrowTarget() const { return _lastThrowTarget; }
  void FindTarget();
  void RotateWeapon();
  void Fields(FieldVisitor& v) override;

  LayerSet _layerEnemy;             // layers of the diagnostic ray
  LayerSet _layerAIEnemy;           // layers searched for targets
  bool _update = false;             // the per-frame step runs only when set
  Ref<GameObject> _visual;          // turned toward the target
  Ref<GameObject> _creationPoint;   // where balls start
  Ref<GameObject> _sphere;          // shown while charging
  float _timeCDAI = 1.6f;           // charge time, game seconds
  float _damage = 10;               // carried by each ball
  float _rotationSpeed = 2;         // turn rate factor
  float _range = 20;                // search radius, world units
  Ref<Bullet> waterBall;            // the ball last taken from the pool
  bool isCD = false;                // set when a charge starts, cleared by the end event
  Ref<Transform> _transformTarget;  // the last target found
  Ref<GameObject> currentTarget;    // the target found this frame; the ball is thrown at it
  bool _haveTarget = false;

 private:
  std::vector<Ref<Collider>> _overlaps;  // reused query buffer
  bool _throwPending = false;
  double _chargeStart = 0;  // game seconds
  Vec3 _lastThrowTarget{0, 0, 0};
};

}  // namespace game
