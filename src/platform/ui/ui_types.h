#pragma once
// Registers the UI component types with the content loader ("Canvas", "UiRect", "Image", "Text",
// "Button").

namespace game {

// Once per process; later calls do nothing.
void RegisterUiTypes();

}  // namespace game
