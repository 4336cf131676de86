#pragma once
// Registers the save module's component types with the content loader.

namespace game {

// "SavePrefs" and "SaveManager"; call once at start, before content is loaded.
void RegisterSaveTypes();

}  // namespace game
