#include "fx/hurt_edge_flash.h"

#include <algorithm>

#include "combat/ability_health.h"
#include "combat/character.h"
#include "level/level.h"
#include "level/level_manager.h"

namespace game {
namespace {

// The flash rises over this share of its time, then fades.
constexpr float kRiseShare = 0.15f;

}  // namespace

void HurtEdgeFlash::Fields(FieldVisitor& v) {
  v("Edges", Edges);
  v("Seconds", Seconds);
}

void HurtEdgeFlash::Start() {
  _alphas.clear();
  for (const Ref<Image>& edge : Edges) _alphas.push_back(edge ? edge->color.a : 0.0f);
  Apply(0);
}

void HurtEdgeFlash::Flash() { _left = std::max(Seconds, 0.01f); }

void HurtEdgeFlash::LateUpdate() {
  const LevelManager* manager = LevelManager::Instance.get();
  Character* player = manager ? manager->Player.get() : nullptr;
  AbilityHealth* health = player ? player->GetAbility<AbilityHealth>() : nullptr;
  if (manager && manager->_levelHandler != _level) {
    // A new level (or the same one again): its first hit is still to come.
    _level = manager->_levelHandler;
    _hitInLevel = false;
    _lastHp = -1;
  }
  if (health) {
    const float hp = health->HP();
    if (_lastHp >= 0 && hp < _lastHp && !_hitInLevel) {
      _hitInLevel = true;
      Flash();
    }
    _lastHp = hp;
  }
  if (_left <= 0) return;
  // Real time: the flash plays at the same pace while the player aims in slowed time.
  _left -= time().unscaledDeltaTime;
  const float t = 1 - std::max(_left, 0.0f) / std::max(Seconds, 0.01f);
  Apply(t < kRiseShare ? t / kRiseShare : (1 - t) / (1 - kRiseShare));
}

void HurtEdgeFlash::Apply(float strength) {
  for (std::size_t i = 0; i < Edges.size() && i < _alphas.size(); ++i)
    if (Image* edge = Edges[i].get()) {
      edge->color.a = _alphas[i] * std::clamp(strength, 0.0f, 1.0f);
      if (edge->enabled() != (strength > 0)) edge->SetEnabled(strength > 0);
    }
}

}  // namespace game
