#pragma once
// Reads assets/project.json into ProjectSettings::Get():
//
//   {"layers": ["Default", "TransparentFX", ...],      // index = position, at most 32, "" for unused
//    "tags": ["Untagged", "Player", ...],
//    "ignoreCollisions": [["Bullet", "Bullet"], ...],  // layer pairs that never touch; all others do
//    "firstScene": "main", "fixedTimeStep": 0.02,
//    "canvas": {"width": 1080, "height": 1920}}
//
// Keys left out keep the built-in defaults; on an error the settings are the defaults.

#include <filesystem>

#include "platform/assets/content_errors.h"

namespace game {

// Resets the settings and reads `assetsDir`/project.json; false (errors reported) when it is
// missing or wrong.
bool LoadProjectSettings(const std::filesystem::path& assetsDir, Assets& assets, ContentErrors& errors);

}  // namespace game
