#pragma once
// The frame drivers of `--record FILE` and `--replay FILE`.

#include <string>

#include "bot/replay_file.h"
#include "platform/app/frame_driver.h"

namespace game {

// Writes down every frame's real time step and the raw input events it applied; file().ToText() is
// what the recording's file holds.
class ReplayRecorder : public FrameDriver {
 public:
  // `start` carries the header: build, content, seed, scene and the store's start state.
  explicit ReplayRecorder(ReplayFile start) : _file(std::move(start)) {}
  bool AfterStep(World& world, long frame, float deltaSeconds) override;
  const ReplayFile& file() const { return _file; }

 private:
  ReplayFile _file;
};

// Plays a recording back: each frame gets the recorded time step and events; the run ends after
// the last recorded frame.
class ReplayPlayer : public FrameDriver {
 public:
  explicit ReplayPlayer(const ReplayFile& file) : _file(file) {}
  void BeforeStep(World& world, long frame, float& deltaSeconds) override;
  bool AfterStep(World& world, long frame, float deltaSeconds) override;

 private:
  const ReplayFile& _file;
};

// Puts a recording's start state into the installed preference store: every key it lists, and no
// other key (keys the store held before are deleted).
void RestorePrefs(const ReplayFile& file);

}  // namespace game
