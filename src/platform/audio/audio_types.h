#pragma once
// Registers the audio component types with the content loader ("SoundCues").

namespace game {
void RegisterAudioTypes();
}  // namespace game
