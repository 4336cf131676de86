/*
 * Ties a ReplayFile to the frame loop: the recorder appends a frame after each step, and the
 * player sets the time step and queues the events before each step. Frames count from 1, so frame
 * n sits at index n - 1. The player holds only a reference, so the file must outlive it.
 */
#include "bot/replay_drivers.h"

#include "platform/prefs/prefs.h"
#include "platform/render/renderer.h"
#include "platform/scene/world.h"

namespace game {

bool ReplayRecorder::AfterStep(World& world, long frame, float deltaSeconds) {
  if (frame == 1) {
    const Vec2 size = world.GetService<Renderer>().screenSize();
    _file.screenWidth = static_cast<int>(size.x);
    _file.screenHeight = static_cast<int>(size.y);
  }
  _file.frames.push_back(ReplayFile::Frame{deltaSeconds, world.input.frameEvents()});
  return true;
}

void ReplayPlayer::BeforeStep(World& world, long frame, float& deltaSeconds) {
  if (frame < 1 || static_cast<std::size_t>(frame) > _file.frames.size()) return;
  // The pointer positions mean the same rays only on a screen of the recorded size.
  if (frame == 1) world.GetService<Renderer>().SetScreenSize(_file.screenWidth, _file.screenHeight);
  const ReplayFile::Frame& f = _file.frames[static_cast<std::size_t>(frame - 1)];
  deltaSeconds = f.deltaSeconds;
  for (const InputEvent& e : f.events) world.input.Queue(e);
}

bool ReplayPlayer::AfterStep(World& world, long frame, float deltaSeconds) {
  (void)world, (void)deltaSeconds;
  // With three recorded frames, frames 1 and 2 return true and frame 3 returns false, after its
  // step has run.
  return static_cast<std::size_t>(frame) < _file.frames.size();
}

void RestorePrefs(const ReplayFile& file) {
  PrefStore& store = Prefs::Store();
  for (const PrefStore::Value& v : store.Snapshot()) store.DeleteKey(v.key);
  for (const PrefStore::Value& v : file.prefs) {
    if (v.isInt)
      store.SetInt(v.key, v.number);
    else
      store.SetString(v.key, v.text);
  }
}

}  // namespace game
