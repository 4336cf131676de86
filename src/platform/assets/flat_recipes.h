#pragma once
// Flat shapes for marks drawn on the floor (rings, discs, dashed rings, crosses), two of the host's
// mesh recipes:
//
//   "Dashed": {"recipe": "flat_ring", "inner": 0.3, "outer": 0.45, "segments": 48, "dashes": 8}
//   "Cross": {"recipe": "flat_cross", "length": 0.9, "width": 0.16}
//
// flat_ring is an annulus in the floor plane (inner 0 makes a disc), whole or cut into `dashes`
// arcs each `dashFill` of its period; flat_cross is two bars crossing at right angles, turned 45°
// (an X). Both face up, lie at y = 0 and take "color", the vertex colour.

namespace game {

// Registers the two recipes; MeshRecipes does it with its other built-in recipes.
void RegisterFlatRecipes();

}  // namespace game
