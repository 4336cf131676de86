#pragma once

namespace game {

// Registers the combat components with the content loader under their class names.
void RegisterCombatTypes();

}  // namespace game
