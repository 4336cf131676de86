#pragma once

namespace game {

// Registers endless mode's component (EndlessRun) with the content loader.
void RegisterLevelgenTypes();

}  // namespace game
