#pragma once
// IPassiveAbility: an ability driven by the passive system, which calls PassiveAct() once per
// frame while the ability is active.

#include "framework/i_ability_base.h"

namespace game {

class IPassiveAbility : public virtual IAbilityBase {
 public:
  virtual void PassiveAct() = 0;
};

}  // namespace game
