#pragma once
// Registers the effect module's component types with the content loader.

namespace game {

// The hurt flash, the effect behaviours and the screenshot tool; call once at start, before content
// is loaded.
void RegisterFxTypes();

}  // namespace game
