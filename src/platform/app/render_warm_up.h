#pragma once
// Warming up the renderer while the game loads: one draw of everything the loaded content can
// draw, off screen, so that the first frames a player sees (and a later level) make no shader,
// buffer, texture or shadow map of their own. See Renderer::WarmUp.

namespace game {

class World;

// Draws every mesh and material of the asset registry, the particles' materials, the sprites'
// textures and the world's UI once, then clears the screen; for the frames that may come: with the
// shadow map and, when `shadowsMayChange`, without; stretched when `scaleMayChange`. Nothing
// without a GPU.
void WarmUpRenderer(World& world, bool shadowsMayChange, bool scaleMayChange);

}  // namespace game
