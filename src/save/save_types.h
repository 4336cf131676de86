#pragma once
// Registers the save module's component types with the content loader.

namespace game {

// "SavePrefs", "SaveManager", "PlayerSave" and "StoreSave"; call once at start, before content is loaded.
void RegisterSaveTypes();

}  // namespace game
