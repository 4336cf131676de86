#pragma once
// FrameDriver: something outside the world that takes part in every frame of a run — a bot that
// queues pointer events, a recorder that writes them down, a replay that plays them back. The
// window loop and the headless loop call it around each World::Step.

namespace game {

class World;

class FrameDriver {
 public:
  virtual ~FrameDriver() = default;
  // Before frame `frame` (from 1) is stepped: may queue input into world.input and replace
  // `deltaSeconds`, the real time the step will be given.
  virtual void BeforeStep(World& world, long frame, float& deltaSeconds) {
    (void)world, (void)frame, (void)deltaSeconds;
  }
  // True when the driver is the only source of input: the window's own pointer and key events
  // are then dropped (a replay or a bot must not be disturbed by the mouse).
  virtual bool OwnsInput() const { return false; }
  // After the step, with the real time it was given; false ends the run after this frame.
  virtual bool AfterStep(World& world, long frame, float deltaSeconds) {
    (void)world, (void)frame, (void)deltaSeconds;
    return true;
  }
  // Once after the last frame, before the scene is torn down (final state is still there).
  virtual void EndRun(World& world) { (void)world; }
};

}  // namespace game
