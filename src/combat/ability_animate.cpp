#include "combat/ability_animate.h"

#include "combat/character.h"
#include "combat/enemy_ragdool_pool.h"
#include "combat/ragdoll.h"
#include "framework/level_events.h"
#include "platform/anim/animator.h"
#include "platform/anim/ragdoll_body.h"
#include "platform/scene/instance_pool.h"

namespace game {

void AbilityAnimate::InitRagdool() {
  World* w = world();
  if (!w || !Unit()->gameObject().CompareTag("Enemy")) return;
  ObjectPool::Gun::EnemyRagdoolPool* pool = ObjectPool::Gun::EnemyRagdoolPool::Instance(*w);
  ragdool = Ref<Character>(pool ? pool->GetCharacter() : nullptr);
}

void AbilityAnimate::ChangeAnimState(const std::string& newState) {
  // Down the chain of spares until one has no live spare, no animation ability, or is in the state
  // already (which also ends a chain that loops back on itself).
  for (AbilityAnimate* a = this; a != nullptr;) {
    if (a->_currState == newState) return;
    Animator* controller = a->animator.get();
    if (!controller) return;
    controller->Play(newState);
    a->_currState = newState;
    Character* spare = a->ragdool.get();
    a = spare ? spare->GetAbility<AbilityAnimate>() : nullptr;
  }
}

void AbilityAnimate::EnableRagdool() {
  Character& self = *Unit();
  game::Ragdoll* original = self.Ragdoll.get();
  World* w = world();
  if (!original || !w) return;
  LevelEvents* level = LevelEvents::Instance.get();
  Transform* parent = level ? level->LevelParent() : nullptr;
  GameObject& body = w->GetService<InstancePool>().Spawn(original->gameObject(), parent);
  body.transform().SetPositionAndRotation(self.transform().position(), self.transform().rotation());
  // The body takes the enemy's last pose, so it falls from where it stood rather than from a
  // rest pose.
  if (RagdollBody* physics = body.GetComponent<RagdollBody>()) physics->CopyPose(self.transform());
}

void AbilityAnimate::Fields(FieldVisitor& v) {
  Ability<Character>::Fields(v);
  v("animator", animator);
  v("Attack", Attack);
  v("Idle", Idle);
  v("ragdool", ragdool);
}

}  // namespace game
