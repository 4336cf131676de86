#pragma once
// Registers the audio component types with the content loader ("SoundCues") and the asset kind
// "sound" (assets/sounds/*.json, one recipe per file) on every asset registry.

namespace game {

class Assets;

void RegisterAudioTypes();
// The sound kind on one registry.
void RegisterAudioAssetKinds(Assets& assets);

}  // namespace game
