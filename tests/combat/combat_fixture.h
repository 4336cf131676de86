#pragma once
// A headless field for the combat tests: an in-memory preference store, a level manager that loads
// nothing by itself (its level root is made here), and builders for small characters, pools and
// effects made in code.

#include <functional>
#include <memory>
#include <string>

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
#include "combat/ragdoll.h"
#include "level/level.h"
#include "level/level_manager.h"
#include "platform/anim/animator.h"
#include "platform/anim/skinned_mesh_renderer.h"
#include "platform/core/project_settings.h"
#include "platform/particles/particle_system.h"
#include "platform/physics/physics.h"
#include "platform/prefs/prefs.h"
#include "support/test_world.h"
#include "teleport/teleport_ability.h"

namespace game::test {

inline int LayerOf(const char* name) { return *ProjectSettings::Get().LayerIndex(name); }

enum class Side { Player, Enemy, Neutral };

class CombatField {
 public:
  CombatField() { MakeLevel(); }

  void Step(int n = 1, float seconds = TestWorld::kFrame) { tw.Step(n, seconds); }
  void StepSeconds(float seconds) { tw.StepSeconds(seconds); }

  // A character with health (`hp`) and a capsule on its side's layer; the player also carries a
  // switched-off teleport, which is what marks it as the player. `more` adds abilities before the
  // unit collects them. Enemies go under the level's enemy parent unless `parent` says otherwise.
  Character& MakeCharacter(const std::string& name, Vec3 at, Side side, float hp = 100,
                           const std::function<void(GameObject&)>& more = {}, Transform* parent = nullptr) {
    if (!parent && side == Side::Enemy) parent = enemies;
    GameObject& o = world.CreateGameObject(name, parent);
    o.SetActive(false);  // the unit collects its abilities when it is first activated
    o.transform().SetPosition(at);
    o.SetLayer(LayerOf(side == Side::Enemy ? "Enemy" : side == Side::Player ? "Player" : "Default"));
    if (side == Side::Enemy) o.SetTag("Enemy");
    auto& body = o.AddComponent<Rigidbody>();
    body.isKinematic = true;
    body.useGravity = false;
    auto& capsule = o.AddComponent<CapsuleCollider>();
    capsule.center = {0, 0.9f, 0};
    capsule.radius = 0.35f;
    auto& character = o.AddComponent<Character>();
    o.AddComponent<AbilityHealth>()._maxHP = hp;
    if (side == Side::Player) o.AddComponent<TeleportAbility>().SetEnabled(false);
    if (more) more(o);
    o.SetActive(true);
    return character;
  }

  // A sword on `o` reaching `range` on `layer`, turning `o` itself.
  static AbilityAttackMelee& AddSword(GameObject& o, const char* layer, float range = 3, float damage = 10) {
    auto& melee = o.AddComponent<AbilityAttackMelee>();
    melee._layerEnemyAI = LayerSet::Of({layer});
    melee._update = true;
    melee._visual = &o;
    melee._creationPoint = &o;
    melee._range = range;
    melee._damage = damage;
    return melee;
  }

  // An animator with "Idle" and "Attack" states of clips without bones, and the animation abilities.
  AbilityAnimate& AddAnimation(GameObject& o) {
    auto& animator = o.AddComponent<Animator>();
    for (const char* state : {"Idle", "Attack"}) {
      AnimatorState s;
      s.name = state;
      s.clip = AssetRef<AnimationClip>(&clip, "TestClip");
      animator.states.push_back(s);
    }
    o.AddComponent<AbilityAttackAnimation>();
    auto& animate = o.AddComponent<AbilityAnimate>();
    animate.animator = &animator;
    return animate;
  }

  // A ragdoll body template with a skinned mesh, turned a quarter about the vertical.
  game::Ragdoll& RagdollTemplate() {
    if (!_ragdoll) {
      _ragdoll = GameObject::CreateDetached("Body");
      _ragdoll->transform().SetEulerAngles({0, 90, 0});
      auto& mesh = _ragdoll->AddComponent<SkinnedMeshRenderer>();
      mesh.sharedMesh = AssetRef<Mesh>(&templateMesh, "TemplateMesh");
      _ragdoll->AddComponent<game::Ragdoll>().Mesh = &mesh;
    }
    return *_ragdoll->GetComponent<game::Ragdoll>();
  }

  // A particle effect that bursts once and is over within 0.3 game seconds, with a HitEffect.
  static std::unique_ptr<GameObject> EffectTemplate(bool onlyDeactivate, bool particles = true) {
    auto t = GameObject::CreateDetached("Effect");
    if (particles) {
      auto& ps = t->AddComponent<ParticleSystem>();
      ps.duration = 0.1f;
      ps.looping = false;
      ps.rateOverTime = 0;
      ps.startLifetime = {0.2f, 0.2f};
      ps.bursts.push_back({0, 5});
    }
    t->AddComponent<HitEffect>().OnlyDeactivate = onlyDeactivate;
    return t;
  }

  // A water-ball template: a trigger sphere on a kinematic body, flying its path in 1 / speed s.
  static std::unique_ptr<GameObject> BallTemplate(float speed = 1) {
    auto t = GameObject::CreateDetached("Ball");
    t->SetLayer(LayerOf("Bullet"));
    auto& body = t->AddComponent<Rigidbody>();
    body.isKinematic = true;
    body.useGravity = false;
    auto& sphere = t->AddComponent<SphereCollider>();
    sphere.radius = 0.2f;
    sphere.isTrigger = true;
    auto& bullet = t->AddComponent<Bullet>();
    bullet._Speed = speed;
    bullet._SpeedCurve = AnimationCurve::Linear(0, 0, 1, 1);
    return t;
  }

  // A pool object with component P whose template member `member` is set to `original`.
  template <class P, class T>
  P& MakePool(const char* name, Ref<T> P::*member, T& original) {
    GameObject& o = world.CreateGameObject(name);
    o.SetActive(false);
    auto& pool = o.AddComponent<P>();
    pool.*member = Ref<T>(&original);
    o.SetActive(true);
    return pool;
  }

  std::unique_ptr<PrefStore> store = PrefStore::OpenInMemory();
  PrefsInstallScope scope{*store};
  TestWorld tw;
  World& world = tw.world;
  LevelManager* manager = nullptr;
  Level* level = nullptr;
  Transform* enemies = nullptr;
  GameObject* instancePool = nullptr;
  AnimationClip clip;  // one second, no bones, no events
  Mesh templateMesh, skinMesh;

 private:
  void MakeLevel() {
    GameObject& m = world.CreateGameObject("LevelManager");
    m.SetActive(false);
    manager = &m.AddComponent<LevelManager>();
    manager->SetEnabled(false);  // registers itself, but loads no level of its own
    instancePool = &world.CreateGameObject("InstancePool");
    manager->InstancePool = instancePool;
    m.SetActive(true);
    GameObject& root = world.CreateGameObject("Level");
    level = &root.AddComponent<Level>();
    enemies = &root.CreateChild("EnemyParent").transform();
    level->EnemyParent = enemies;
    manager->_levelHandler = level;
    manager->StartLevel = true;
  }

  std::unique_ptr<GameObject> _ragdoll;
};

}  // namespace game::test
