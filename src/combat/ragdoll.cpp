/*
 * Hands the mesh reference to the field visitor as "Mesh".
 */
#include "combat/ragdoll.h"

#include "platform/anim/skinned_mesh_renderer.h"

namespace game {

void Ragdoll::Fields(FieldVisitor& v) { v("Mesh", Mesh); }

}  // namespace game
