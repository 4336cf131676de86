/*
 * Turns level text into an object tree, gathering errors from parsing, building and the check for
 * a Level, and hands the tree over only when none was recorded.
 */
#include "levelgen/level_text.h"

#include "level/level.h"
#include "platform/assets/assets.h"
#include "platform/assets/hierarchy_loader.h"

namespace game {

std::unique_ptr<GameObject> LoadLevelText(std::string_view text, const std::string& shownName, Assets& assets,
                                          std::string& errors) {
  ContentErrors found;
  std::unique_ptr<GameObject> root;
  if (auto json = ParseContentJson(text, shownName, found)) {
    AssetLoadContext context(assets, found, shownName);
    root = LoadHierarchy(*json, context, shownName);
    // A tree built with errors is dropped here, so the check below adds no second complaint about
    // a missing Level.
    if (root && context.errorCount() > 0) root.reset();
  }
  if (root && !LevelOf(*root)) found.Add(shownName, "", "the root object carries no Level");
  errors.clear();
  for (const ContentError& e : found.all()) errors += e.Line() + "\n";
  return found.empty() ? std::move(root) : nullptr;
}

Level* LevelOf(GameObject& root) { return root.GetComponent<Level>(); }

}  // namespace game
