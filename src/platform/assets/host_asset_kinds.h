#pragma once
// The asset kinds the host knows by itself:
//   mesh     meshes/     many per file  {"Name": {"recipe": "box", ...recipe parameters}}
//   material materials/  many per file  {"Name": {"kind": "Lit", "blend": "Opaque", "color": [1, 1, 1, 1], ...}}
//   sprite   sprites/    many per file  {"Name": {"texture": "", "color": [...], "uv": {...}, "size": [w, h],
//                                                  "border": {...}}}
//   template templates/  one per file   an object hierarchy (see hierarchy_loader.h)
//   level    levels/     one per file   an object hierarchy
// Modules above add theirs: "clip" (anim/anim_types.h), "sound" (audio/audio_types.h).

namespace game {

class Assets;

void RegisterHostAssetKinds(Assets& assets);

}  // namespace game
