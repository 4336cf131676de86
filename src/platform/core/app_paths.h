#pragma once
// Where the application keeps its files: set once at start (from --data-dir or the user's data
// home) and read by the tools that write there (screenshots).

#include <filesystem>

namespace game {

// The application's data folder; the current folder until SetDataFolder is called.
const std::filesystem::path& DataFolder();
void SetDataFolder(std::filesystem::path folder);

}  // namespace game
