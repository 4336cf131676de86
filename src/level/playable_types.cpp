/*
 * Enters three behaviours into the component type registry, each under a string that matches its
 * class name.
 */
#include "level/playable_types.h"

#include "level/coin_bank_fx.h"
#include "level/pause_ui.h"
#include "level/tutor_finger.h"
#include "platform/scene/component_type_impl.h"

namespace game {

void RegisterPlayableTypes() {
  ComponentTypes::Register<CoinBankFx>("CoinBankFx");
  ComponentTypes::Register<PauseUi>("PauseUi");
  ComponentTypes::Register<TutorFinger>("TutorFinger");
}

}  // namespace game
