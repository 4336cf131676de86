/*
 * Makes sounds loadable and SoundCues usable in content: RegisterAudioTypes registers the
 * component and hands over the function that adds the asset kind to a registry.
 */
#include "platform/audio/audio_types.h"

#include "platform/assets/assets.h"
#include "platform/audio/sound_cues.h"
#include "platform/audio/sound_recipe.h"
#include "platform/scene/component_type_impl.h"

namespace game {

void RegisterAudioAssetKinds(Assets& assets) {
  assets.RegisterKind<Sound>("sound", "sounds", AssetFileLayout::OnePerFile, LoadSound);
}

void RegisterAudioTypes() {
  ComponentTypes::Register<SoundCues>("SoundCues");
  Assets::AddKindsToEveryRegistry(RegisterAudioAssetKinds);
}

}  // namespace game
