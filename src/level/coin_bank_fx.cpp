#include "level/coin_bank_fx.h"

#include "platform/scene/instance_pool.h"
#include "platform/scene/world.h"
#include "teleport/money.h"

namespace game {

void CoinBankFx::OnDestroy() {
  if (_quitting || !fxBanked) return;
  const Money* coin = gameObject().GetComponent<Money>();
  if (!coin || !coin->banked) return;
  // The effect has no parent: one for a coin banked in the frame its level goes would play over
  // the next level.
  for (const GameObject* o = gameObject().parent(); o; o = o->parent())
    if (o->destroyPending()) return;
  GameObject& fx = world()->GetService<InstancePool>().Spawn(*fxBanked);
  fx.transform().SetPositionAndRotation(transform().position() + offset, math::Identity());
}

}  // namespace game
