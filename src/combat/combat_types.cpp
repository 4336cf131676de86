/*
 * Makes the combat components known by name and sets limits for some of their number fields. Types
 * are registered first, then the ranges, which are tied to a component and a field by text alone.
 * Both strings therefore have to stay in step with the registered name and the name the component
 * passes to its visitor in Fields.
 */
#include "combat/combat_types.h"

#include "combat/ability_animate.h"
#include "combat/ability_attack_animation.h"
#include "combat/ability_attack_melee.h"
#include "combat/ability_bullet_attack.h"
#include "combat/ability_health.h"
#include "combat/bullet.h"
#include "combat/bullet_object_pool_optimized.h"
#include "combat/character.h"
#include "combat/enemy_ragdool_pool.h"
#include "combat/hit_effect.h"
#include "combat/hit_object_pool.h"
#include "combat/moving_obstacle.h"
#include "combat/obstacle.h"
#include "combat/ragdoll.h"
#include "combat/throw_telegraph.h"
#include "platform/assets/field_ranges.h"
#include "platform/scene/component_type_impl.h"

namespace game {

void RegisterCombatTypes() {
  ComponentTypes::Register<Character>("Character");
  ComponentTypes::Register<AbilityHealth>("AbilityHealth");
  ComponentTypes::Register<AbilityAttackMelee>("AbilityAttackMelee");
  ComponentTypes::Register<AbilityAnimate>("AbilityAnimate");
  ComponentTypes::Register<AbilityAttackAnimation>("AbilityAttackAnimation");
  ComponentTypes::Register<AbilityBulletAttack>("AbilityBulletAttack");
  ComponentTypes::Register<ThrowTelegraph>("ThrowTelegraph");
  ComponentTypes::Register<Ragdoll>("Ragdoll");
  ComponentTypes::Register<Bullet>("Bullet");
  ComponentTypes::Register<HitEffect>("HitEffect");
  ComponentTypes::Register<Obstacle>("Obstacle");
  ComponentTypes::Register<MovingObstacle>("MovingObstacle");
  // The pools are registered without their namespace, so a class of the same name elsewhere would
  // need another string.
  ComponentTypes::Register<ObjectPool::Gun::BulletObjectPoolOptimized>("BulletObjectPoolOptimized");
  ComponentTypes::Register<ObjectPool::Gun::EnemyRagdoolPool>("EnemyRagdoolPool");
  ComponentTypes::Register<ObjectPool::Gun::HitObjectPool>("HitObjectPool");
  const auto distance = NumberRange::AtLeast(0, kMaxContentDistance);
  const auto speed = NumberRange::AtLeast(0, kMaxContentSpeed);
  FieldRanges::Register("AbilityAttackMelee", "_range", distance);
  FieldRanges::Register("AbilityBulletAttack", "_range", distance);
  FieldRanges::Register("AbilityBulletAttack", "_timeCDAI", NumberRange::AtLeast(0, kMaxContentSeconds));
  FieldRanges::Register("AbilityBulletAttack", "_rotationSpeed", speed);
  // The floor of 0 matters here: a negative value would drive flight progress down from 0, and it
  // would never reach 1. This range object is shared with the rotation and obstacle speeds, so
  // changing it moves all three limits.
  FieldRanges::Register("Bullet", "_Speed", speed);
  FieldRanges::Register("MovingObstacle", "Speed", speed);
}

}  // namespace game
