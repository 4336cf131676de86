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

// What opening the game's store came to.
enum class GamePrefsStatus {
  Saving,          // the store writes to prefs.db
  NotSaving,       // the store keeps this run's changes in memory only (logged): a folder or file
                   // that cannot be written, or no folder at all
  InUseElsewhere,  // another game holds the data folder; no store was opened
};

// Takes the data folder's lock, then opens prefs.db in the resolved data folder and installs it as
// the game's store (at start). When another game holds the folder, nothing in it is touched and no
// store is installed: the caller tells the player and ends the run.
GamePrefsStatus OpenGamePrefs(std::string_view dataDirOption);
// Commits every pending write, then closes and uninstalls the game's store and releases the data
// folder (at quit). Returns false when some writes could not be stored (logged). Does nothing when
// no store is open.
bool CloseGamePrefs();

}  // namespace game
