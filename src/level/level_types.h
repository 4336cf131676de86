#pragma once
// Registration of the level flow's, the screens' and the cameras' component types.

namespace game {
// Registers them with the content loader by their class names (once per process).
void RegisterLevelTypes();
}  // namespace game
