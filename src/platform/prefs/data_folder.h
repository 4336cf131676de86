#pragma once
// Where the game keeps its files (prefs.db), and opening and closing the store for the game.

#include <filesystem>
#include <functional>
#include <string_view>

namespace game {

// The environment variable that names the data folder when no --data-dir is given.
inline constexpr const char* kDataDirEnv = "TELEPORT_BLADE_DATA_DIR";
// The folder name under the user's data home.
inline constexpr const char* kGameFolderName = "teleport-blade";

// The data folder: `dataDirOption` (the --data-dir value) when not empty, else $TELEPORT_BLADE_DATA_DIR,
// else $XDG_DATA_HOME/teleport-blade (an absolute XDG_DATA_HOME only), else
// ~/.local/share/teleport-blade. `getEnv` reads the environment (tests pass their own).
std::filesystem::path ResolveDataFolder(std::string_view dataDirOption,
                                        const std::function<const char*(const char*)>& getEnv = {});

// Opens prefs.db in the resolved data folder and installs it as the game's store (at start).
// Returns false when the store keeps values in memory only (the error is logged).
bool OpenGamePrefs(std::string_view dataDirOption);
// Commits every pending write, then closes and uninstalls the game's store (at quit). Returns
// false when some writes could not be stored (logged). Does nothing when no store is open.
bool CloseGamePrefs();

}  // namespace game
