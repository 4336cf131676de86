#pragma once
// A message the player must see before the game can open its window (it will not open one): the
// system's own message box, which SDL shows on desktops and phones alike, with one OK button.

#include <string_view>

namespace game {

// Shows `text` under `title` and waits for the player to close it. False when there is no display
// to show it on (the caller has printed it anyway).
bool ShowStartupMessage(std::string_view title, std::string_view text);

}  // namespace game
