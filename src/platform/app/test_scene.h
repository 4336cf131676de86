#pragma once
// The renderer's test scene, built in code: a floor, walls, boxes, a capsule figure, an aim line,
// a bar and a label, seen by a tilted main camera with a sun. `game --offscreen` shows it when no
// other scene is loaded, and the golden-image tests draw it.

namespace game {

class World;

// Adds the scene's objects to `world`. The meshes and materials live until the process ends.
void BuildTestScene(World& world);

}  // namespace game
