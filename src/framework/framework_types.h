#pragma once
// Registers the unit framework's component types with the content loader.

namespace game {
void RegisterFrameworkTypes();
}  // namespace game
