/*
 * Finds the assets folder, fills the registry from it and turns scene files into objects in a
 * world. Scenes are not registry assets: each is read when asked for and may refer to what the
 * registry holds, so content has to be loaded before a scene. The content check uses the same
 * loading steps without a world, adds checks of textures and of JSON files no kind reads, and
 * turns the collected errors and warnings into printed lines and an exit code.
 */
#include "platform/assets/content.h"

#include <fmt/format.h>

#include <algorithm>
#include <vector>

#include "platform/assets/content_checks.h"
#include "platform/assets/hierarchy_loader.h"
#include "platform/core/log.h"
#include "platform/core/project_settings.h"
#include "platform/render/image_codec.h"
#include "platform/render/material.h"
#include "platform/render/sprite.h"
#include "platform/scene/world.h"

namespace game {
namespace {

// An empty path is refused first, since joining it with the file name would test project.json in
// the current directory.
bool HasProject(const std::filesystem::path& dir) {
  std::error_code ec;
  return !dir.empty() && std::filesystem::is_regular_file(dir / "project.json", ec);
}

// Reads and builds scenes/<name>.json; nullopt when it is missing or broken.
std::optional<std::vector<std::unique_ptr<GameObject>>> BuildScene(std::string_view name, Assets& assets) {
  const std::string shown = "scenes/" + std::string(name) + ".json";
  // Checked before the name becomes part of a path, so only files directly in the scenes folder
  // can be named.
  if (!IsSceneName(name)) {
    assets.errors().Add(shown, "", fmt::format("\"{}\" is not the name of a scene (no folders, no .json)", name));
    return std::nullopt;
  }
  const std::filesystem::path path = assets.directory() / shown;
  std::error_code ec;
  // Looks at the entry itself without following a link. A link whose target is gone is therefore
  // not called missing but goes on to be read, and fails there with its own reason.
  if (std::filesystem::symlink_status(path, ec).type() == std::filesystem::file_type::not_found) {
    assets.errors().Add(shown, "", fmt::format("missing: no scene named \"{}\"", name));
    return std::nullopt;
  }
  auto doc = ReadJsonFile(path, shown, assets.errors());
  if (!doc) return std::nullopt;
  AssetLoadContext context(assets, assets.errors(), shown);
  return LoadSceneObjects(*doc, context);
}

// Every texture file that a loaded material or sprite names must decode; the game would draw the
// plain colour in its place.
void CheckTextures(Assets& assets) {
  auto check = [&](const std::string& texture, const void* asset) {
    // An asset without a texture is meant to be plain, so there is nothing to check.
    if (texture.empty()) return;
    const std::string shown = "textures/" + texture;
    RgbaImage image;
    std::string why;
    // The decoded pixels are thrown away; only whether decoding works, and why not, matters here.
    if (!ReadImageRgba((assets.directory() / "textures" / texture).string(), image, why))
      assets.errors().Add(shown, "", fmt::format("texture of {}: {}", assets.ReferenceOf(asset), why));
  };
  for (const AssetRef<Material>& m : assets.FindAll<Material>()) check(m->texture, m.get());
  for (const AssetRef<Sprite>& s : assets.FindAll<Sprite>()) check(s->texture, s.get());
}

// Every JSON file that no kind reads (a folder the game's code reads itself, or one whose kind is
// not registered in this build) must still parse: random bytes in such a file fail the check.
void CheckOtherJsonFiles(const std::filesystem::path& dir, Assets& assets) {
  namespace fs = std::filesystem;
  std::vector<fs::path> files;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    const fs::path relative = it->path().lexically_relative(dir);
    const std::string top = relative.begin()->string();
    // Only names at the top level are skipped, as they are read elsewhere: a folder called scenes
    // deeper down is still searched. Skipping an entry does not keep the walk out of it, so
    // descending is switched off for folders as well.
    if (it.depth() == 0 && (top == "scenes" || top == "project.json" || assets.FindKindByFolder(top))) {
      if (it->is_directory(ec)) it.disable_recursion_pending();
      continue;
    }
    if (it->path().extension() == ".json") files.push_back(it->path());
  }
  std::sort(files.begin(), files.end());
  // The parsed result is dropped; the call is made for the errors it adds.
  for (const fs::path& file : files) ReadJsonFile(file, file.lexically_relative(dir).generic_string(), assets.errors());
}

}  // namespace

bool IsSceneName(std::string_view name) {
  // "Level1" passes; "sub/Level1", "Level1.json" and ".." do not. A zero character is refused
  // because system calls would end the path there.
  return !name.empty() && name.find_first_of("/\\") == std::string_view::npos && name != "." && name != ".." &&
         !name.ends_with(".json") && name.find('\0') == std::string_view::npos;
}

std::filesystem::path FindAssetsDir(const std::filesystem::path& executablePath, std::string_view overrideDir) {
  // An explicit folder is taken as it is, without looking for a project file, so a wrong one shows
  // up as load errors and not as a silent fallback to another folder.
  if (!overrideDir.empty()) return std::filesystem::path(overrideDir);
  std::error_code ec;
  // Links are resolved, so a game started through a link finds the assets beside the real
  // executable. If that fails, the path is used as given.
  std::filesystem::path exe = std::filesystem::weakly_canonical(executablePath, ec);
  if (ec) exe = executablePath;
  if (const auto beside = exe.parent_path() / "assets"; HasProject(beside)) return beside;
  // The source tree's folder, fixed at build time, comes second: assets beside the executable win.
  // An empty result means neither holds a project.json.
  if (const std::filesystem::path source = GAME_SOURCE_ASSETS_DIR; HasProject(source)) return source;
  return {};
}

bool LoadContent(const std::filesystem::path& dir, Assets& assets) {
  const bool ok = assets.LoadAll(dir);
  if (ok)
    Log::InfoF("content: {} meshes, {} materials, {} sprites, {} templates, {} levels, {} sounds from {}",
               assets.Count("mesh"), assets.Count("material"), assets.Count("sprite"), assets.Count("template"),
               assets.Count("level"), assets.Count("sound"), dir.string());
  return ok;
}

bool LoadScene(World& world, std::string_view name, Assets& assets) {
  // The whole scene is built before the world gets any of it, so a broken scene leaves the world
  // as it was.
  auto objects = BuildScene(name, assets);
  if (!objects) {
    Log::ErrorF("scene \"{}\" could not be loaded", name);
    return false;
  }
  for (auto& object : *objects) world.Adopt(std::move(object));
  // Sent after the last object is adopted, so the scene is complete in the world by then.
  world.NotifySceneLoaded();
  return true;
}

std::vector<std::string> SceneNames(const Assets& assets) {
  std::vector<std::string> names;
  std::error_code ec;
  for (auto it = std::filesystem::directory_iterator(assets.directory() / "scenes", ec);
       !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
    if (it->path().extension() == ".json") names.push_back(it->path().stem().string());
  // Directory order is unspecified; sorting makes the list the same on every run.
  std::sort(names.begin(), names.end());
  return names;
}

bool LoadFirstScene(World& world, std::string_view sceneOverride, Assets& assets) {
  // The project's first scene is known only after LoadAll has read project.json.
  const std::string name = sceneOverride.empty() ? ProjectSettings::Get().firstScene : std::string(sceneOverride);
  if (LoadScene(world, name, assets)) return true;
  std::error_code ec;
  // The list of names helps only with a mistyped override. A scene file that exists but is broken
  // has already put its errors in the registry.
  if (!sceneOverride.empty() && !std::filesystem::exists(assets.directory() / "scenes" / (name + ".json"), ec)) {
    const std::vector<std::string> names = SceneNames(assets);
    std::string list;
    for (const std::string& n : names) list += (list.empty() ? "" : ", ") + n;
    Log::ErrorF("there is no scene \"{}\"; the scenes are: {}", name, list.empty() ? "none" : list);
  }
  return false;
}

int CheckContent(const std::filesystem::path& dir, std::FILE* out, Assets& assets) {
  // The lines are printed below, once each; the log's own stderr copy is held back meanwhile.
  LogCapture quiet(true);
  // The result is ignored on purpose: the checks go on after errors so that one run shows them
  // all. It must come first, since it clears earlier errors and reads the settings used below.
  assets.LoadAll(dir);
  std::vector<std::filesystem::path> scenes;
  std::error_code ec;
  for (auto it = std::filesystem::directory_iterator(dir / "scenes", ec);
       !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
    if (it->path().extension() == ".json") scenes.push_back(it->path());
  std::sort(scenes.begin(), scenes.end());
  const std::string first = ProjectSettings::Get().firstScene;
  bool firstFound = false;
  for (const auto& scene : scenes) {
    const std::string stem = scene.stem().string();
    firstFound |= stem == first;
    // The built objects are dropped at once; building them is the test.
    BuildScene(stem, assets);
  }
  if (!firstFound) BuildScene(first, assets);  // reports the missing first scene
  CheckTextures(assets);
  CheckOtherJsonFiles(dir, assets);
  FolderContentChecks::Run(dir, assets);
  for (const ContentError& e : assets.errors().all()) std::fprintf(out, "%s\n", e.Line().c_str());
  for (const ContentError& e : assets.errors().warnings()) std::fprintf(out, "%s\n", e.Line().c_str());
  const std::size_t count = assets.errors().count(), warnings = assets.errors().warnings().size();
  if (count == 0 && warnings == 0)
    std::fprintf(out, "content OK: %s (%zu scenes, %zu templates, %zu levels, %zu sounds)\n", dir.string().c_str(),
                 scenes.size(), assets.Count("template"), assets.Count("level"), assets.Count("sound"));
  else if (warnings == 0)
    std::fprintf(out, "content: %zu error%s in %s\n", count, count == 1 ? "" : "s", dir.string().c_str());
  else
    std::fprintf(out, "content: %zu error%s and %zu warning%s in %s\n", count, count == 1 ? "" : "s", warnings,
                 warnings == 1 ? "" : "s", dir.string().c_str());
  // Warnings fail the check as well: 0 errors and 1 warning return 1.
  return count == 0 && warnings == 0 ? 0 : 1;
}

}  // namespace game
