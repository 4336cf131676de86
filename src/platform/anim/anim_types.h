#pragma once
// Registers what the animation module adds to the content loader: the component types
// "Animator", "SkinnedMeshRenderer" and "RagdollBody", the mesh recipes "humanoid" and "sword", and the asset
// kind "clip" (assets/clips/*.json, one clip per file, named after the file: "clip:Swing").

namespace game {

class Assets;

// Components and recipes (process-wide registries), and the clip kind on Assets::Get().
// Call once at start, before content loads.
void RegisterAnimTypes();
// The clip kind on a given registry (tests and tools with their own Assets).
void RegisterAnimAssetKinds(Assets& assets);

}  // namespace game
