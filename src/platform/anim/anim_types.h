#pragma once
// Registers the animation component types with the content loader ("Animator",
// "SkinnedMeshRenderer"). Call once at start, before content loads.

namespace game {
void RegisterAnimTypes();
}  // namespace game
