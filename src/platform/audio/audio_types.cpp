#include "platform/audio/audio_types.h"

#include "platform/audio/sound_cues.h"
#include "platform/scene/component_type_impl.h"

namespace game {

void RegisterAudioTypes() { ComponentTypes::Register<SoundCues>("SoundCues"); }

}  // namespace game
