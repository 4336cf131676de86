#pragma once

namespace game {

// Registers the playable game's own behaviours around the level flow: the pause panel, the
// tutorial hand and the banked coins' flight to the counter.
void RegisterPlayableTypes();

}  // namespace game
