/*
 * Ties four component classes to name strings; a renamed class must keep its string, or content
 * using that name no longer finds it.
 */
#include "save/save_types.h"

#include "platform/scene/component_type_impl.h"
#include "save/player_save.h"
#include "save/save_manager.h"
#include "save/save_prefs.h"
#include "save/store_save.h"

namespace game {

void RegisterSaveTypes() {
  ComponentTypes::Register<SavePrefs>("SavePrefs");
  ComponentTypes::Register<SaveManager>("SaveManager");
  ComponentTypes::Register<PlayerSave>("PlayerSave");
  ComponentTypes::Register<StoreSave>("StoreSave");
}

}  // namespace game
