#pragma once
// A level read from text rather than from the content folder: a generated level, or a level file
// named on the command line. It is read exactly as the content loader reads levels/*.json, against
// the loaded templates, and lives outside the asset registry (its owner keeps it).

#include <memory>
#include <string>
#include <string_view>

#include "platform/scene/game_object.h"

namespace game {

class Assets;
class Level;

// The level hierarchy of `text` (shown in errors as `shownName`), or null with every error
// written to `errors`, one a line, and to the log. The root must carry a Level.
std::unique_ptr<GameObject> LoadLevelText(std::string_view text, const std::string& shownName, Assets& assets,
                                          std::string& errors);

// The Level of a loaded level hierarchy, or null.
Level* LevelOf(GameObject& root);

}  // namespace game
