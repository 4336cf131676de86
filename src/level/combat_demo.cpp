/*
 * Each round of the routine looks up the manager, player and health afresh, asks NearestEnemy for
 * a target and sets the player beside it. No pointer is kept across a wait, so a level reloaded
 * meanwhile is simply picked up next round.
 */
#include "level/combat_demo.h"

#include <limits>

#include "combat/ability_attack_melee.h"
#include "combat/ability_health.h"
#include "combat/character.h"
#include "level/level.h"
#include "level/level_manager.h"

namespace game {

Routine CombatDemo::Run() {
  co_await NextFrame();  // the level manager loads its level at its start
  // Loading a level sets StartLevel to false, so a value set before the load would be lost.
  if (LevelManager* manager = LevelManager::Instance.get()) manager->StartLevel = true;
  co_await Wait(firstJump);
  for (;;) {
    LevelManager* manager = LevelManager::Instance.get();
    Character* player = manager ? manager->Player.get() : nullptr;
    AbilityHealth* health = player ? player->GetAbility<AbilityHealth>() : nullptr;
    if (health && health->HP() > 0) {
      const Vec3 from = player->transform().position();
      if (Character* enemy = NearestEnemy(from)) {
        const Vec3 at = enemy->transform().position();
        Vec3 away = from - at;
        away.y = 0;
        // A player right on or above the enemy gives no direction to normalize, so -Z stands in.
        // Enemy at x 0, player at x 4, standOff 1.6: the player lands at x 1.6.
        away = glm::length(away) > 1e-3f ? math::Normalized(away) : Vec3(0, 0, -1);
        player->transform().SetPosition(at + away * standOff);
        if (AbilityAttackMelee* melee = player->GetAbility<AbilityAttackMelee>()) melee->isCD = false;
      }
    }
    co_await Wait(interval);
  }
}

Character* CombatDemo::NearestEnemy(Vec3 from) const {
  LevelManager* manager = LevelManager::Instance.get();
  Level* level = manager ? manager->_levelHandler.get() : nullptr;
  Transform* enemies = level ? level->EnemyParent.get() : nullptr;
  if (!enemies) return nullptr;
  Character* best = nullptr;
  float bestDistance = std::numeric_limits<float>::infinity();
  for (int i = 0; i < enemies->childCount(); ++i) {
    Character* c = enemies->GetChild(i).gameObject().GetComponent<Character>();
    // Dead enemies stay children of EnemyParent, only deactivated.
    if (!c || !c->gameObject().activeInHierarchy()) continue;
    const float d = math::Distance(from, c->transform().position());
    if (d < bestDistance) {
      bestDistance = d;
      best = c;
    }
  }
  return best;
}

}  // namespace game
