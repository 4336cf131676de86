#pragma once
// Registers the spawn module's component type with the content loader: "TemplateSpawner". The
// module sits above animation and particles, since a spawner replays either on its copy.

namespace game {

// Call once at start, before content loads.
void RegisterSpawnTypes();

}  // namespace game
