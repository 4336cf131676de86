#include "fx/sound_setting.h"

#include "platform/audio/audio.h"
#include "platform/prefs/prefs.h"
#include "platform/scene/world.h"

namespace game {
namespace {

// Marks a world that follows the setting already (a world service is made once per world).
struct SoundSettingFollower : WorldService {
  explicit SoundSettingFollower(World& world) {
    Audio& audio = world.GetService<Audio>();
    audio.SetMuted(!SoundSetting::On());
    // After the updates, where the panel's button is handled, and before the frame's sound is mixed.
    world.AddPhaseHook(Phase::AfterUpdate, [&audio] { audio.SetMuted(!SoundSetting::On()); });
  }
};

}  // namespace

bool SoundSetting::On() { return Prefs::GetInt(kKey, 1) != 0; }

void SoundSetting::Follow(World& world) { world.GetService<SoundSettingFollower>(); }

}  // namespace game
