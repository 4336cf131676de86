#pragma once
// Starting the game's content: where the assets folder is, loading it, loading a scene into a
// world, and the content check that CI runs (`game --check-content`).

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/assets/assets.h"

namespace game {

class World;

// The content folder: `overrideDir` when given (--assets DIR); else "assets" beside the executable
// when it holds a project.json; else the source tree's assets folder the build came from. Empty
// when none of them exists.
std::filesystem::path FindAssetsDir(const std::filesystem::path& executablePath, std::string_view overrideDir = {});

// Loads project.json and every asset under `dir` into `assets`; false when any error was found (each
// is logged; broken assets are left out and the rest is usable).
bool LoadContent(const std::filesystem::path& dir, Assets& assets = Assets::Get());

// Whether `name` names a scene of scenes/ ("demo") rather than a path ("scenes/demo.json",
// "../elsewhere"): what `--scene` and a replay's scene line may hold.
bool IsSceneName(std::string_view name);

// Loads scenes/<name>.json of the assets' folder into `world`: its objects are adopted as roots in
// file order (their Awake and OnEnable run), then the world is told the scene loaded. False, with
// nothing added and the errors logged, when the file is missing or has any error.
bool LoadScene(World& world, std::string_view name, Assets& assets = Assets::Get());

// The names of the scenes of the assets' folder (scenes/*.json without the extension), sorted.
std::vector<std::string> SceneNames(const Assets& assets = Assets::Get());

// The game's start: LoadScene of `sceneOverride`, or of the project's first scene when it is empty.
// False when that scene cannot load; the game then stops with exit code 1 (the error is logged, and
// for an override that names no scene, the list of the scenes there are).
bool LoadFirstScene(World& world, std::string_view sceneOverride = {}, Assets& assets = Assets::Get());

// Checks every content file under `dir`: loads every asset and builds every scene without running
// it, with the kinds registered on `assets`, decodes every texture file that a material or sprite
// names, and runs the folder checks modules registered (the game's: levels no player can win, as
// warnings). Prints each error line, then each warning line, to `out`, then a summary; returns 0
// when there was neither, 1 otherwise.
int CheckContent(const std::filesystem::path& dir, std::FILE* out = stderr, Assets& assets = Assets::Get());

}  // namespace game
