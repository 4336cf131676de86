#pragma once
// Registers the store module's component types and the upgrade asset kind.

namespace game {

// AbilityUpgrade, AbilityVisual, the store screen's behaviours, and the "upgrade" kind; call once
// at start, before content is loaded.
void RegisterStoreTypes();

}  // namespace game
