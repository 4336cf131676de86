#pragma once
// Registration of every component type with the content loader.

namespace game {
// Registers the host's and the game's component types by name (once per process).
void RegisterAllTypes();
}  // namespace game
