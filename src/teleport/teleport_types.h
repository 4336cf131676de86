#pragma once
// Registration of the teleport's component types.

namespace game {
// Registers them with the content loader by their class names (once per process).
void RegisterTeleportTypes();
}  // namespace game
