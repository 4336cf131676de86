/*
 * Runs the sword as a cycle spread over several frames. Update refreshes the target, turns the
 * weapon, and sets isCD as it requests the attack animation. The strike and the release come later
 * through AttackMelee and TimeCD, called from outside Update. Nothing in this code but TimeCD
 * clears isCD, so no new swing starts until that routine has run.
 */
#include "combat/ability_attack_melee.h"

#include "combat/ability_animate.h"
#include "combat/ability_health.h"
#include "combat/character.h"
#include "combat/combat_targets.h"
#include "combat/hit_object_pool.h"
#include "framework/level_events.h"
#include "platform/audio/sound_cues.h"
#include "platform/physics/collider.h"
#include "platform/scene/instance_pool.h"

namespace game {

void AbilityAttackMelee::Update() {
  if (!_update) return;
  // Searching and turning go on during the cooldown, so the strike uses the latest target found
  // rather than the one that started the swing.
  FindTarget();
  RotateWeapon();
  if (isCD || !_haveTarget) return;
  Log::Info("Attack", this);
  isCD = true;
  SoundCues::Play(gameObject(), "SwordSwing");
  Log::Info("CD: true", this);
  // A repeated request for the attack state does not restart its animation.
  if (AbilityAnimate* animate = GetAbility<AbilityAnimate>()) animate->ChangeAnimState(animate->Attack);
}

void AbilityAttackMelee::FindTarget() {
  TakeTarget(FindNearestCollider(*this, transform().position(), _range, _layerEnemyAI, _overlaps), currentTarget,
             _transformTarget, _haveTarget);
}

void AbilityAttackMelee::RotateWeapon() {
  GameObject* visual = _visual.get();
  Transform* target = _transformTarget.get();
  // currentTarget is this frame's find, while _transformTarget may be an older one; testing both
  // keeps the weapon from following a target no longer found.
  if (!currentTarget || !visual || !target) return;
  Transform& t = visual->transform();
  // Snaps at once, then keeps only the turn about the vertical axis.
  t.SetRotation(math::LookRotation(target->position() - t.position(), math::kUp));
  t.SetEulerAngles(Vec3(0, t.eulerAngles().y, 0));
}

void AbilityAttackMelee::AttackMelee() {
  // Reach is not tested again here: a target that stepped out of range after the swing began is
  // still hit while its object lives.
  Transform* target = _transformTarget.get();
  Character* character = target ? target->gameObject().GetComponent<Character>() : nullptr;
  if (!character) return;
  SoundCues::Play(gameObject(), "SwordHit");
  // Damage comes before the effect, so the early returns below lose only the visual.
  if (AbilityHealth* health = character->GetAbility<AbilityHealth>()) health->GiveDamage(_damage);
  World* w = world();
  if (!w) return;
  ObjectPool::Gun::HitObjectPool* pool = ObjectPool::Gun::HitObjectPool::Instance(*w);
  if (!pool || !pool->vfxTemplate) return;
  LevelEvents* level = LevelEvents::Instance.get();
  Transform* parent = level ? level->LevelParent() : nullptr;
  GameObject& effect = w->GetService<InstancePool>().Spawn(pool->vfxTemplate->gameObject(), parent);
  // Without a creation point the effect stays where Spawn put it.
  if (GameObject* point = _creationPoint.get()) effect.transform().SetPosition(point->transform().position());
  effect.SetActive(true);
}

// Resets the recorded state along with the flag, since ChangeAnimState returns early when the
// state is unchanged: a second "Attack" after "Attack" would play nothing.
Routine AbilityAttackMelee::TimeCD(float time) {
  co_await Wait(time);
  isCD = false;
  // Recorded without playing, so that the next attack request switches to the attack again.
  if (AbilityAnimate* animate = GetAbility<AbilityAnimate>()) animate->_currState = animate->Idle;
  Log::Info("CD: false", this);
}

void AbilityAttackMelee::OffCD() { StartRoutine(TimeCD(0.01f)); }

// Asks the pool for an effect through GetVFX, whereas AttackMelee spawns from the pool's template.
HitEffect* AbilityAttackMelee::GetVFXHit() {
  World* w = world();
  ObjectPool::Gun::HitObjectPool* pool = w ? ObjectPool::Gun::HitObjectPool::Instance(*w) : nullptr;
  return pool ? pool->GetVFX() : nullptr;
}

// Holds only until RotateWeapon next has a target to turn to.
void AbilityAttackMelee::Face(Quat rotation) {
  if (GameObject* visual = _visual.get()) visual->transform().SetRotation(rotation);
}

void AbilityAttackMelee::Fields(FieldVisitor& v) {
  Ability<Character>::Fields(v);
  v("_layerEnemyAI", _layerEnemyAI);
  v("_update", _update);
  v("_visual", _visual);
  v("_creationPoint", _creationPoint);
  v("_damage", _damage);
  v("_range", _range);
  v("isCD", isCD);
  v("currentTarget", currentTarget);
  v("_transformTarget", _transformTarget);
  v("_haveTarget", _haveTarget);
}

}  // namespace game
