#include "level/coin_bank_fx.h"

#include "platform/scene/instance_pool.h"
#include "platform/scene/world.h"

namespace game {

void CoinBankFx::OnDestroy() {
  if (_quitting || !fxBanked) return;
  // A coin destroyed with its level (a reload, a restart) was never banked.
  for (const GameObject* o = gameObject().parent(); o; o = o->parent())
    if (o->destroyPending()) return;
  GameObject& fx = world()->GetService<InstancePool>().Spawn(*fxBanked);
  fx.transform().SetPositionAndRotation(transform().position() + offset, math::Identity());
}

}  // namespace game
