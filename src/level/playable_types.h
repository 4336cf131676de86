#pragma once

namespace game {

// Registers the playable game's own behaviours around the level flow: the pause panel and the
// tutorial hand.
void RegisterPlayableTypes();

}  // namespace game
