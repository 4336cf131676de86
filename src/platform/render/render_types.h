#pragma once
// Registers the rendering and UI component types with the content loader ("Camera", "MeshFilter",
// "MeshRenderer", "Light", "LineRenderer", "Canvas", "UiRect", "Image", "Text", "Button").

namespace game {
void RegisterRenderTypes();
}  // namespace game
