/*
 * Binds the store's component classes to their type names and adds the upgrade asset kind to the
 * shared asset registry.
 */
#include "store/store_types.h"

#include "combat/character.h"
#include "platform/assets/assets.h"
#include "platform/scene/component_type_impl.h"
#include "save/player_save.h"
#include "save/store_save.h"
#include "store/ability_upgrade.h"
#include "store/ability_visual.h"
#include "store/buy_button.h"
#include "store/icon_baker.h"
#include "store/shop_button.h"
#include "store/store_cell.h"
#include "store/store_exit_button.h"
#include "store/store_logic.h"
#include "store/store_section.h"
#include "store/upgrade.h"

namespace game {

void RegisterStoreTypes() {
  // Each string is written out separately from its class, so renaming a class leaves the
  // registered name unchanged.
  ComponentTypes::Register<AbilityUpgrade>("AbilityUpgrade");
  ComponentTypes::Register<AbilityVisual>("AbilityVisual");
  ComponentTypes::Register<StoreLogic>("StoreLogic");
  ComponentTypes::Register<StoreSection>("StoreSection");
  ComponentTypes::Register<StoreCell>("StoreCell");
  ComponentTypes::Register<BuyButton>("BuyButton");
  ComponentTypes::Register<ShopButton>("ShopButton");
  ComponentTypes::Register<StoreExitButton>("StoreExitButton");
  ComponentTypes::Register<IconBaker>("IconBaker");
  // Unlike the component types, this goes to the Assets instance, which receives LoadUpgrade as
  // the loader for upgrade files.
  RegisterUpgradeAssetKind(Assets::Get());
}

}  // namespace game
