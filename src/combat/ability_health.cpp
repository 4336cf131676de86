#include "combat/ability_health.h"

#include "combat/ability_animate.h"
#include "combat/ability_attack_melee.h"
#include "combat/character.h"
#include "combat/i_body_skin.h"
#include "combat/i_player_ability.h"
#include "combat/ragdoll.h"
#include "framework/game_settings.h"
#include "framework/level_events.h"
#include "platform/anim/skinned_mesh_renderer.h"
#include "platform/audio/sound_cues.h"
#include "platform/scene/instance_pool.h"

namespace game {

void AbilityHealth::Initialize() {
  Ability<Character>::Initialize();
  _HP = _maxHP;
}

void AbilityHealth::GiveDamage(float damage) {
  if (_HP == 0) return;  // dead: hits change nothing
  _HP -= damage;
  if (IHurtFlash* flash = ColorChanger.get()) flash->colorChange();
  if (_HP > 0) {
    const bool player = GetAbility<IPlayerAbility>() != nullptr;
    SoundCues::Play(Unit()->gameObject(), player ? "PlayerHurt" : "EnemyHurt");
    if (player) GameSettings::Buzz(35);  // a hit taken is felt, a hit given is only heard
    return;
  }
  _HP = 0;
  // An enemy carries the tag, the player the teleport; exactly one of the two applies.
  if (Unit()->gameObject().CompareTag("Enemy")) EnemyDeath();
  if (GetAbility<IPlayerAbility>()) PlayerDeath();
}

void AbilityHealth::EnemyDeath() {
  // The kill is counted while the enemy still stands, so the count sees it as a child.
  if (LevelEvents* level = LevelEvents::Instance.get()) level->EnemyKilled();
  SoundCues::Play(Unit()->gameObject(), "EnemyDeath");
  GameSettings::Buzz(20);
  Unit()->gameObject().SetActive(false);
  if (AbilityAnimate* animate = GetAbility<AbilityAnimate>()) animate->EnableRagdool();
}

void AbilityHealth::PlayerDeath() {
  LevelEvents* level = LevelEvents::Instance.get();
  if (level) level->LoseLvl();
  if (GameObject* visual = Visual.get()) visual->SetActive(false);
  Character& self = *Unit();
  game::Ragdoll* original = self.Ragdoll.get();
  World* w = world();
  if (!original || !w) return;
  Transform* parent = level ? level->BodyParent() : nullptr;
  game::Ragdoll& body = w->GetService<InstancePool>().Spawn(*original, parent);
  // Without a hero skin equipped the body keeps its template's mesh; it is placed and kept all
  // the same, so the next revive still gives it back.
  if (IBodySkin* skin = GetAbility<IBodySkin>())
    if (AssetRef<Mesh> heroMesh = skin->BodyMesh())
      if (SkinnedMeshRenderer* mesh = body.Mesh.get()) {
        mesh->sharedMesh = heroMesh;
        mesh->BindBones(body.transform());
      }
  body.transform().SetPosition(self.transform().position());
  _ragdollHandler = Ref<GameObject>(&body.gameObject());
}

void AbilityHealth::Revive() {
  if (GameObject* visual = Visual.get()) visual->SetActive(true);
  _HP = _maxHP;
  if (AbilityAttackMelee* melee = GetAbility<AbilityAttackMelee>()) melee->StartRoutine(melee->TimeCD(0.01f));
  // The handle is kept: a later revive hands the same body back again, which the pool only
  // detaches and switches off.
  if (GameObject* body = _ragdollHandler.get())
    if (World* w = world()) w->GetService<InstancePool>().Despawn(*body);
}

void AbilityHealth::Fields(FieldVisitor& v) {
  Ability<Character>::Fields(v);
  v("_HP", _HP);
  v("_maxHP", _maxHP);
  v("Visual", Visual);
  v("_ragdollHandler", _ragdollHandler);
  v("ColorChanger", ColorChanger);
}

}  // namespace game
