#pragma once
// Registers the rendering component types with the content loader ("Camera", "MeshFilter",
// "MeshRenderer", "Light", "LineRenderer"); the UI's register from platform/ui/ui_types.h.

namespace game {
// Once per process; later calls do nothing.
void RegisterRenderTypes();
}  // namespace game
